#include "race/rivals/PatrolType.h"

#include <algorithm>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

void PatrolType::Decide(int64_t t, int64_t playersTime) {
    (void)playersTime;
    Car& car = *m_Car;
    Game* game = Game::Get();
    if (!game) return;
    const Car& player = game->m_PlayerRigs[0];
    // 1-2. Standing, or creeping at half the player's speed up to 2 s ahead;
    // the clock follows the speed factor. Patrols neither judge nor rubber-band.
    const int64_t r = car.ToCarTime(t);
    RelaxedStore(car.m_Speed, t < r && r < t + 88200 ? player.m_Speed * 0.5f : 0.0f);
    const int64_t rate = std::max<int64_t>(0, static_cast<int64_t>(car.m_SpeedFactor * 735.0f)) * 60;
    car.SyncClock(t, r, rate);
    // 3. Its line: beside a caught player, a side of the track, or the middle.
    car.m_UseTargetOverride = true;
    const MissionNode* mission = t_CurrentMission;
    float target = 0.0f;
    if (m_Caught || player.m_Finished) {
        const float x = player.m_Lateral.base;
        target = x < car.m_Lateral.base ? x + 2.0f : x - 2.0f;
    } else if (mission && mission->m_BotsOnSidesOfTrack) {
        if (m_SideOffset == 0.0f) {
            const float magnitude = RandomRange(3.0f, 5.5f);
            m_SideOffset = RandomRange(-1.0f, 1.0f) < 0.0f ? -magnitude : magnitude;
        }
        target = m_SideOffset;
    }
    car.m_TargetOverride = target;
}

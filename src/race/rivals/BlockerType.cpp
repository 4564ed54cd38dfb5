#include "race/rivals/BlockerType.h"

#include <algorithm>

#include "core/Game.h"
#include "race/Car.h"
#include "race/rivals/BlockBehavior.h"
#include "race/rivals/RaceBehavior.h"

void BlockerType::Decide(int64_t t, int64_t playersTime) {
    Car& car = *m_Car;
    car.DecideRace(t, playersTime);
    Game* game = Game::Get();
    if (!game) return;
    const int64_t own = car.ToCarTime(t);
    // A block ends after a touch or once the blocker has fallen behind.
    if (auto* block = dynamic_cast<BlockBehavior*>(car.m_Behavior.get())) {
        if (block->m_Hit || !block->m_Target || own < block->m_Target->ToCarTime(t)) car.SetAIBehavior<RaceBehavior>();
        return;
    }
    if (!dynamic_cast<RaceBehavior*>(car.m_Behavior.get())) return;
    const bool anotherBlocks = std::any_of(game->m_ComputerCars.begin(), game->m_ComputerCars.end(), [&](const Car* other) {
        return other && other != &car && dynamic_cast<const BlockBehavior*>(other->m_Behavior.get());
    });
    if (anotherBlocks) return;
    for (int i = 0; i < game->m_NumPlayers && i < 2; ++i) {
        Car& player = game->m_PlayerRigs[i];
        const int64_t p = player.ToCarTime(t);
        // Between a quarter of a second and five seconds ahead of a faster player.
        if (p + 11025 < own && own < p + 220500 && car.m_Speed < player.m_Speed) {
            car.SetAIBehavior<BlockBehavior>()->m_Target = &player;
            return;
        }
    }
}

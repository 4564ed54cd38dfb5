/*
 * Steers a racing rig in a fixed order: it decides on boost, picks a gap between the rigs around
 * it, then lets track pickups replace that choice. The steering result is left in m_TargetOverride
 * and m_UseTargetOverride on the rig. Rig, wall and pickup positions are compared on one lateral
 * axis, and time differences are in samples, 44100 to a second.
 */
#include "race/rivals/RaceBehavior.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/Track.h"

void RaceBehavior::Update(int64_t t, int64_t playersTime) {
    (void)playersTime;
    Car& car = *m_Car;
    Game* game = Game::Get();
    const Song* song = t_CurrentSong;
    if (!game || !song) return;
    const MissionNode* mission = t_CurrentMission;
    Track& track = *game->m_Track;

    // 1. Where the rig is and where its walls are.
    const int64_t own = car.ToCarTime(t);
    const Position at(static_cast<float>(song->SamplesToPosition(own)));
    const float cylinder = track.CylinderAt(at);
    const float left = track.WallPositionAt(true, at.value, cylinder);
    const float right = track.WallPositionAt(false, at.value, cylinder);

    // 2-3. Boost when the gauge is fuller than the skill asks, release when hot.
    if (MayBoost() && game->IsBoostAllowed() && !game->m_BoostDisabledForTutorial &&
        (!mission || mission->m_BoostEnabled) && car.m_BoostCapacity > 0.0f) {
        // Runs from 0.2 at accuracy 0 to 0.8 at accuracy 1, so a more accurate rig saves up
        // longer. With capacity 2 and accuracy 0.5, the power must exceed 0.5 * 80 = 40.
        const float threshold = 0.2f + 0.6f * std::clamp(car.m_AIAccuracy, 0.0f, 1.0f);
        bool boost = false;
        if (car.m_BoostPower / (car.m_BoostCapacity * 40.0f) > threshold && car.m_Heat < 15.0f &&
            car.ChooseBoostOrHyper(t, boost)) {
            if (boost) car.OnBoostButton(t);
            else car.ActivateHyper(t);
        }
    }
    if (car.m_BoostHeld && car.m_Heat > 50.0f) car.OnBoostRelease(t, false);

    // 4-5. The rigs near in time, left to right (the active list is sorted).
    car.m_UseTargetOverride = false;
    const float x = car.m_Lateral.base;
    // How far behind a rig may be and still count: about 25 ms, or 100 ms while steering is not
    // allowed. A player who is not boosting counts for half a second both ways instead.
    const int64_t lo = game->IsSteeringAllowed() ? -1102 : -4410;
    float xs[20];
    float widths[20];
    int n = 0;
    for (Car* other : g_ActiveCars) {
        if (n == 20) break;
        if (other == &car || !RelaxedLoad(other->m_Active)) continue;
        const int64_t diff = other->ToCarTime(t) - own;
        // Falls from 1 when level to 0 at half a second apart, so distant rigs take up less room:
        // at 11025 samples a player is 1.25 wide and a rival 1.0.
        const float share = 1.0f - static_cast<float>(std::llabs(diff)) / 22050.0f;
        if (other->IsPlayer() && !other->m_Boosting) {
            if (std::llabs(diff) >= 22050) continue;
            widths[n] = 2.5f * share;
        } else {
            if (!(lo < diff && diff < 22050)) continue;
            widths[n] = 2.0f * share;
        }
        xs[n++] = other->m_Lateral.base;
    }

    // 6-7. The gap nearest the rig, a wide one first.
    if (n >= 1) {
        float bestD = 1000.0f, wideD = 1000.0f;
        float bestCentre = 0.0f, wideCentre = 0.0f;
        bool best = false, wide = false;
        // n rigs leave n + 1 gaps, the outer two ending at the walls. With walls at -6 and 6 and
        // one rig 2 wide at 0, the centres are -3.5 and 3.5, and a rig at 1 picks 3.5.
        for (int k = 0; k <= n; ++k) {
            const float a = k == 0 ? left : xs[k - 1] + widths[k - 1] * 0.5f;
            const float b = k == n ? right : xs[k] - widths[k] * 0.5f;
            const float width = b - a;
            const float centre = a + width * 0.5f;
            const float d = std::fabs(centre - x);
            if (d < bestD) {
                bestD = d;
                bestCentre = centre;
                best = true;
            }
            if (width > 2.5f && d < wideD) {
                wideD = d;
                wideCentre = centre;
                wide = true;
            }
        }
        if (wide || best) {
            car.m_TargetOverride = wide ? wideCentre : bestCentre;
            car.m_UseTargetOverride = true;
        }
    }

    // 8. Coins (and mission pickups) near the rig draw it; the last one wins.
    int first = 0, last = -1;
    if (track.FindTrackObjectsNear(at, 1.0f, first, last)) {
        // nodes refers to data guarded by this mutex, so it must not be used after lanes goes out
        // of scope.
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        const auto& nodes = lanes->m_Nodes;
        const bool pickups = mission && mission->m_MissionPickupsEnabled;
        for (int i = std::max(first, 0); i <= last && i < static_cast<int>(nodes.size()); ++i) {
            const LaneObject& object = nodes[static_cast<size_t>(i)].m_Value;
            if (object.m_Type == 7 || (object.m_Type == 6 && pickups)) {
                car.m_TargetOverride = object.m_X;
                car.m_UseTargetOverride = true;
            }
        }
    }
}

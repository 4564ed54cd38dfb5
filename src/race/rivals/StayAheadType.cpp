/*
 * Holds a rig ahead of song time by easing m_Lead towards a target and setting the rig's clock
 * from it. The constructor takes its tuning from the calling thread's mission; SetOverride
 * replaces the target until Decide sees that its time has run out. Distances are in samples, 44100
 * to a second. The same pass can flash player 1's notes between the rig's previous position and
 * its new one.
 */
#include "race/rivals/StayAheadType.h"

#include <algorithm>
#include <cmath>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/SongCommand.h"

StayAheadType::StayAheadType() {
    const MissionNode* mission = t_CurrentMission;
    if (!mission) return;
    m_RevealsHiddenNotes = mission->m_RevealsHiddenNotes;
    if (m_RevealsHiddenNotes) {
        // A lead of 4 s at low speed instead of 5 s, approached more slowly. The mission's own
        // maximum distance, read further down, still replaces it.
        m_SlowDistance = 176400;
        m_ApproachDivisor = 500;
    }
    // The follow speed divides the player's speed: 0, below 0 or not finite
    // would make the lead NaN, so it counts as 1.0.
    const float follow = mission->m_FollowMissionSpeedPc;
    if (std::isfinite(follow) && follow > 0.0f) {
        m_FollowSpeedFactor = follow;
    } else {
        m_FollowSpeedFactor = 1.0f;
        Logger::Get() << "followMissionSpeedPc " << follow << " is not a positive number; 1.0 is used\n";
    }
    if (mission->m_StayAheadMaxDistanceSeconds)
        m_SlowDistance = static_cast<int64_t>(*mission->m_StayAheadMaxDistanceSeconds * 44100.0f);
    if (mission->m_StayAheadMinDistanceSeconds)
        m_FastDistance = static_cast<int64_t>(*mission->m_StayAheadMinDistanceSeconds * 44100.0f);
}

void StayAheadType::SetOverride(float seconds, float durationSeconds, int64_t now) {
    m_OverrideLead = static_cast<int64_t>(seconds * 44100.0f);
    m_OverrideStart = now;
    m_OverrideDuration = static_cast<int64_t>(durationSeconds * 44100.0f);
}

void StayAheadType::Decide(int64_t t, int64_t playersTime) {
    (void)playersTime;
    Car& car = *m_Car;
    Game* game = Game::Get();
    if (!game) return;
    Car& player = game->m_PlayerRigs[0];
    // 1. Faster than player 1 on the HUD.
    RelaxedStore(car.m_Speed, player.m_Speed + 50.0f);

    // 2-3. The lead it heads for, and how slowly.
    int64_t target;
    int64_t divisor;
    bool overrideEnds = false;
    if (m_OverrideLead == kNoOverride) {
        const int32_t* tier = game->CurrentRigTier();
        const float T = tier ? static_cast<float>(*tier) : 1.0f;
        // The player speed at which the lead has shrunk all the way to m_FastDistance: 84 for tier
        // 1 and 124.6 for tier 2, before the follow factor.
        const float full = (((T - 1.0f) * 0.38f + 1.0f) + 0.2f * T) * 70.0f * m_FollowSpeedFactor;
        const float f = std::clamp(player.m_Speed / full, 0.0f, 1.0f);
        // Stays 0 up to 15 s into the song and reaches 1 at 25 s, blending from the one-second
        // lead to the speed-based one.
        const float g = std::clamp((static_cast<float>(t) / 44100.0f - 15.0f) / 10.0f, 0.0f, 1.0f);
        // With the default distances and f = 0.5 this is 132300, a 3 s lead; at 20 s into the song
        // g is 0.5, so the target is 88200, or 2 s.
        const auto lead = static_cast<int64_t>(static_cast<float>(m_SlowDistance) +
                                               f * static_cast<float>(m_FastDistance - m_SlowDistance));
        target = 44100 + static_cast<int64_t>(g * static_cast<float>(lead - 44100));
        // Each tick closes 1/divisor of the remaining distance, cut to whole samples: from 44100
        // towards 132300, a divisor of 300 adds 294.
        divisor = m_ApproachDivisor;
    } else {
        target = m_OverrideLead;
        divisor = 100;
        // Saturating: a duration from a dialog line may be anything.
        const int64_t end = m_OverrideDuration > kNoOverride - m_OverrideStart ? kNoOverride
                                                                                 : m_OverrideStart + m_OverrideDuration;
        overrideEnds = t > end;
    }
    // 4-5. The lead approaches it; the rig runs that far ahead at real time.
    if (divisor > 0) m_Lead += (target - m_Lead) / divisor;
    // Cleared after the lead has moved, so the tick that finds the override expired still heads
    // for its target.
    if (overrideEnds) m_OverrideLead = m_OverrideStart = m_OverrideDuration = kNoOverride;
    car.SyncClock(t, t + m_Lead, 44100);

    // 6. Far enough ahead, the story says so once.
    if (!m_BehindAnnounced && m_Lead > 74000) {
        m_BehindAnnounced = true;
        game->TriggerDialogEvent("playerIsBehind", false);
    }

    // 7-8. Player 1's playable notes it passes light up.
    const int64_t r = car.ToCarTime(t);
    Song* song = t_CurrentSong;
    if (m_RevealsHiddenNotes && song) {
        int first = 0, last = -1, nearest = -1;
        // The search stops at r - 1 and the next one starts at r, so a rig moving forward does not
        // flash a command twice.
        if (r > m_LastRevealTime && song->FindCommandsInRange(m_LastRevealTime, r - 1, first, last, nearest, 0)) {
            const auto& list = song->m_PlayerCommands[0];
            for (int i = first; i <= last; ++i) {
                const SongCommand& command = *list[static_cast<size_t>(i)];
                if (command.m_Notes.empty() || !player.CanPlayNotes(command.m_Time, -1)) continue;
                for (const SongNote& note : command.m_Notes)
                    if (note.m_ButtonType != -1)
                        game->AddButtonFlash(0, note, player, command.m_Time, false, false, false);
            }
        }
    }
    m_LastRevealTime = r;
}

// The per-tick update of a player rig and of a computer rig, and the race clock.
// Main thread, inside the 60 Hz tick.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "audio/SoundEffectPlayer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/Course.h"
#include "platform/MathKit.h"
#include "race/Car.h"
#include "race/rivals/AIBehavior.h"
#include "race/rivals/AIType.h"
#include "ui/Narrator.h"

namespace {

// Half the span of song time a rig covers at speed x (its collision bounds).
double BoundsHalfSpan(const Car& car, float x) { return 441.0 / (car.SpeedCurve(x) + 1.0f) * 0.5; }

}  // namespace

int64_t Car::RaceClockAt(int64_t t) const {
    ClockRecord r;
    {
        std::lock_guard<std::mutex> lock(m_RaceClockMutex);
        r = m_RaceClock;
    }
    // In double: single precision skips sample counts past 2^24 (six minutes).
    return r.base + static_cast<int64_t>(static_cast<double>(t - r.start) / 44100.0 * static_cast<double>(r.rate));
}

void Car::RebaseRaceClock(int64_t t) {
    SetRaceClock(t, static_cast<int64_t>(GetSpeedFactor() * 44100.0f), RaceClockAt(t));
}

void Car::SetRaceClock(int64_t start, int64_t rate, int64_t base) {
    std::lock_guard<std::mutex> lock(m_RaceClockMutex);
    m_RaceClock = ClockRecord{start, rate, base};
}

void Car::UpdatePlayer(float seconds, float beats, int64_t t) {
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    const int raceMode = game ? game->m_RaceMode.Load() : 0;
    const float f0 = 1.0f / (m_Speed / m_SpeedScale / 100.0f + 1.0f);

    // 1-2. Empty health wrecks the rig now.
    if (m_Health <= 0.0f && !RelaxedLoad(m_Wrecked)) Die();

    // 3. Two level players without input are held apart.
    m_UseTargetOverride = false;
    if (game && game->m_NumPlayers == 2 && raceMode != 1 && m_SteerInput == 0.0f &&
        std::llabs(game->m_TwoPlayerGap) < 8820) {
        m_UseTargetOverride = true;
        m_TargetOverride = m_PlayerIndex == 0 ? -1.1f : 1.1f;
    }

    // 4-5. The movement step and the collision bounds.
    Move(seconds, beats, t);
    const double g = BoundsHalfSpan(*this, m_Speed);
    m_BoundsAhead = static_cast<int64_t>(static_cast<double>(t) + g);
    m_BoundsBehind = static_cast<int64_t>(static_cast<double>(t) - g);

    // 6. Past the song's end no boost goes on.
    if (game && t > game->m_SongEndSample) EndBoost(false);

    // 7. Progress history: the quotient is tested before any conversion, so a
    // song end of 0 writes nothing.
    if (game) {
        const float q = static_cast<float>(t) / static_cast<float>(game->m_SongEndSample) * 99.0f;
        if (q >= 0.0f && q < 100.0f) {
            const int p = static_cast<int>(std::floor(q));
            if (p <= 99 && p > m_LastHistoryPercent) {
                m_LastHistoryPercent = p;
                const float v = raceMode == 1 ? m_Judgements.GetAccuracy()
                                              : static_cast<float>(static_cast<double>(RaceClockAt(t)) / 44100.0);
                RelaxedStore(m_ProgressHistory[p], math::FloatToHalfTruncated(v));
            }
        }
    }

    // 8. Race order, narrated and announced.
    if (game && raceMode == 2 && !RelaxedLoad(m_Wrecked) && t > 0 && (!mission || mission->m_ButtonTutorial == 0)) {
        int n = 0;
        for (const Car* car : g_Cars)
            if (RelaxedLoad(car->m_Active)) ++n;
        const int place = GetRacePosition(t);
        if (place != m_Place && n > 1) {
            const bool fellBack = m_Place < place;
            RelaxedStore(m_Place, place);
            if (game->m_NumPlayers == 1) {
                if (t > 220500) {
                    Narrator::Get().Narrate(PlaceName(place), false, true, true);
                    game->PlayAnnouncerEvent(fellBack ? "PlayerGotPassed" : "PlayerIsPassing", 10.0f, false);
                }
            } else if (m_PlayerIndex == 0) {
                Narrator::Get().Narrate(place == 1 ? "player 1 is in first" : "player 2 is in first", false, true, false);
                if (t > 220500) game->PlayAnnouncerEvent("Passing", 10.0f, false);
            }
        }
    }

    // 9. The pace car of a ranked course.
    if (game && game->m_CurrentCourse && game->m_CurrentCourse->m_Ranking && t > 220500) {
        const Car* pace = nullptr;
        for (const Car* rival : game->m_ComputerCars)
            if (rival && rival->m_IsPaceCar) {
                pace = rival;
                break;
            }
        if (pace) {
            const bool ahead = pace->ToCarTime(t) < t;
            if (ahead != m_AheadOfPaceCar)
                Narrator::Get().Narrate(ahead ? "ahead of the pace car. " : "behind the pace car. ", false, true, true);
            m_AheadOfPaceCar = ahead;
        }
    }

    // 10-11. The bars' sounds; the whine follows the turn.
    m_HealthBar.UpdateSound();
    m_PowerBar.UpdateSound();
    if (m_EngineSound != -1) SoundEffectPlayer::Get().SetPan(m_EngineSound, -m_TrackTurn * 200.0f);

    // 12. The music leans with player 1's turn; not in a score run.
    if (game) {
        if (raceMode == 1) game->m_MusicBalance.store(0.0f, std::memory_order_relaxed);
        else if (m_PlayerIndex == 0)
            game->m_MusicBalance.store(std::clamp(-m_TrackTurn * 100.0f, -0.75f, 0.75f), std::memory_order_relaxed);
    }

    // 13. A held boost is announced once it has lasted a moment.
    if (m_BoostHeld && !m_BoostAnnounced && static_cast<double>(t - m_BoostStart) / 44100.0 > 0.21) {
        m_BoostAnnounced = true;
        if (game) game->PlayAnnouncerEvent("SpeedBoostBegin", 10.0f, false);
    }

    // 14. The first speed mark crossed in this tick, if any.
    if (game && raceMode != 1)
        if (const char* event = SpeedMarkCrossed(100.0f / f0, 100.0f + m_Speed / m_SpeedScale))
            game->PlayAnnouncerEvent(event, 0.0f, false);
}

const char* Car::SpeedMarkCrossed(float before, float after) {
    static constexpr struct {
        float mark;
        const char* event;
    } kMarks[] = {{170.0f, "Speed170"}, {190.0f, "Speed190"}, {220.0f, "Speed220"}, {250.0f, "Speed250"}};
    for (const auto& mark : kMarks)
        if (before < mark.mark && mark.mark <= after) return mark.event;
    return nullptr;
}

void Car::UpdateRival(int64_t t, int64_t avgPlayerTime) {
    if (RelaxedLoad(m_Wrecked)) return;
    Game* game = Game::Get();
    // 2. Faster than the players' mean speed: a factor above 1.
    float mean = 0.0f;
    float leadSpeed = 0.0f;
    if (game) {
        const int players = std::clamp(game->m_NumPlayers, 0, 2);
        for (int i = 0; i < players; ++i)
            mean += game->m_PlayerRigs[i].m_Speed / game->m_PlayerRigs[i].m_SpeedScale;
        if (players > 0) mean /= static_cast<float>(players);
        leadSpeed = game->m_PlayerRigs[0].m_Speed;
    }
    m_SpeedFactor = (m_Speed / m_SpeedScale / 100.0f + 1.0f) / (mean / 100.0f + 1.0f);

    // 3. Bounds behind, with player 1's pace on this rig's curve.
    const double g = BoundsHalfSpan(*this, leadSpeed);
    m_BoundsBehind = static_cast<int64_t>(static_cast<double>(ToCarTime(t)) - g);

    // 4. Strategy, then behaviour; either may re-base the clock. A strategy may
    // install a new behaviour, so the behaviour is looked up after it.
    if (m_Type) m_Type->Decide(t, avgPlayerTime);
    if (m_Behavior) m_Behavior->Update(t, avgPlayerTime);

    // 5-6. The movement step at the rig's own time, and the bounds ahead.
    const int64_t c = ToCarTime(t);
    const float seconds = static_cast<float>(static_cast<double>(c) / 44100.0);
    Move(seconds, SecondsToBeats(seconds), t);
    m_BoundsAhead = static_cast<int64_t>(static_cast<double>(ToCarTime(t)) + g);
}

// The speed helpers, the steering input, the race position and the choice
// between boost and hyper drift that go with the movement step.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "song/BSpline.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"
#include "ui/Narrator.h"

namespace {

// A boost tutorial at mission difficulty 1 keeps the player's hands off.
bool BoostTutorialLocksSteering() {
    const MissionNode* mission = t_CurrentMission;
    if (!mission || !mission->m_BoostTutorial) return false;
    Game* game = Game::Get();
    // Without a game or a current difficulty the lock is off.
    const int32_t* difficulty = game ? game->CurrentMissionDifficulty() : nullptr;
    return difficulty && *difficulty == 1;
}

}  // namespace

// Speed 0 gives 1 and speed 100 gives 0.5. x must stay above -100, where the divisor reaches zero.
float SpeedFactor(float x) { return 1.0f / (x / 100.0f + 1.0f); }

// For a computer rig this only clears the flags. For a player it also mutes the other rigs' draft
// sounds, because UpdateDrafting adjusts them only while boosting and they would otherwise play
// on.
void Car::EndBoost(bool playSound) {
    RelaxedStore(m_Boosting, false);
    m_BoostAutoSteer = false;
    if (!IsPlayer()) return;
    if (playSound) race::PlaySound("steering_end", -1, 1.0f, 1.0f, 0.0f);
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    for (Car* other : g_Cars)
        if (other != this && other->m_DraftSound != -1) sounds.SetVolume(other->m_DraftSound, 0.0f);
}

// Shared by player and automatic steering. Each call adds x / 42 to the heading, so it must run
// once per tick to keep its pace. The lean eases toward a limit of 45 degrees for a player and 90
// otherwise. The sign is handled apart because a negative base with the power 0.6 gives no real
// number.
void Car::Steer(float x, bool fromPlayer) {
    m_SteerInput = x;
    RelaxedStore(m_Heading, RelaxedLoad(m_Heading) + x / 42.0f);
    const float b = fromPlayer ? 0.2f : 0.1f;
    const float c = fromPlayer ? std::numbers::pi_v<float> / 4.0f : std::numbers::pi_v<float> / 2.0f;
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    RelaxedStore(m_Lean, m_Lean + std::clamp((sign * std::pow(std::fabs(x), 0.6f) * c - m_Lean) * b, -b, b));
}

float Car::SpeedCurve(float x) const {
    // The extra pace after a super boost over three seconds, built on first use.
    static const BSpline curve(3, {0.0f, -1.0f, 3.0f, 2.0f, 1.0f, 0.0f});
    const Game* game = Game::Get();
    const int64_t previous = game ? game->m_PreviousSongTime : 0;
    // u runs from 0 at the super boost to 1 three seconds later and is clamped at both ends, so
    // the curve is not evaluated outside that span.
    const float u = std::clamp(static_cast<float>(previous - m_SuperBoostTime) / 44100.0f / 3.0f, 0.0f, 1.0f);
    return x / 250.0f * 6.4f - 0.4f + curve.Evaluate(u) * m_SuperBoostPower;
}

float Car::GetSpeedFactor() const { return 1.0f / (RelaxedLoad(m_Speed) / RelaxedLoad(m_SpeedScale) / 100.0f + 1.0f); }

float Car::SpeedCurvePlusOne(float x) const { return SpeedCurve(x) + 1.0f; }

float Car::GetTopSpeed() const { return RelaxedLoad(m_TopSpeed) * 70.0f; }

// dt is in samples, and 735 of them are one 60th of a second. The gauge moves a tenth of its gap
// per such unit, limited to 0.03, or 0.02 in boost state 1: from 0 toward 1 the first step is
// 0.03, not 0.1. A long dt could overshoot, which the final min and max prevent.
float Car::SmoothBoostGauge(int64_t dt) {
    if (BoostTutorialLocksSteering()) return 0.0f;
    const Game* game = Game::Get();
    const bool boosting = RelaxedLoad(m_Boosting) && (!game || game->IsSteeringAllowed());
    const float target = boosting ? 1.0f : 0.0f;
    const float u = static_cast<float>(std::max<int64_t>(dt, 0)) / 735.0f;
    const float limit = u * (RelaxedLoad(m_BoostState) == 1 ? 0.02f : 0.03f);
    float gauge = RelaxedLoad(m_BoostGauge);
    const float next = gauge + std::clamp(u * 0.1f * (target - gauge), -limit, limit);
    // Never past the target.
    gauge = target >= gauge ? std::min(next, target) : std::max(next, target);
    RelaxedStore(m_BoostGauge, gauge);
    return gauge;
}

// Input too small to matter returns before the auto-steer flag is cleared, so a resting stick does
// not take over.
void Car::SteerInput(int64_t t, float x) {
    const Game* game = Game::Get();
    if (!CanSteer(t) || (game && !game->IsSteeringAllowed()) || RelaxedLoad(m_Wrecked) || BoostTutorialLocksSteering() ||
        std::fabs(x) < 0.01f)
        return;
    m_BoostAutoSteer = false;
    const float sensitivity = game ? static_cast<float>(game->m_SteeringSensitivity) : 5.0f;
    // Sensitivity scales the input between half and full: 0 gives 0.5, 2.5 gives 0.75, and 5 or
    // more gives 1.
    Steer((std::clamp(sensitivity / 5.0f, 0.0f, 1.0f) * 0.5f + 0.5f) * x, true);
}

void Car::SpendBoostPower(float amount, bool fromBoost) {
    // The mission hears of it before the gauge changes and gets what can really be spent: with 0.1
    // left, a request for 0.3 reports 0.1 and leaves 0.
    if (MissionNode* mission = t_CurrentMission)
        mission->ApplyFeedbackModifiers(*this, std::min(amount, m_BoostPower), fromBoost);
    RelaxedStore(m_BoostPower, std::max(m_BoostPower - amount, 0.0f));
}

int Car::GetRacePosition(int64_t t) const {
    if (!m_Ranked) return 0;
    // The HUD asks on the render thread while the main thread finishes the rig.
    if (RelaxedLoad(m_Finished)) return RelaxedLoad(m_FinalPlace);
    const Game* game = Game::Get();
    if (!game) return 1;
    if (game->m_NumPlayers == 2) {
        // A gap of exactly zero puts the second player first.
        const bool firstLeads = game->m_TwoPlayerGap > 0;
        if (m_PlayerIndex == 0) return firstLeads ? 1 : 2;
        return firstLeads ? 2 : 1;
    }
    // Counts down from last place: with 5 ranked rigs, one ahead of 3 others is second. Equal
    // times do not count as ahead, and a ranked rival that is not active keeps its place in front.
    int n = game->m_NumPlayers;
    for (const Car* rival : game->m_ComputerCars)
        if (rival && rival->m_Ranked) ++n;
    const int64_t mine = ToCarTime(t);
    for (const Car* other : g_Cars)
        if (other != this && RelaxedLoad(other->m_Active) && other->m_Ranked && mine > other->ToCarTime(t)) --n;
    return n;
}

// Returns whether there is an answer; on false, suggestBoost is left untouched.
bool Car::ChooseBoostOrHyper(int64_t t, bool& suggestBoost) {
    if (m_BoostHeld || m_HyperDrift || ToCarTime(t) < 0) return false;
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    // Where hyper drift is out of the question, or the pickup meter runs low,
    // the answer is a boost whatever the track does.
    if (game && !game->IsHyperAllowed()) {
        suggestBoost = true;
        return true;
    }
    if (m_ForceBoostSuggestion) {
        // The request holds for one answer only.
        m_ForceBoostSuggestion = false;
        suggestBoost = true;
        return true;
    }
    if (mission && mission->m_SanityMeter && m_PickupMax * 0.5f > m_PickupMeter) {
        suggestBoost = true;
        return true;
    }
    const Song* song = t_CurrentSong;
    if (!game || !song || !game->m_Track) return false;
    const int64_t a = IsPlayer() ? t : ClockToSamples(CurrentClockRecord(), t);
    const Track& track = *game->m_Track;
    float slope = 0.0f;
    // Averages the slope now and one and two seconds ahead. Past 0.003 either way the answer is
    // hyper drift, and the notes are not consulted.
    for (int k = 0; k < 3; ++k) slope += track.SlopeAngleAt(track.SampleToParam(a + k * 44100));
    if (std::fabs(slope / 3.0f) > 0.003f) {
        suggestBoost = false;
        return true;
    }
    const int p = IsPlayer() ? std::clamp(m_PlayerIndex, 0, 1) : 0;
    int first = 0, last = -1, nearest = -1;
    int64_t notes = 0;
    // Looks from half a second to 4.5 seconds ahead. Of 400 notes in all, more than 10 in that
    // window favour hyper drift; an empty window means a boost.
    if (song->FindCommandsInRange(a + 22050, a + 198450, first, last, nearest, p))
        for (int i = first; i <= last; ++i) notes += song->m_PlayerCommands[p][static_cast<size_t>(i)]->m_NoteCount;
    // A rig without notes has nothing to play through: a boost.
    const float share = m_Judgements.m_Notes > 0 ? static_cast<float>(notes) / static_cast<float>(m_Judgements.m_Notes) : 0.0f;
    suggestBoost = !(share > 0.025f);
    return true;
}

// A boosting rig can steer anywhere; otherwise only inside a steering section it has not
// completed.
bool Car::CanSteer(int64_t t) const {
    if (m_Boosting) return true;
    const Song* song = t_CurrentSong;
    if (!song) return false;
    const auto& lanes = song->m_SteeringLanes[IsPlayer() ? std::clamp(m_PlayerIndex, 0, 1) : 0];
    const float b = static_cast<float>(song->SamplesToPosition(t));
    if (lanes.m_Nodes.empty() || lanes.m_Nodes.front().m_Position.value > b) return false;
    const int i = lanes.IndexAtOrBefore(b);
    if (i < 0) return false;
    const auto& node = lanes.m_Nodes[static_cast<size_t>(i)];
    return node.m_Value.m_LaneValue != 0 && node.m_Position != m_CompletedSteeringSection;
}

void Car::LoseStealth(float amount) {
    const MissionNode* mission = t_CurrentMission;
    if (!mission || !mission->m_StealthMission) return;
    const float old = m_Stealth;
    m_Stealth = old - amount;
    // Splits a full value of 3 into quarters, rounded up: 2.3 is still the fourth, 2.2 the third
    // and announced as 75%. Only a change of quarter speaks, and a loss across several names just
    // the last one.
    const int q = static_cast<int>(std::ceil(m_Stealth / 3.0f * 4.0f));
    const int q0 = static_cast<int>(std::ceil(old / 3.0f * 4.0f));
    if (q != q0) {
        const char* text = q == 3 ? "75% stealth" : q == 2 ? "50% stealth" : q == 1 ? "25% stealth" : nullptr;
        if (text) Narrator::Get().Narrate(text, false, true, true);
    }
    m_StealthShown = m_Stealth;
}

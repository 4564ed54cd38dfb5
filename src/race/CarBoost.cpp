// Boost power, the boost button, hyper drift and the dedicated hyper burst.
#include <algorithm>
#include <cmath>

#include "audio/SoundEffectPlayer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "render/Particle.h"
#include "story/LoadoutItem.h"
#include "ui/Narrator.h"

namespace {

// Far enough back that every wait after a boost is long over, and still far
// from overflowing when a time is subtracted.
constexpr int64_t kLongAgo = -441000000;

// Either flag alone blocks boosting. A null game or mission blocks nothing, so free play without a
// mission passes.
bool MissionBlocksBoost(const Game* game) {
    const MissionNode* mission = t_CurrentMission;
    return (game && game->m_BoostDisabledForTutorial) || (mission && !mission->m_BoostEnabled);
}

bool BacktraceMission() {
    const MissionNode* mission = t_CurrentMission;
    return mission && mission->m_BacktraceWeapon;
}

}  // namespace

bool Car::IsPlayer() const { return RelaxedLoad(m_PlayerIndex) != -1; }

bool Car::GetBoostFlag() const { return RelaxedLoad(m_Boosting); }

// A negative x drains the meter, which stops at 0. The early returns leave the meter, the hints
// and the coins untouched.
void Car::AddBoostPower(float x, bool tween, bool announce, bool scaled) {
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    if (x == 0.0f) return;
    if (mission && !mission->m_BoostEnabled) return;
    if (!game || !game->IsBoostAllowed() || game->m_RaceMode == 1) return;
    if (scaled) {
        // A rig without notes has no share to scale by: it gains nothing.
        const int32_t notes = m_Judgements.m_Notes;
        if (notes <= 0) return;
        // Spreads the gain over the rig's notes, so dense rigs earn less per note. With 100 notes
        // and x = 1 this gives 0.5 * 1 * 7 = 3.5, before the race time factor.
        x = game->RaceTimeFactor() * (50.0f / static_cast<float>(notes) * x * 7.0f);
        if (x == 0.0f) return;
    }
    if (!m_BoostAvailable) return;
    const float capacity = GetBoostCapacity();
    // Counts power only when the meter was already full before this call. With a capacity of 100,
    // the first hint comes once more than 30 is wasted. The count then restarts and the second
    // hint needs more than 40. At stage 2 no further hint fires.
    if (m_BoostPower >= capacity) {
        m_WastedPower += x;
        if (m_BoostHintStage == 1) {
            if (m_WastedPower > 0.4f * capacity) {
                m_WastedPower = 0.0f;
                game->TriggerDialogEvent("PlayerIsntBoosting2", false);
                m_BoostHintStage = 2;
            }
        } else if (m_BoostHintStage == 0 && m_WastedPower > 0.3f * capacity) {
            m_WastedPower = 0.0f;
            game->TriggerDialogEvent("PlayerIsntBoosting", false);
            m_BoostHintStage = 1;
        }
    }
    // Kept so that the unlock sound and the announcement follow the step from below capacity to
    // full, not additions to a full meter.
    const float before = m_BoostPower;
    RelaxedStore(m_BoostPower, std::max(m_BoostPower + x, 0.0f));
    if (m_BoostPower >= capacity) {
        RelaxedStore(m_BoostPower, capacity);
        if (before < capacity) {
            if (BacktraceMission()) race::PlaySound("speed_boost_unlock_01", m_SoundSource, 1.0f, 1.0f, 0.0f);
            if (announce) AnnouncePowerMax();
        }
    }
    // A capacity of zero shows an empty bar instead of dividing by zero.
    const float share = capacity > 0.0f ? m_BoostPower / capacity : 0.0f;
    m_PowerBar.Set(share, tween);
    if (IsPlayer()) {
        // Each flag latches, so a threshold is reported once while its flag stays set. A single
        // gain from 0.5 to 0.85 passes both and fires both events in order.
        if (share >= 0.6f && !m_ComboAnnounced[1]) {
            m_ComboAnnounced[1] = true;
            game->OnBoostChargedUp();
        }
        if (share >= 0.8f && !m_ComboAnnounced[2]) {
            m_ComboAnnounced[2] = true;
            game->TriggerDialogEvent("hyperChargedUp", false);
        }
    }
    if (m_SpawnCoins != 0) {
        // Adds the whole gain after scaling, including any part that did not fit in the meter.
        m_CoinMeter += x;
        if (m_CoinMeter >= 40.0f) SpawnCoin();
    }
}

// Adds two pushes to the speed: a base push of (g - f) * b and a launch push of m * b * weight
// that fades as speed builds. With target 100, v = 60, b = 2 and weight 1, they are 0.82 * 2 =
// 1.64 and 0.125 * 2 = 0.25, giving 61.89.
float Car::ApproachSpeed(float target, float amount, float weight) {
    const float v = std::max(m_Speed, 0.0f);
    const float b = std::max(amount, 0.0f) * m_SpeedFactor;
    float f;
    float g;
    if (target > v) {
        // Below the target, the base push shrinks from the whole of b at standstill to half of it
        // just short of the target.
        f = 0.5f * std::pow(std::clamp(v / target, 0.0f, 1.0f), 2.0f);
        g = 1.0f;
    } else {
        // Starts at the same half at the target, so there is no jump between the branches, then
        // drops steeply because of the 0.1 exponent. With target 100 the push is about 0.1 * b at
        // 102 and zero from 120 upwards.
        f = 0.5f * std::pow(std::clamp((v - target) / (1.1f * target + 10.0f - target), 0.0f, 1.0f), 0.1f);
        g = 0.5f;
    }
    // The launch share is 1 at standstill and 0 from 1.2 times the target. The cube makes it fade
    // early: at half that speed only 0.125 is left.
    const float m = std::pow(std::fabs(std::min(v / (1.2f * target), 1.0f) - 1.0f), 3.0f);
    RelaxedStore(m_Speed, m * b * std::max(weight, 0.0f) + (g - f) * b + v);
    return m_Speed;
}

bool Car::OnBoostButton(int64_t t) {
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    const int64_t b = ToCarTime(t);
    // Presses before the car's time zero or after the end of the song are dropped without a sound.
    if (b < 0 || (game && b > game->m_SongEndSample)) return false;
    // Without speed boosts the button asks for a hyper drift.
    if (mission && mission->HasModifier(6)) return ActivateHyper(t);
    if (MissionBlocksBoost(game)) {
        if (IsPlayer() && !RelaxedLoad(m_Wrecked)) race::PlaySound("hyperend", m_SoundSource, 1.0f, 1.0f, 0.0f);
        return false;
    }
    // Comes before the wrecked test, so a wrecked player's press still reaches the weapon in these
    // missions.
    if (IsPlayer() && BacktraceMission()) return FireBoostWeapon(t);
    if (RelaxedLoad(m_Wrecked)) return false;
    const bool allowed = game && game->IsBoostAllowed();
    // A new boost needs the last press released and more than 44100 samples since the last start:
    // after a start at 100000, a press at 144100 is refused and one at 144101 accepted. Passing
    // this test also proves game is not null for the lines below.
    if (m_BoostHeld || !m_BoostAvailable || !allowed || b - m_BoostStart <= 44100 || !(m_BoostPower > 0.0f)) {
        if (IsPlayer()) race::PlaySound("hyperend", m_SoundSource, 1.0f, 1.0f, 0.0f);
        return false;
    }
    if (game->m_SteeringAssistEnabled) m_BoostAutoSteer = true;
    // Read before the flags change. A press during a running boost continues the chain and keeps
    // the chain's first start and its line note stamp.
    const bool wasBoosting = m_Boosting;
    m_HeldOnBoostStart = wasBoosting;
    // Saved because hyper drift is switched off further down. ActivateHyper reads this copy to
    // tell whether the press interrupted a hyper drift.
    m_HyperOnBoostStart = m_HyperDrift;
    if (!wasBoosting) RelaxedStore(m_LineNotesHeldFrom, b);
    // Held notes are let go.
    for (ColumnSlot& slot : m_ColumnSlots) slot.active = false;
    if (IsPlayer()) KillDialogParticles("clearonboost", this);
    RelaxedStore(m_BoostHeld, true);
    m_BoostDraining = true;
    m_BoostAnnounced = false;
    ++m_BoostCount;
    m_ChargedBoost = m_BoostPower >= GetBoostCapacity();
    if (m_ChargedBoost) ++m_ChargedBoostCount;
    m_BoostUsed = true;
    // Line notes are out of reach while the boost lasts.
    RelaxedStore(m_BoostEnd, b + 44100000);
    // These distant starts, like the boost end above, are placeholders. OnBoostRelease stores the
    // real end and searches for the line notes again.
    m_NextLineNoteStart[0] = b + 44100000;
    m_NextLineNoteStart[1] = b + 44100000;
    RelaxedStore(m_BoostStart, b);
    if (!wasBoosting) m_FirstBoostOfChain = b;
    RelaxedStore(m_Boosting, true);
    m_StreakHits = 0;
    const float volume = IsPlayer() ? 1.0f : 0.75f;
    // Pitch rises with speed: 0.8 at rest, 1.15 at 100 and 1.5 from 200 upwards.
    const float rate = 0.8f + 0.7f * std::clamp(m_Speed / 200.0f, 0.0f, 1.0f);
    m_BoostSounds[0] = race::PlaySound("speed_boost_01", m_SoundSource, volume, rate, 0.0f);
    if (m_BoostAcceleration > 1.0f)
        m_BoostSounds[1] = race::PlaySound("turboSpeedBoost", m_SoundSource, volume, rate, 0.0f);
    m_ColourComboPower = 0.0f;
    RelaxedStore(m_HyperDrift, false);
    m_BoostState = 1;
    return true;
}

// Tells a tap from a hold. A release within 0.2 seconds of the press, under 8820 samples, asks for
// a hyper drift if more than 0.2 power is left, and otherwise ends the boost. A silent release
// skips this test.
void Car::OnBoostRelease(int64_t t, bool silent) {
    const int64_t c = ToCarTime(t);
    bool hyperRequested = false;
    if (!silent && static_cast<double>(c - m_BoostStart) / 44100.0 < 0.2) {
        if (m_BoostPower > 0.2f) {
            hyperRequested = true;
        } else {
            race::PlaySound("hyperend", m_SoundSource, 1.0f, 1.0f, 0.0f);
            EndBoost(true);
            m_HyperOnBoostStart = false;
        }
    }
    // Without a held press there is nothing to release, and a hyper request made above is dropped.
    if (!m_BoostHeld) return;
    RelaxedStore(m_BoostHeld, false);
    RelaxedStore(m_BoostEnd, c);
    FindNextLineNotes(c, -1);
    if (IsPlayer()) m_ReturningFromBoost = true;
    // Runs after the normal release steps because a successful hyper drift replaces the boost end
    // and the line note search set above. It also moves the boost state to 3, which keeps a tap
    // from counting as the first boost below.
    if (hyperRequested) ActivateHyper(t);
    if (IsPlayer() && m_BoostState == 2 && !m_ComboAnnounced[0]) {
        m_ComboAnnounced[0] = true;
        if (Game* game = Game::Get()) game->OnFirstBoost();
    }
}

bool Car::ActivateHyper(int64_t t) {
    Game* game = Game::Get();
    if (t < 0) return false;
    if (MissionBlocksBoost(game)) {
        if (IsPlayer() && !RelaxedLoad(m_Wrecked)) race::PlaySound("hyperend", m_SoundSource, 1.0f, 1.0f, 0.0f);
        return false;
    }
    if (!game || !game->IsHyperAllowed() || m_HyperDrift) return false;
    // With tap to boost off, a press made during a hyper drift cannot start another one. The saved
    // flag is needed because OnBoostButton has already cleared m_HyperDrift.
    if (!game->m_TapToBoostEnabled && m_HyperOnBoostStart) return false;
    if (IsPlayer() && BacktraceMission()) return FireBoostWeapon(t);
    if (IsPlayer()) KillDialogParticles("clearonboost", this);
    const int64_t g = IsPlayer() ? t : ToCarTime(t);

    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    // Resetting each id to -1 keeps a later pass from stopping a sound that is already gone.
    for (int32_t& id : m_BoostSounds) {
        if (id != -1) sounds.Stop(id);
        id = -1;
    }
    m_HyperChargeSound = race::PlaySound("hyperActivate", m_SoundSource, IsPlayer() ? 1.0f : 0.5f, 1.0f, 0.0f);
    m_HyperBegun = false;
    m_HyperHits[1] = 0;
    m_HyperChargeParticle = race::SpawnParticle("HyperActivate", m_Transform, {0.0f, -0.5f, 0.0f}, nullptr);

    int64_t lockout = HyperLockoutForLevel(m_RigLevel);
    // A boost chained onto a running one gets a lock-out of at least 22050 samples, whatever the
    // rig level.
    if (m_HeldOnBoostStart && lockout < 22050) lockout = 22050;
    // The lock-out ends one sample before the first whole beat after g + L.
    const int64_t e = g + lockout;
    // With beats every 22050 samples, g = 50000 and a lock-out of 22050, e is 72050, or beat 3.27.
    // The next beat is 4, at 88200, so 38199 is stored. An e exactly on a beat moves on to the
    // following one.
    const int64_t beatAfter = game->BeatsToSamples(std::floor(game->SamplesToBeats(e)) + 1.0f);
    RelaxedStore(m_HyperLockout, beatAfter - g - 1);

    // The old boost is closed before the hyper fields are written, so that the end time, flag and
    // state set below are the ones that remain.
    m_BoostDraining = false;
    EndBoost(true);
    RelaxedStore(m_BoostEnd, kLongAgo);
    RelaxedStore(m_HyperStart, g);
    RelaxedStore(m_HyperDrift, true);
    m_BoostState = 3;
    m_ColourComboPower = 0.0f;
    ++m_HyperCount;

    FindNextLineNotes(t + m_HyperLockout, -1);
    RelaxedStore(m_LineNotesHeldFrom, kLongAgo);
    StartJump(t);
    const race::Rgba blue{0.3f, 0.3f, 1.0f, 1.0f};
    race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &blue);
    if (IsPlayer()) game->PlayAnnouncerEvent("HyperDriftBegin", 10.0f, false);
    return true;
}

bool Car::TriggerDedicatedHyper(int64_t t) {
    if (t < 0) return false;
    // The second slot's item must list SuperBoost in its first level; an item
    // without levels counts as none.
    bool superBoost = false;
    if (const LoadoutItem* item = m_EquippedItems[1])
        if (const std::vector<ItemAugment>* level = item->Level(0))
            superBoost = std::any_of(level->begin(), level->end(),
                                     [](const ItemAugment& a) { return a.kind == Augment_SuperBoost; });
    // The item is tested first, so a car without the augment keeps its power. Both refusals share
    // the same sound.
    if (!superBoost || !DedicatedHyperBurst(t)) {
        race::PlaySound("hyperend", m_SoundSource, 1.0f, 1.0f, 0.0f);
        return false;
    }
    ++m_DedicatedHypers;
    RelaxedStore(m_DedicatedHyperTime, t);
    FindNextLineNotes(t + HyperLockoutForLevel(m_RigLevel), -1);
    return true;
}

// Spends the whole meter on one speed effect, and refuses at 0.01 power or less without changing
// anything.
bool Car::DedicatedHyperBurst(int64_t t) {
    if (m_BoostPower <= 0.01f) return false;
    const float capacity = GetBoostCapacity();
    m_SuperBoostTime = t;
    // The share and the effect's weight are both taken from the meter, so they must be worked out
    // before it is emptied. A power of 60 gives a weight of 20 times m_Acceleration.
    m_SuperBoostPower = capacity > 0.0f ? m_BoostPower / capacity : 0.0f;
    SpeedEffect burst;
    burst.start = ToCarTime(t);
    burst.targetSpeed = m_TopSpeed * 70.0f;
    burst.amount = 6.5f;
    burst.accelerationWeight = m_BoostPower / 3.0f * m_Acceleration;
    burst.duration = 1.0f;
    m_SpeedEffects.push_back(burst);
    RelaxedStore(m_BoostPower, 0.0f);
    race::PlaySound("speed_boost_01", m_SoundSource, 1.0f, 1.0f, 0.0f);
    StartJump(t);
    const race::Rgba pink{1.0f, 0.5f, 0.5f, 1.0f};
    race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &pink);
    race::SpawnParticle("HyperBegin", m_Transform, {0.0f, -0.5f, 0.0f}, &pink);
    return true;
}

// The note passes ask on the render thread while boosts set the stamp on the
// main thread: it is stored and loaded relaxed.
bool Car::CanPlayNotesAfterBoost(int64_t t) const { return CanPlayNotes(t, -1) && t > RelaxedLoad(m_LineNotesHeldFrom); }

// Applies the same 44100 sample wait as OnBoostButton, with t compared directly to a start kept in
// car time. It does not look at the power left, a held button or the mission.
bool Car::IsBoostReady(int64_t t) const {
    const Game* game = Game::Get();
    return game && game->IsBoostAllowed() && m_BoostAvailable && t - m_BoostStart > 44100;
}

// The strict comparison matches the one sample taken off in ActivateHyper: the first time that
// passes is the beat itself.
bool Car::HyperLockoutPassed(int64_t t) const {
    // The HUD asks on the render thread while boosts switch hyper drift on the main thread.
    return RelaxedLoad(m_HyperDrift) && t > RelaxedLoad(m_HyperStart) + RelaxedLoad(m_HyperLockout);
}

// Ten buttons are tracked, but only the first four columns have a press glow. Its handle is
// cleared after the kill so that a later release does not use it again.
void Car::SetButtonHeld(int column, bool held) {
    if (column < 0 || column >= 10) return;
    RelaxedStore(m_ButtonHeld[column], held);
    if (!held && column < 4 && IsPlayer()) {
        KillParticle(m_PressGlow[column]);
        m_PressGlow[column] = 0;
    }
}

void Car::EndHoldEffects() {
    for (int column = 0; column < 10; ++column) EndHoldEffect(column);
}

// Does nothing for cars other than the player's or for columns outside 0 to 9.
void Car::EndHoldEffect(int column) {
    if (column < 0 || column >= 10 || !IsPlayer()) return;
    KillParticle(m_LaneSlots[column].effectHandle);
}

// The flag keeps the line from being spoken again each time the meter is refilled.
void Car::AnnouncePowerMax() {
    if (m_PowerMaxAnnounced) return;
    Narrator::Get().Narrate("power max", false, false, true);
    m_PowerMaxAnnounced = true;
}

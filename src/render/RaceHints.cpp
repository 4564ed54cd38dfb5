// The in-race hints and mission meters of each player, the mission dialog step
// and the tutorial restart's black overlay. Render thread, but for the rig
// changes the dialog step hands to the main thread.
#include <GL/glew.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "race/Car.h"
#include "race/rivals/StayAheadType.h"
#include "render/DialogParticle.h"
#include "render/HudLayout.h"
#include "render/MissionDialogStep.h"
#include "render/NewParticle.h"
#include "render/RaceFrame.h"
#include "render/RenderThreadResources.h"
#include "render/ValueMapping.h"
#include "song/Song.h"

namespace {

// Turns the state of a player's car and the current mission into short-lived hints, and steps
// through the mission's scripted dialog. UpdateMissionDialog takes at most one entry per call
// under m_DialogMutex, lets DecideDialogEntry judge it, and applies flags, dialog box and camera
// shake at once. Changes to the cars are pushed into m_DialogRigEffects instead, and take hold
// when ApplyDialogRigEffects drains that queue. The tutorial reset is driven by atomics, and while
// it is active the dialog stands still.
constexpr float kHintPi = 3.14159265f;

// A dialog line's seconds in samples; a value too large for the conversion (or
// not a number) would be undefined, so it is held to a million seconds.
int64_t DialogSecondsToSamples(float seconds) {
    // std::clamp hands a NaN back unchanged, because comparisons with it are false, so it has to
    // be caught before the cast.
    if (std::isnan(seconds)) return 0;
    // The product is formed in double since a float would round large sample counts. 2.5 seconds
    // give 110250 samples.
    return static_cast<int64_t>(static_cast<double>(std::clamp(seconds, -1.0e6f, 1.0e6f)) * 44100.0);
}

// The battery and combo meters' two bars: grey, then the fill scaled by f.
void DrawMeterBars(Game& game, float x, float y, float w, float h, float f) {
    game.SetPackedColor(85, 85, 85, 85);
    DrawFilledScreenRect(game, {x, y, w, h}, 1);
    game.SetPackedColor(255, 255, 85, 255);
    // The clamp keeps the fill inside the grey bar: with w 0.34, f 0.5 fills 0.17 and f 1.4 stops
    // at 0.34.
    DrawFilledScreenRect(game, {x, y, w * std::clamp(f, 0.0f, 1.0f), h}, 1);
    game.SetPackedColor(255, 255, 255, 255);
}

// The dialog box of a taken entry, added to the particles and narrated.
void AddMissionDialogBox(const DialogStepDecision& decision) {
    // The fields are set before AddParticle so that the box is complete once it joins the
    // particles. Nothing here deletes it, and Narrate still uses it afterwards, so it has to
    // outlive the AddParticle call.
    auto* box = new DialogParticle(decision.text, decision.speaker, decision.duration);
    box->m_ButtonsTutorialKind = decision.buttonsTutorialKind;
    box->m_DialogType = decision.dialogType;
    box->m_HighlightHealth = decision.highlightHealth;
    box->m_HighlightBoostCharges = decision.highlightBoostCharges;
    AddParticle(box);
    box->Narrate();
}

}  // namespace

// The timed hints subtract the rig's event times from frame.trackTime, so both must be sample
// counts on the same clock.
void Game::DrawRaceHints(int k, const RaceFrame& frame, RenderThreadResources& hud) {
    Car& rig = m_PlayerCars[k];
    MissionNode* mission = t_CurrentMission;
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    const float beat = static_cast<float>(frame.beat);

    RaceStep("draw hyper tutorial");
    if (Editing() == 0 && RelaxedLoad(m_NumPlayers) <= 1 && !(mission && mission->m_BoostTutorial)) {
        const bool lanes = mission && mission->m_LanesTutorial;
        // Two ways lead to the steering hint. An explicit m_HyperHint counts in lane 0, or in any
        // lane of a lanes tutorial; failing that, lane 0 with steering allowed is enough. Either
        // way the next test still asks for the boost flag or the hint.
        bool show = rig.m_HyperHint && (rig.m_LaneIndex == 0 || lanes);
        if (!show) show = rig.m_LaneIndex == 0 && IsSteeringAllowed();
        show = show && (rig.GetBoostFlag() || rig.m_HyperHint);
        if (show) {
            hud.m_Steer.Draw(0.0f, 0.56f, 1.0f);
            // The quarter-turn offset makes this a cosine raised by one: 2 at beat 0, 0 at beat 1,
            // 2 again at beat 2.
            const float pulse = std::sin(beat * kHintPi + kHintPi / 2.0f) + 1.0f;
            DrawInputPrompt(11, MakeScreenRect(2, 0.648f, 0.535f, 0.08f, 0.08f), pulse);
            DrawInputPrompt(12, MakeScreenRect(2, 0.875f, 0.535f, 0.08f, 0.08f), pulse);
        }
    }

    RaceStep("draw boost ready");
    if (ShowsBoostActivated(frame.trackTime, rig.m_BoostActivatedTime, IsPaused()))
        hud.m_BoostActivated.Draw(0.0f, 0.45f, 1.0f);
    const int64_t sinceCharged = frame.trackTime - rig.m_BatteryChargedTime;
    // Shown for one second of track time after the charge. The lower bound hides it when the
    // charge time lies ahead of the track time.
    if (sinceCharged >= 0 && sinceCharged < 44100) hud.m_BatteryCharged.Draw(0.0f, 0.35f, 1.0f);

    RaceStep("draw the time");

    RaceStep("draw battery and combo mission meter");
    // A target of 0 means the mission has no such meter, and testing it first also keeps the
    // division below from a zero divisor. The meter disappears once the overflow reaches the
    // target.
    if (mission && mission->m_BatteryTarget != 0.0f && mission->m_BatteryTarget > rig.m_HealOverflow)
        DrawMeterBars(*this, 0.1296875f, 0.2f, 0.34f, 0.025f, rig.m_HealOverflow / mission->m_BatteryTarget);
    // Visibility depends on m_Combo against m_ComboTarget and on no medal being earned yet, while
    // the fill compares the two m_ComboLength values.
    if (mission && mission->m_ComboTarget != 0 && rig.m_Combo < mission->m_ComboTarget &&
        !IsMedalState(mission->Evaluate(rig)))
        DrawMeterBars(*this, 0.35f, 0.85f, 0.3f, 0.025f,
                      SafeFraction(static_cast<float>(rig.m_ComboLength), static_cast<float>(mission->m_ComboLength)));
}

void Game::UpdateMissionDialog(const RaceFrame& frame) {
    RaceStep("update mission dialog");
    std::lock_guard<std::mutex> lock(m_DialogMutex);
    if (!m_DialogLines || !m_DialogLines->is_array()) return;
    // An index past the last line is the normal end of the dialog, and the checks also keep the
    // array access below in range.
    if (m_NextDialogLine < 0 || m_NextDialogLine >= static_cast<int>(m_DialogLines->size())) return;
    if (m_SongFinished.load(std::memory_order_relaxed) || m_TutorialResetActive.load(std::memory_order_relaxed))
        return;

    DialogStepContext context;
    context.song = t_CurrentSong;
    context.drawBeat = SecondsToBeats(static_cast<float>(frame.drawTime) / 44100.0f);
    context.rhythmInput5Used = RhythmInputUsed(5);
    context.rhythmInput7Used = RhythmInputUsed(7);
    context.numberOfRhythmInputs = m_NumberOfRhythmInputs;
    context.holdsDisabled = m_HoldsDisabled;
    context.narration = RelaxedLoad(m_Narration);
    const int32_t* difficulty = CurrentMissionDifficulty();
    context.missionDifficulty = difficulty ? RelaxedLoad(*difficulty) : 0;
    context.audibleCues = UsesAudibleCues(0);
    context.trainingWheels = m_TrainingWheels.load(std::memory_order_relaxed);

    // The entry is judged against a snapshot of the game state. Without advance the index stays
    // put, so the same entry is asked again on the next call.
    const DialogStepDecision decision =
        DecideDialogEntry((*m_DialogLines)[static_cast<size_t>(m_NextDialogLine)], context);
    if (!decision.advance) return;
    // Counted before the skipped test, so a skipped entry is used up without any effect instead of
    // being offered again.
    ++m_NextDialogLine;
    if (decision.skipped) return;

    // These are written for each entry taken, whatever their value, so an entry that asks for no
    // highlight or boost lock clears the one set by the entry before.
    m_ButtonsTutorialStep.store(decision.buttonsTutorialKind, std::memory_order_relaxed);
    m_BoostDisabledForTutorial.store(decision.boostDisabledForTutorial, std::memory_order_relaxed);
    m_HighlightHealth.store(decision.highlightHealth, std::memory_order_relaxed);
    m_HighlightBoostCharges.store(decision.highlightBoostCharges, std::memory_order_relaxed);
    AddMissionDialogBox(decision);
    m_TrainingWheels.store(decision.trainingWheels, std::memory_order_relaxed);

    // The camera and the particles are the render thread's own.
    if (decision.shakeCamera) {
        // Added to the velocity, not assigned, so a shake already under way is strengthened.
        m_RaceCamera[0].shake.velocity += 1.25f;
        Transform start;
        start.scale = math::Vec3(2.0f, 2.0f, 2.0f);
        AddParticle(new NewParticle("LightningOrb", false, m_PlayerCars[0].m_Transform, start, Transform()));
    }
    // The rigs are the simulation's: their changes go to the main thread.
    if (decision.buttonsTutorialKind != 0) m_DialogRigEffects.Push({DialogRigEffect::ResetMisses});
    if (decision.rivalBoost > 0.0f) m_DialogRigEffects.Push({DialogRigEffect::RivalBoost, decision.rivalBoost});
    if (decision.playerBoost) m_DialogRigEffects.Push({DialogRigEffect::PlayerBoost, *decision.playerBoost});
    if (decision.playerHealth) {
        m_DialogRigEffects.Push({DialogRigEffect::PlayerHealth, *decision.playerHealth});
        // The damage swirl is a look, so it stays here with the camera shake.
        if (*decision.playerHealth < 0.0f)
            for (int i = 0; i < std::clamp(RelaxedLoad(m_NumPlayers), 0, 2); ++i) m_PlayerCars[i].SpawnZigZagSwirl();
    }
    // -1 marks an entry without a stay-ahead change. The distance travels in seconds and is
    // converted when applied; the duration is converted here.
    if (decision.stayAheadDistanceSeconds != -1.0f && t_CurrentMission)
        m_DialogRigEffects.Push({DialogRigEffect::StayAhead, decision.stayAheadDistanceSeconds, frame.trackTime,
                                 DialogSecondsToSamples(decision.duration)});
}

void Game::ApplyDialogRigEffects() {
    // Effects are applied in the order they were pushed, and the player count is read afresh for
    // each.
    for (const DialogRigEffect& effect : m_DialogRigEffects.TakeAll()) {
        const int players = std::clamp(RelaxedLoad(m_NumPlayers), 0, 2);
        switch (effect.kind) {
            case DialogRigEffect::ResetMisses: m_PlayerCars[0].m_ConsecutiveMisses = 0; break;
            case DialogRigEffect::RivalBoost:
                for (Car* rival : m_ComputerCars) {
                    if (!rival) continue;
                    // The value is a share of each rival's own capacity: 0.5 with a capacity of 80
                    // adds 40. The boost request is raised along with it.
                    RelaxedStore(rival->m_BoostPower, rival->m_BoostPower + rival->GetBoostCapacity() * effect.value);
                    rival->m_BoostRequest = true;
                }
                break;
            case DialogRigEffect::PlayerBoost:
                for (int i = 0; i < players; ++i) {
                    Car& rig = m_PlayerCars[i];
                    RelaxedStore(rig.m_BoostPower, rig.m_BoostPower + rig.GetBoostCapacity() * effect.value);
                }
                break;
            case DialogRigEffect::PlayerHealth:
                for (int i = 0; i < players; ++i) {
                    Car& rig = m_PlayerCars[i];
                    // A share of maximum health, where a negative value takes health away: -0.25
                    // with a maximum of 200 removes 50.
                    RelaxedStore(rig.m_Health, rig.m_Health + rig.GetMaxHealth() * effect.value);
                }
                break;
            case DialogRigEffect::StayAhead: {
                // Only a race with exactly one stay-ahead rival takes the lead.
                StayAheadType* only = nullptr;
                int count = 0;
                for (Car* rival : m_ComputerCars)
                    if (auto* type = rival ? dynamic_cast<StayAheadType*>(rival->m_Type.get()) : nullptr) {
                        only = type;
                        ++count;
                    }
                // This leaves the switch, not the loop, so later effects still run. Past it, only
                // is known to be non-null.
                if (count != 1) break;
                only->m_OverrideLead = DialogSecondsToSamples(effect.value);
                only->m_OverrideStart = effect.start;
                only->m_OverrideDuration = effect.hold;
                break;
            }
        }
    }
}

void Game::DrawTutorialReset(const RaceFrame& frame) {
    RaceStep("draw black tutorial reset");
    MissionNode* mission = t_CurrentMission;
    if (Editing() != 0 || !mission || !mission->IsTutorial()) return;
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    // -1 means that no end time has been set, and it is passed on as -1 in place of an elapsed
    // time.
    const int32_t endMs = m_TutorialResetEndMs.load(std::memory_order_relaxed);
    float textAlpha = 0.0f;
    // The call yields two strengths: the black overlay's as its result, on a 0 to 255 scale, and
    // the text's through textAlpha.
    const float alpha = TutorialResetAlpha(
        m_TutorialResetActive.load(std::memory_order_relaxed),
        frame.trackTime - m_TutorialResetTrackTime.load(std::memory_order_relaxed),
        endMs == -1 ? -1 : GetClockMilliseconds() - endMs, textAlpha);
    if (alpha <= 0.0f && textAlpha <= 0.0f) return;
    // Clamped before the cast, because converting a float outside the range of uint8_t is
    // undefined.
    SetPackedColor(0, 0, 0, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f)));
    DrawFilledScreenRect(*this, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
    SetPackedColor(255, 255, 255, 255);
    m_TryAgainText.Draw(0.0f, 0.275f, textAlpha);
}

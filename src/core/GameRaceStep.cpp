// The race step's pieces around the 60 Hz ticks: call-and-response beat flags
// and flashes, the race finish, the steering cues, the playback speed and the
// once-a-second timing sample.
#include <algorithm>
#include <cmath>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/RaceEffects.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

// Looks up the whole beat under sample t, so position 7.9 reads entry 7 of m_CallBeatBits.
// m_CallBeat takes that bit as it is, while m_CallFlash is also cleared when a rig holds boost.
// The early return leaves both flags at their last values.
void Game::UpdateCallBeatFlags(int64_t t) {
    Song* song = t_CurrentSong;
    if (m_GameMode != 1 || !song || !CurrentSongData()) return;
    const double beat = std::floor(song->SamplesToPosition(t));
    bool flag = false;
    // The range is tested on the double, before the cast, because a negative beat has no size_t
    // value. Beats outside the table count as false.
    if (beat >= 0.0 && beat < static_cast<double>(m_CallBeatBits.size()))
        flag = m_CallBeatBits[static_cast<size_t>(beat)];
    m_CallBeat = flag;
    for (const Car& rig : m_PlayerRigs)
        if (rig.m_BoostHeld) flag = false;
    m_CallFlash.store(flag);
}

// Events apply in list order, so a press and a release of one button in the same batch leave it
// released.
void Game::UpdateHeldMouseButtons() {
    for (const MouseInputEvent& event : m_MouseEvents)
        if (event.mouseButton >= 0 && event.mouseButton < 8) m_MouseButtonsHeld[event.mouseButton] = event.pressed;
}

// Pads, then mouse or axis motion, then keys each make their own SteerInput call with the same
// timestamp. Only a pad can reach the second rig.
void Game::SteerFromInput(int64_t ts) {
    if (Editing() != 0) return;
    const int players = std::clamp(m_NumPlayers, 0, 2);
    if (players == 0) return;
    Car& first = m_PlayerRigs[0];
    // Pads: every connected one steers its player's rig, also with 0.
    auto axis = [&](int pad, int slot) {
        const float a = std::clamp(m_Controller.GetAxis(pad, m_ControllerBindings[slot]), 0.0f, 1.0f);
        // The power keeps 0 and 1 in place and softens small movements: half travel gives about
        // 0.18.
        return std::pow(a, 2.5f);
    };
    for (int pad = 0; pad < Controller::kPadCount; ++pad) {
        if (!m_Controller.connected[static_cast<size_t>(pad)].load(std::memory_order_relaxed)) continue;
        Car& rig = players == 2 && pad == m_SecondPlayerDeviceIndex ? m_PlayerRigs[1] : first;
        const float s = -axis(pad, ControllerSlot::MoveLeft0) + axis(pad, ControllerSlot::MoveRight0) -
                        axis(pad, ControllerSlot::MoveLeft1) + axis(pad, ControllerSlot::MoveRight1);
        rig.SteerInput(ts, s);
    }
    auto mouseHeld = [&](const MouseBinding& b) {
        return b.mouseButton >= 0 && b.mouseButton < 8 && m_MouseButtonsHeld[b.mouseButton];
    };
    if (m_EnableDirectInputAxes || m_EnableMouseDirectionalInput) {
        auto m = [&](int slot) -> float {
            const MouseBinding& b = m_MouseBindings[slot];
            // A binding without a direction from 0 to 3 adds nothing here, even if it has a
            // button. The MoveLeft and MoveRight buttons still count with the keys further down.
            if (b.direction < 0 || b.direction >= 4) return 0.0f;
            if (b.mouseButton >= 0) return mouseHeld(b) ? 1.0f : 0.0f;
            return m_MouseDirectionAmount[b.direction];
        };
        const float s = -2.0f * m(MouseSlot::MoveLeft) + 2.0f * m(MouseSlot::MoveRight) -
                        2.0f * m(MouseSlot::MoveLeftAlternate) + 2.0f * m(MouseSlot::MoveRightAlternate);
        first.SteerInput(ts, s);
    }
    // Keys: the key alone counts, whatever modifiers its binding has.
    const uint64_t bits[2] = {m_HeldKeyBits[0].load(std::memory_order_relaxed),
                              m_HeldKeyBits[1].load(std::memory_order_relaxed)};
    auto keyHeld = [&](int slot) {
        // The held keys are packed into two 64-bit words: key 65 is bit 1 of word 1.
        const int key = m_KeyBindings[slot].key;
        return key >= 0 && key < 128 && (bits[key / 64] >> (key % 64) & 1u) != 0;
    };
    const bool left = keyHeld(KeySlot::MoveLeft0) || keyHeld(KeySlot::MoveLeft1) ||
                      mouseHeld(m_MouseBindings[MouseSlot::MoveLeft]);
    const bool right = keyHeld(KeySlot::MoveRight0) || keyHeld(KeySlot::MoveRight1) ||
                       mouseHeld(m_MouseBindings[MouseSlot::MoveRight]);
    float passed = 0.0f;
    // Releasing both sides drops the ramp to 0 at once. Holding both passes 0 but leaves
    // m_KeySteer alone, so letting go of one side carries on from the stored value.
    if (!left && !right) {
        first.m_KeySteer = 0.0f;
    } else if (left != right) {
        const float g = left ? -1.0f : 1.0f;
        const float c = std::clamp(static_cast<float>((m_SteeringSensitivity - 1) / 4), 0.0f, 1.0f);
        const float rate = 0.25f + 0.25f * c;
        // Closes a fixed share of the gap per call: at rate 0.25, holding right from 0 gives 0.25,
        // 0.4375, then about 0.58. The clamp matters when reversing: from -1 towards 1 the step
        // would be 0.5 and is held to 0.25.
        first.m_KeySteer += std::clamp((g - first.m_KeySteer) * rate, -rate, rate);
        passed = first.m_KeySteer;
    }
    first.SteerInput(ts, passed);
}

void Game::UpdateMissionFeatures(int64_t ts, float beat) {
    MissionNode* mission = t_CurrentMission;
    if (!mission) return;
    Car& rig = m_PlayerRigs[0];
    // A wrecked rig regains 0.005 per call. Otherwise the meter rises by 0.01 until ts is 88200
    // samples, two seconds at 44.1 kHz, past m_FightStamp, and drains after that unless the rig
    // has finished.
    if (mission->m_FightMission) {
        if (m_FightMeter < 0.01f && !rig.m_Finished) rig.Die();
        if (RelaxedLoad(rig.m_Wrecked)) {
            m_FightMeter += 0.005f;
        } else if (ts - m_FightStamp >= 88200 && !rig.m_Finished) {
            const int32_t* difficulty = CurrentMissionDifficulty();
            const float easy = difficulty && *difficulty <= 1 ? 0.9f : 1.0f;
            m_FightMeter -= (m_FightMeter > 1.0f ? 0.0035f : 0.0004f) * easy;
        } else {
            m_FightMeter += 0.01f;
        }
    }
    if (mission->m_SanityMeter && rig.m_MaxHealth > 0.0f) {
        // The pulse is 1 on even beats and 0 on odd ones. At half health the effect therefore
        // swings between 0 and 1, and at full health it stays at 1.
        const float pulse = (std::cos(beat * 3.14159265f) + 1.0f) / 2.0f;
        m_FeatureEffect.store(std::max(0.0f, 1.0f - 2.0f * (1.0f - rig.m_Health / rig.m_MaxHealth) * pulse));
    }
    if (mission->m_RevealsHiddenNotes && !m_ComputerCars.empty() && m_ComputerCars[0]) {
        // A lead of 50000 samples or less gives effect 1, 70000 gives 0.5, and 90000 or more gives
        // 0.
        const float ahead = static_cast<float>(m_ComputerCars[0]->ToCarTime(ts) - ts - 50000) / 40000.0f;
        m_FeatureEffect.store(1.0f - std::clamp(ahead, 0.0f, 1.0f));
    }
    // Stored last, so in a fight mission this replaces what the branches above stored. A meter of
    // 0.1 maps to 0, 0.8 to 0.5 and 1.5 to 1.
    if (mission->m_FightMission) m_FeatureEffect.store(std::clamp((m_FightMeter - 0.1f) / 1.4f, 0.0f, 1.0f));
}

void Game::PlaySteeringCues(float beat) {
    if (m_RaceMode == 1 || (m_GameMode != 1 && m_GameMode != 2)) return;
    // The node at or before the beat; straight before the first one.
    int index = 0;
    const auto* node = m_Track->m_Curvature.FindNodeAtOrBefore(Position(beat), index);
    const int v = node ? static_cast<int>(node->m_Value) : 0;
    if (v == m_LastSteeringCue) return;
    // Remembered before the switch, so a value without a sound also counts as a change and the
    // next turn or straight is announced again.
    m_LastSteeringCue = v;
    switch (v) {
        case 0: race::PlaySound("StraightCue", -1, 1.0f, 1.0f, 0.0f); break;
        case 1: race::PlaySound("TurnCue", -1, 1.0f, 1.0f, -1.0f); break;
        case 2: race::PlaySound("TurnCue", -1, 1.0f, 1.0f, 1.0f); break;
        default: break;
    }
}

void Game::RefreshGameSpeed() {
    m_CurrentGameSpeed.store(CurrentGameSpeed());
    SetJudgementWindows();
}

void Game::AddCallResponseFlashes(int64_t t) {
    Song* song = t_CurrentSong;
    if (m_GameMode != 1 || !m_CallFlash.load() || !song) return;
    // Milliseconds become samples with the sign turned: an offset of 20 ms gives -882.
    const auto vo = static_cast<int64_t>(-(static_cast<double>(VideoOffsetWithBufferMs()) / 1000.0) * 44100.0);
    // The song time covered since the previous step is the width of the search window, so the
    // window follows the scroll-ahead point without leaving gaps at uneven step lengths.
    const int64_t fd = m_SongTime - m_PreviousSongTime;
    const int players = std::clamp(m_NumPlayers, 0, 2);
    for (int p = 0; p < players; ++p) {
        Car& rig = m_PlayerRigs[p];
        const double pos = song->SamplesToPosition(t + vo);
        const double scroll = std::trunc(song->GetScrollRate(pos, rig));
        const int64_t ahead = song->PositionToSamples(pos + scroll);
        int first = 0, last = -1, nearest = -1;
        if (!song->FindCommandsInRange(ahead - fd, ahead, first, last, nearest, p)) continue;
        auto& commands = song->m_PlayerCommands[p];
        for (int i = std::max(first, 0); i <= last && i < static_cast<int>(commands.size()); ++i)
            for (const SongNote& note : commands[static_cast<size_t>(i)]->m_Notes)
                if (note.m_ButtonType != -1) AddButtonFlash(p, note, rig, m_SongTime, true, true, false);
    }
}

void Game::TakeTimingSample(int64_t t, int64_t tp) {
    if (t - m_LastMainThreadUpdateTimeFrame <= 44100) return;
    // The difference is in samples and is stored in milliseconds: 735 samples give about 16.7.
    m_MainThreadTimes.push_back(static_cast<float>(t - tp) / 44100.0f * 1000.0f);
    m_LastMainThreadUpdateTimeFrame = t;
}

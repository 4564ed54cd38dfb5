// The judgement windows and the judgement of one press.
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "editors/SongEditor.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/RaceEffects.h"
#include "render/Fader.h"
#include "render/HitFlash.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "song/Track.h"

// Sets the timing windows and judges presses against the song's notes. SetJudgementWindows must
// have filled g_JudgementWindows before HitUpdate runs, since that reads its limits there.
// HitUpdate turns a press into a time, looks for a note of the same column among the nearby
// commands, marks it in place and passes the result to the rig, then calls AddButtonFlash and
// ShowJudgementPopup for what the player sees. A press that meets no note may replay a remembered
// sound or spoil a note of another column.
std::vector<ButtonFlashCall>* g_ButtonFlashRecord = nullptr;

// The order matters: the fixed widening comes first, then the modifier's factor, then the game
// speed. A bad window of 0.2 becomes 0.3 in accessible mode, 0.225 with the modifier and 0.3375 at
// speed 1.5. The scaled late extension is also returned.
float Game::SetJudgementWindows() {
    JudgementWindows w = BaseJudgementWindows(m_TimingDifficulty);
    if (m_AccessibleTimingMode) {
        // These are full widths in seconds, which HitUpdate halves, so 0.1 adds 0.05 on each side
        // of a note.
        for (float* v : {&w.bad, &w.good, &w.great, &w.sync, &w.holdRelease}) *v += 0.1f;
        w.lateExtension = 0.5f;
    }
    // The hold release window is left out here: the modifier tightens presses only.
    if (const MissionNode* mission = t_CurrentMission; mission && mission->HasModifier(11))
        for (float* v : {&w.bad, &w.good, &w.great, &w.sync}) *v *= 0.75f;
    const float speed = static_cast<float>(CurrentGameSpeed());
    for (float* v : {&w.bad, &w.good, &w.great, &w.sync, &w.holdRelease, &w.lateExtension}) *v *= speed;
    // The grace is built from the speed directly, so it must stay out of the scaling loop above.
    w.holdReleaseGrace = 0.075f * speed;
    g_JudgementWindows = w;
    return w.lateExtension;
}

bool Game::IsButtonHeld(int button) const {
    if (button < 0 || button > 8) return false;
    // Both words are read once, so the key and its modifiers are tested against the same values.
    const uint64_t bits[2] = {m_HeldKeyBits[0].load(std::memory_order_relaxed),
                              m_HeldKeyBits[1].load(std::memory_order_relaxed)};
    // Key 70 is bit 6 of word 1. The range test comes first because an out-of-range key would
    // index past the two words.
    auto down = [&](int key) { return key >= 0 && key < 128 && (bits[key / 64] >> (key % 64) & 1u) != 0; };
    using K = sf::Keyboard;
    for (int slot : {KeySlot::Button0 + button, KeySlot::ButtonAlternate0 + button}) {
        const KeyBinding& b = m_KeyBindings[slot];
        if (!down(b.key)) continue;
        // Either side's modifier key will do, and a modifier the binding does not ask for does not
        // block it.
        if (b.shift && !down(K::LShift) && !down(K::RShift)) continue;
        if (b.ctrl && !down(K::LControl) && !down(K::RControl)) continue;
        if (b.alt && !down(K::LAlt) && !down(K::RAlt)) continue;
        return true;
    }
    for (int slot : {ControllerSlot::Button0 + button, ControllerSlot::ButtonAlternate0 + button}) {
        const int id = m_ControllerBindings[slot];
        // An id outside the button range is skipped before it can be used as a shift count.
        if (id < 0 || id >= Controller::kButtonCount) continue;
        for (int pad = 0; pad < Controller::kPadCount; ++pad)
            if (m_Controller.pressedMask[pad].load(std::memory_order_relaxed) >> id & 1u) return true;
    }
    return false;
}

void Game::AddButtonFlash(int player, const SongNote& note, Car& rig, int64_t time, bool hit, bool timedGlow,
                          bool noGlow) {
    // Recorded before the filters below, so the record also holds calls that draw nothing.
    if (g_ButtonFlashRecord) g_ButtonFlashRecord->push_back({player, note.m_ButtonType, time});
    const int type = note.m_ButtonType;
    if (!rig.IsPlayer() || type == -1) return;
    Song* song = t_CurrentSong;
    float span = 0.0f, cylinder = 0.0f;
    if (song && m_Track) {
        const double beats = song->SamplesToPosition(time);
        cylinder = m_Track->CylinderAt(Position(static_cast<float>(beats)));
        // The distance between the two walls at this beat; it stays 0 without a song or a track.
        span = std::fabs(m_Track->WallPositionAt(true, static_cast<float>(beats), cylinder) -
                         m_Track->WallPositionAt(false, static_cast<float>(beats), cylinder));
    }
    // Comes before any new glow is made, because addGlow may fill the rig's slot for this same
    // type.
    rig.EndHoldEffect(type);
    // One bit per player: 0 gives 1, 1 gives 2, and -1 sets all eight bits.
    const uint8_t mask = player == -1 ? 0xFF : static_cast<uint8_t>(1u << std::clamp(player, 0, 7));
    // A hit follows the player's shared lane frame (the race frame moves it with
    // the rig); other flashes stay with their note.
    std::shared_ptr<Transform> follow =
        !hit ? note.m_Transform.load() : (player == 0 || player == 1) ? m_ViewTransforms[player] : rig.m_Transform;
    // A note may have no transform yet; the particles still need one to follow.
    if (!follow) follow = std::make_shared<Transform>();
    const bool hyper = rig.m_HyperDrift;
    const sf::Color palette = NoteColorForType(type);
    // Flashes allow the hyper colour, while glows pass false and keep the note's own colour.
    auto colorOf = [&](NewParticle& particle, bool allowHyper) {
        if (allowHyper && hyper)
            particle.SetColor(kHyperFlashColor[0], kHyperFlashColor[1], kHyperFlashColor[2], kHyperFlashColor[3]);
        else
            particle.SetColor(palette.r / 255.0f, palette.g / 255.0f, palette.b / 255.0f, palette.a / 255.0f);
    };
    auto pose = [](const math::Vec3& position, const math::Vec3& scale) {
        Transform t;
        t.position = position;
        t.scale = scale;
        return t;
    };
    // A "HoldGlow" ends by its own lifetime, or through the rig's held-note slot.
    auto addGlow = [&](NewParticle* glow) {
        glow->m_PassMask = mask;
        if (timedGlow) {
            // Samples to seconds: a hold of 66150 glows for 1.5 seconds.
            glow->m_Lifetime = static_cast<float>(note.m_HoldLength) / 44100.0f;
            AddParticle(glow);
        } else {
            rig.SetLaneSlot(type, glow->m_Id, note);
            AddParticle(glow);
        }
    };

    if (Editing() == 0) {
        if (type <= 3) {
            // Types 0 to 3 start at about 4, 1.33, -1.33 and -4 across the track before the bend.
            const math::Vec3 bent = BendOntoCylinderBySpan(
                span, math::Vec2((static_cast<float>(type) - 1.5f) * -2.666f, note.m_Height * 8.5f), cylinder);
            // A flash that is no hit follows the note's own transform, so it gets no lane offset
            // on top.
            const Transform start = hit ? pose(math::Vec3(bent.x, bent.y, 0.0f), math::Vec3(5.0f)) : Transform{};
            auto* flash = new NewParticle("ButtonFlash", false, follow, start, Transform{});
            colorOf(*flash, true);
            flash->m_PassMask = mask;
            AddParticle(flash);
            if (note.m_HoldLength != 0) {
                if (!hit) return;
                if (!noGlow) {
                    auto* glow = new NewParticle("HoldGlow", true, follow,
                                                 pose(math::Vec3(bent.x, bent.y, 0.0f), math::Vec3(5.0f)), Transform{});
                    colorOf(*glow, false);
                    addGlow(glow);
                }
            }
        } else if (type == 4) {
            // This type makes no ButtonFlash; a tap leaves only the hit flash request at the end.
            if (note.m_HoldLength != 0) {
                if (!hit) return;
                if (!noGlow) {
                    auto* glow = new NewParticle("HoldGlow", true, follow,
                                                 pose(math::Vec3(0.0f), math::Vec3(10.0f, 5.0f, 5.0f)), Transform{});
                    colorOf(*glow, false);
                    addGlow(glow);
                }
            }
        } else {
            const float z3 = note.m_PlayerBlock[2], z4 = note.m_PlayerBlock[3];
            const bool first = type == 5 || type == 7;
            const float H = first ? z4 : z3;
            // The two kinds start at opposite ends and drift toward each other. With z3 = 1 and z4
            // = 3, types 5 and 7 start at -3 and move by +10 a second; the others start at -1 and
            // move by -10.
            const float I = first ? z4 - z3 : z3 - z4;
            if (note.m_HoldLength == 0 || !hit || noGlow) {
                // Drifts sideways along the line at 5 x I per second.
                auto* flash = new NewParticle("ButtonFlash", false, follow, pose(math::Vec3(-H, 0.0f, 0.0f), math::Vec3(5.0f)),
                                              pose(math::Vec3(5.0f * I, 0.0f, 0.0f), math::Vec3(1.0f)));
                colorOf(*flash, true);
                flash->m_PassMask = mask;
                AddParticle(flash);
                if (!hit) return;
            } else {
                auto* glow = new NewParticle("HoldGlow", true, follow, pose(math::Vec3(-H, 0.0f, 0.0f), math::Vec3(5.0f)),
                                             Transform{});
                colorOf(*glow, false);
                addGlow(glow);
            }
        }
    }
    // Outside the editing test, so a hit asks for its flash even when no particles were made.
    if (hit) m_HitFlashRequests.enqueue(HitFlashRequest{player, note});
}

float Game::JudgementPopupHeight(float beat) const {
    float c = 1.0f;
    // A flat track or a missing one keeps the value 1 instead of the camera pitch.
    if (!m_FlatTrackEnabled && m_Track) c = m_Track->m_CameraPitch.ValueAtPosition(Position(beat));
    return MapSignedToBand(c) - 0.059f;
}

void Game::ShowJudgementPopup(RenderText& text, float y, float driftY, int player) {
    // Unlike AddButtonFlash, -1 is clamped here to player 0 and does not mean everyone.
    const uint8_t mask = static_cast<uint8_t>(1u << std::clamp(player, 0, 7));
    AddParticle(new Fader(&text, 0.0f, y, 0.0f, 0.0f, 0.5f, 0.0f, driftY, 1.0f, mask));
}

// Judges at most one note per press. Refused presses leave early; the others get a centre time and
// a candidate range, and the first open note of the column that fits is taken. Only when none fits
// are the empty-press sound and the notes of other columns considered.
void Game::HitUpdate(int player, Car& car, int column, int64_t pressTime, int64_t prevPollTime,
                     const PressModifiers& modifiers, bool fromMouse) {
    Song* song = t_CurrentSong;
    const JudgementWindows& w = g_JudgementWindows;
    const bool generous = m_AccessibleTimingMode;
    // Holding the button through a flagged row is not a mistimed press: it brings no penalty and
    // no empty-press sound.
    const bool heldInSteering = IsButtonHeld(column) && RowFlagActiveNear(player, pressTime);
    const bool penalties = !heldInSteering && !generous;

    const bool paused = m_Paused.load(std::memory_order_relaxed);
    // The player range is tested here because the index is used below to pick a command list.
    if (car.GetBoostFlag() || paused || !IsValidButton(column) || m_SongFinished.load(std::memory_order_relaxed) ||
        RelaxedLoad(car.m_Wrecked) || !song || player < 0 || player > 1) {
        if (paused && column != -1 && Editing() == 1 && m_SongEditor) {
            // The Shift pairs are tested before Shift alone, which would otherwise catch them.
            SongEditor& editor = *m_SongEditor;
            // Ctrl alone belongs to the editor's shortcuts (Ctrl+S saves, Ctrl+A
            // selects): a lane key under it places nothing.
            if (modifiers.shift && modifiers.alt)
                editor.EditNote(column, false, false);
            else if (modifiers.shift && modifiers.ctrl)
                editor.EditNote(column, false, true);
            else if (modifiers.shift)
                editor.EditHoldDuration(column);
            else if (!modifiers.ctrl)
                editor.EditNote(column, modifiers.alt, false);
        }
        return;
    }

    // The press lies somewhere between the poll before and the poll that saw it.
    const int64_t poll = pressTime - prevPollTime;
    // The polling gap is held to 0..882 samples (20 ms), so a stalled poll cannot move the press
    // far back.
    int64_t m = std::min<int64_t>(44100 / 50, std::max<int64_t>(0, poll));
    // Half the gap is taken off as the best estimate: a press at 10000 after a poll at 9265 is
    // centred on 9633.
    const int64_t center = pressTime - m / 2;
    float o = std::min(0.005f, static_cast<float>(m) / 44100.0f);
    if (fromMouse) {
        // A mouse press gets 15 ms more tolerance. The centre is already set, so this widens the
        // windows without shifting the press.
        o += 0.015f;
        m = static_cast<int64_t>(o * 44100.0f);
    }
    if (poll > 0) m_InputPollIntervals.push_back(poll);

    const float offset = static_cast<float>(InputOffsetWithBufferMs()) / 1000.0f;
    // A deliberately wide net: the full bad window, the polling gap and the input offset in either
    // direction. The exact test is made for each note below.
    int64_t width = static_cast<int64_t>(44100.0f * w.bad + static_cast<float>(m) + std::fabs(offset * 44100.0f));
    // Two more seconds leave room for the late extension of the accessible mode.
    if (generous) width += 88200;
    int first = 0, last = -1, nearest = -1;
    // With last at -1 both candidate loops are skipped.
    if (!song->FindCommandsAround(center, width, first, last, nearest, player)) last = -1;
    const auto& commands = song->m_PlayerCommands[player];

    // A column whose hold was let go takes it up again.
    bool regrab = false;
    for (ColumnSlot& slot : car.m_ColumnSlots)
        if (slot.active && slot.note.m_ButtonType == column && slot.releaseTime != 0) {
            slot.releaseTime = 0;
            regrab = true;
        }

    // Half widths, each widened by half the tolerance: a bad window of 0.2 with o = 0.005 gives B
    // = 0.1025.
    const float B = (o + w.bad) / 2.0f, G = (o + w.good) / 2.0f, R = (o + w.great) / 2.0f, S = (o + w.sync) / 2.0f;
    const float L = w.lateExtension;
    SongNote* judgedNote = nullptr;
    int judgement = Judgement_None;
    bool early = false;
    // The candidates come in time order: the earliest first.
    for (int i = first; i <= last && !judgedNote; ++i) {
        SongCommand& command = *commands[static_cast<size_t>(i)];
        // Note times are scaled by the playback speed to be comparable with the press time.
        const int64_t noteTime = ScaleSamplesByPlaybackSpeed(command.m_Time);
        for (SongNote& note : command.m_Notes) {
            if (note.m_ButtonType != column || note.m_Hit || note.m_Missed) continue;
            if (!car.CanPlayNotes(noteTime, -1)) continue;
            // Negative is early, positive is late: a centre 1323 samples after the note gives 0.03
            // before the offset.
            const float U = static_cast<float>(center - noteTime) / 44100.0f + offset;
            // Only the late side is extended. With B = 0.1 and L = 0.5, a press from 0.1 early to
            // 0.6 late is accepted.
            if (!(-B < U && U < B + L)) continue;
            car.m_OffsetSum += U;
            car.m_Offsets.push_back(U);
            bool inGood = -G < U && U < G + L;
            int j = Judgement_Bad;
            // Tightest first, since a press inside the sync window also lies inside the wider
            // ones. These two tiers ignore the late extension.
            if (std::fabs(U) <= S) {
                j = Judgement_Sync;
                ++car.m_Judgements.m_Sync;
            } else if (std::fabs(U) <= R) {
                j = Judgement_Great;
                ++car.m_Judgements.m_Great;
            } else if (inGood) {
                j = U < 0.0f ? Judgement_GoodEarly : Judgement_GoodLate;
                ++car.m_Judgements.m_Good;
            }
            if (g_Handicap.load(std::memory_order_relaxed)) {
                j = RollJudgement(g_AutoPlayAccuracy.load(std::memory_order_relaxed));
                // Clearing inGood sends a rolled Bad down the same path as a press outside the
                // good window.
                if (j == Judgement_Bad) inGood = false;
            }
            bool hit = inGood;
            if (!inGood) {
                // Let go, or not punished now: the next note may be the one meant.
                if (regrab || !penalties) continue;
                // If MissNote returns false the press counts as a synchronized hit, and the streak
                // is left alone.
                if (car.MissNote(pressTime, note, false)) {
                    race::PlaySound("player_miss_03", -1, 1.0f, 1.0f, 0.0f);
                    ++car.m_Judgements.m_Bad;
                    car.m_StreakHits = 0;
                    j = Judgement_Bad;
                } else {
                    j = Judgement_Sync;
                    hit = true;
                }
            }
            early = U < 0.0f;
            note.m_Judgement = j;
            note.m_NoteTime = noteTime;
            // The note is changed inside the song's own command, so a later press of the column
            // passes over it.
            note.m_Hit = true;
            if (note.m_Instrument && note.m_Instrument->m_KeySound && !generous) {
                g_NoteQueue.enqueue(note);
                // The note is remembered for empty presses, with its own voice number. Columns
                // share a slot by their last digit: 2 and 12 both use slot 2.
                SongNote& memory = m_HitSoundTable[column % 10];
                memory = note;
                memory.m_Voice = kEmptyPressVoice;
            }
            if (note.m_HoldLength != 0) {
                // Set before Hold is given the note, so that the slot can see where the press came
                // from.
                note.m_FromMouse = fromMouse;
                car.m_ColumnSlots[column].Hold(note);
            }
            if (hit) car.HitNote(note, j, pressTime, &command);
            judgedNote = &note;
            judgement = j;
            break;
        }
    }

    SongNote* wrongNote = nullptr;
    // A mouse press that meets no note ends without effects, sounds or penalties.
    if (judgedNote || !fromMouse) {
        car.SpawnHitEffects(column, pressTime, judgedNote && judgedNote->m_HoldLength != 0, false, judgedNote != nullptr);
        if (!judgedNote && !regrab) {
            const SongNote& memory = m_HitSoundTable[column % 10];
            // The slot has no instrument until a note with a key sound has been hit.
            if (memory.m_Instrument && car.CanPlayNotes(pressTime, -1) && !heldInSteering) {
                g_NoteQueue.enqueue(memory);
                car.m_EmptyPressColumn = column;
            }
            if (penalties) {
                for (int i = first; i <= last && !wrongNote; ++i) {
                    SongCommand& command = *commands[static_cast<size_t>(i)];
                    const int64_t noteTime = ScaleSamplesByPlaybackSpeed(command.m_Time);
                    for (SongNote& note : command.m_Notes) {
                        const int type = note.m_ButtonType;
                        // Only other columns of the same group of ten count: a press of 2 can
                        // spoil 0 or 3, but not 12.
                        if (type == -1 || type == 9 || type == column || type / 10 != column / 10) continue;
                        if (note.m_Hit || !car.CanPlayNotes(noteTime, -1)) continue;
                        const float U = static_cast<float>(center - noteTime) / 44100.0f + offset;
                        // Narrower than the search for the right note: half the good window on
                        // both sides, without tolerance or late extension.
                        if (std::fabs(U) > w.good / 2.0f) continue;
                        // The spoiled note is spent, so pressing its proper column afterwards no
                        // longer hits it.
                        note.m_Hit = true;
                        note.m_Judgement = Judgement_Bad;
                        if (car.MissNote(pressTime, note, false)) {
                            race::PlaySound("player_miss_03", -1, 1.0f, 1.0f, 0.0f);
                            ++car.m_Judgements.m_Bad;
                            car.m_StreakHits = 0;
                        }
                        wrongNote = &note;
                        break;
                    }
                }
            }
        }
    }

    if (!judgedNote && !wrongNote) return;
    const float h = JudgementPopupHeight(static_cast<float>(song->SamplesToPosition(pressTime)));
    // At most one of the two pointers is set, because the wrong-column search runs only without a
    // judged note. The flash is for the judged one alone.
    if (judgedNote) AddButtonFlash(player, *judgedNote, car, judgedNote->m_NoteTime, true, false, false);
    if (wrongNote) judgement = Judgement_Bad;
    const bool sounds = m_PlayJudgementSounds;
    switch (judgement) {
        case Judgement_Sync: ShowJudgementPopup(m_SyncText, h, 0.0f, player); break;
        case Judgement_Great:
            if (sounds) race::PlaySound(early ? "Judgement_Great_Early" : "Judgement_Great_Late", -1, 1.0f, 1.0f, 0.0f);
            ShowJudgementPopup(m_GreatText, h, 0.0f, player);
            break;
        case Judgement_GoodEarly:
            if (sounds) race::PlaySound("Judgement_Good_Early", -1, 1.0f, 1.0f, 0.0f);
            ShowJudgementPopup(m_GoodEarlyText, h, 0.0f, player);
            break;
        case Judgement_GoodLate:
            if (sounds) race::PlaySound("Judgement_Good_Late", -1, 1.0f, 1.0f, 0.0f);
            ShowJudgementPopup(m_GoodLateText, h, 0.0f, player);
            break;
        // Only this popup drifts. Its sound is not chosen here, because the miss branches above
        // have already played one.
        case Judgement_Bad: ShowJudgementPopup(m_BadText, h, 0.15f, player); break;
        default: break;
    }
}

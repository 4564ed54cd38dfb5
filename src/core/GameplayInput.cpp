// The main loop's input steps: window keys, pad, keyboard and mouse input of the
// rigs, practice buttons, live recording, the editors' events and audio scrubbing.
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <mutex>

#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MainLoop.h"
#include "core/MessageChannel.h"
#include "editors/Editor.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "platform/MousePosition.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "render/RenderThread.h"
#include "song/Song.h"
#include "ui/MenuBar.h"
#include "ui/Narrator.h"
#include "ui/UIBase.h"

// Turns a loop iteration's pad, keyboard and mouse input into lane hits, boosts, practice seeks,
// recorded notes and editor actions. RunGameplayInputSteps fixes the order: pads, pause input,
// editor mouse state, keys, mouse, editors, scrubbing. Pad and key records carry their own song
// time and are judged by it, while mouse events use the iteration's time. Pause and restart are
// requested through atomic flags: the pause flag is taken right after the keys, the restart flag
// is left for the main loop. HandleWindowKeys handles window and debug keys separately.
std::atomic<bool> g_PauseToggleRequested{false};

namespace {

using sf::Keyboard;

// An exact match: a modifier that is held but not bound blocks the key. A modifier key does not
// count as its own modifier, so a binding to left Shift without the shift flag matches when left
// Shift goes down.
bool KeyEventMatches(const KeyBinding& binding, int key, const PressModifiers& held) {
    if (binding.key < 0 || binding.key != key) return false;
    const bool shift = held.shift && key != Keyboard::LShift && key != Keyboard::RShift;
    const bool ctrl = held.ctrl && key != Keyboard::LControl && key != Keyboard::RControl;
    const bool alt = held.alt && key != Keyboard::LAlt && key != Keyboard::RAlt;
    return binding.shift == shift && binding.ctrl == ctrl && binding.alt == alt;
}

// The rig's own keys (lanes, boost, hyper) are held together in play: a modifier
// held for another lane must not block them. A modifier the binding asks for
// must be held; others do not matter.
bool RigKeyMatches(const KeyBinding& binding, int key, const PressModifiers& held) {
    // A negative key means unbound. A lane on plain A still matches with Shift held, while a lane
    // on Shift+A does not match A alone.
    if (binding.key < 0 || binding.key != key) return false;
    const bool shift = held.shift && key != Keyboard::LShift && key != Keyboard::RShift;
    const bool ctrl = held.ctrl && key != Keyboard::LControl && key != Keyboard::RControl;
    const bool alt = held.alt && key != Keyboard::LAlt && key != Keyboard::RAlt;
    return (!binding.shift || shift) && (!binding.ctrl || ctrl) && (!binding.alt || alt);
}

bool RigKeyPairMatches(const Game& game, int primary, int alternate, int key, const PressModifiers& held) {
    return RigKeyMatches(game.m_KeyBindings[primary], key, held) ||
           RigKeyMatches(game.m_KeyBindings[alternate], key, held);
}

// An unset slot is skipped, so a control with a single binding still works. Callers may pass the
// same slot twice when there is no alternate.
bool PadPairMatches(const Game& game, int primary, int alternate, const ControllerEvent& event) {
    for (int slot : {primary, alternate}) {
        const int bound = game.m_ControllerBindings[slot];
        if (bound != kControllerButtonNotSet && game.m_Controller.ButtonMatches(event.pad, event.button, bound))
            return true;
    }
    return false;
}

// Boost, dedicated hyper and the item hyper of one press, as pads and keys share them.
void RigActionsOnPress(Game& game, int player, Car& rig, int64_t t, bool boost, bool dedicatedHyper, bool itemHyper) {
    // Hold effects end and the player's upcoming notes are rearmed only if the rig accepts the
    // boost.
    if (boost && rig.OnBoostButton(t)) {
        rig.EndHoldEffects();
        game.RearmUpcomingNotes(player);
    }
    if (dedicatedHyper) {
        // A boost being held is released at the same song time before the hyper is tried, and
        // stays released even if the hyper is refused. The item hyper below follows the same
        // order.
        rig.OnBoostRelease(t, false);
        if (rig.ActivateHyper(t)) rig.EndHoldEffects();
    }
    if (itemHyper) {
        rig.OnBoostRelease(t, false);
        if (rig.TriggerDedicatedHyper(t)) rig.EndHoldEffects();
    }
}

void MaybeSkipIntro(Game& game) {
    // The jump lands 88200 samples before the first note, two seconds at 44100, which leaves time
    // to get ready.
    if (game.CanSkipIntro(3.5f)) game.SkipToSongTime(game.m_FirstNoteSample - 88200, false);
}

// Keys and pads take over from the pointer; where it stood is read once, at the
// end of the input steps.
void ForgetPointerForKeys(Game& game, MainLoopState& state) {
    // Only when the pointer was in use: the input thread keeps the place meanwhile.
    if (!game.m_CursorShown) return;
    // Hiding the cursor and clearing m_CursorShown go together: the flag makes later presses
    // return early, until mouse movement shows the cursor again.
    if (game.m_Window) game.m_Window->setMouseCursorVisible(false);
    game.m_CursorShown = false;
    state.rememberPointer = true;
}

void RememberPointer(Game& game, MainLoopState& state) {
    // The flag limits the position query to once per iteration, however many keys or buttons were
    // pressed. If the query fails, the old position stays.
    if (!state.rememberPointer) return;
    state.rememberPointer = false;
    int x = 0, y = 0;
    if (platform::CurrentMousePosition().GetPosition(x, y)) {
        game.m_LastMouseX.store(x, std::memory_order_relaxed);
        game.m_LastMouseY.store(y, std::memory_order_relaxed);
    }
}

// Modifiers are ignored on purpose for releases: a lane pressed as Shift+A must still be let go
// when Shift came up before A.
bool IsRhythmKey(const Game& game, int input, int key) {
    return game.m_KeyBindings[KeySlot::Button0 + input].key == key ||
           game.m_KeyBindings[KeySlot::ButtonAlternate0 + input].key == key;
}

// Pad practice buttons: right stick up/down, right shoulder, right trigger.
constexpr int kPracticeRightStickUp = 18, kPracticeRightStickDown = 19, kPracticeRightShoulder = 5,
              kPracticeRightTrigger = 7;
// These are raw button numbers, compared directly with the event and not with the player's
// bindings.
constexpr int kPracticeLeftShoulder = 4, kPracticeLeftTrigger = 6;

// Runs three consumers over the same pad input: racing, practice controls while paused, and live
// recording in the song editor. The recording part also reads the keyboard records.
void HandleControllerInput(Game& game, MainLoopState& state) {
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (!event.released && PadPairMatches(game, ControllerSlot::NarrateHelp, ControllerSlot::NarrateHelp, event))
            game.NarratePaceCarGap(event.pad);
    const PressModifiers& held = state.modifiers;
    if (!game.m_CurrentEditor.load() && !game.m_Paused.load()) {
        for (const TimedControllerEvent& record : state.controllerRecords) {
            const ControllerEvent& event = record.event;
            // Pads steer the first rig unless two players race and the event comes from the second
            // player's device.
            const int player = game.m_NumPlayers == 2 && event.pad == game.m_SecondPlayerDeviceIndex ? 1 : 0;
            Car& rig = game.m_PlayerRigs[player];
            // One press gives one lane here; if a button is bound to several, the highest lane
            // wins.
            int lane = -1;
            for (int i = 0; i < 9; ++i)
                if (PadPairMatches(game, ControllerSlot::Button0 + i, ControllerSlot::ButtonAlternate0 + i, event)) lane = i;
            const bool boost = PadPairMatches(game, ControllerSlot::Boost0, ControllerSlot::Boost1, event);
            if (!event.released) {
                // Skipping the intro is tried on any boost press, even in race mode 1, where boost
                // itself does nothing.
                if (boost) MaybeSkipIntro(game);
                if (game.m_RaceMode != 1)
                    RigActionsOnPress(game, player, rig, record.songTime, boost,
                                      PadPairMatches(game, ControllerSlot::DedicatedHyper0, ControllerSlot::DedicatedHyper1, event),
                                      PadPairMatches(game, ControllerSlot::ItemHyper0, ControllerSlot::ItemHyper1, event));
                // Boost and hyper have been handled by now, so a button without a lane has nothing
                // left to do.
                if (lane < 0) continue;
                game.m_LastInputDevice.store(1, std::memory_order_relaxed);
                ForgetPointerForKeys(game, state);
                // Lanes 5 and up on a pad take direction control back from the mouse.
                if (lane >= 5) game.m_MouseDirectionUsed = false;
                // The record's own times are passed, not the iteration's, so a slow frame does not
                // shift the judgement of the hit.
                game.HitUpdate(player, rig, lane, record.songTime, record.previousSongTime, held, false);
                rig.SetButtonHeld(lane, true);
            } else {
                if (lane >= 0) {
                    // The release is stamped with the moment the button came up, and then the lane
                    // is marked as not held.
                    rig.SetInputStamp(lane, record.songTime);
                    rig.SetButtonHeld(lane, false);
                }
                // With tap to boost, letting go of the button means nothing; otherwise it ends the
                // boost.
                if (game.m_RaceMode != 1 && !game.m_TapToBoostEnabled && boost) rig.OnBoostRelease(record.songTime, false);
            }
        }
    }
    if (game.m_Paused.load() && game.m_PracticeMode) {
        for (const TimedControllerEvent& record : state.controllerRecords) {
            // Practice buttons act on the press. Without this test, each one would act again on
            // release and toggle the restart point straight back.
            if (record.event.released) continue;
            switch (record.event.button) {
                // The stick and right-hand buttons reuse the seek keys of the keyboard, so both
                // devices share PracticeSeek.
                case kPracticeRightStickUp: game.PracticeSeek(Keyboard::PageUp); break;
                case kPracticeRightStickDown: game.PracticeSeek(Keyboard::PageDown); break;
                case kPracticeRightShoulder: game.PracticeSeek(Keyboard::Home); break;
                case kPracticeRightTrigger: game.PracticeSeek(Keyboard::End); break;
                case kPracticeLeftShoulder: game.ToggleRestartPoint(); break;
                case kPracticeLeftTrigger: g_RestartSongRequested = true; break;
                default: break;
            }
        }
    }
    // Live recording in the song editor.
    if (game.Editing() == 1 && !game.m_Paused.load() && !game.m_ScrubPlaying.load() && game.m_SongEditor) {
        // Presses and releases are both passed on with their song time. Unlike in a race, every
        // lane bound to the button or key gets its note.
        SongEditor& editor = *game.m_SongEditor;
        for (const TimedControllerEvent& record : state.controllerRecords)
            for (int i = 0; i < 9; ++i)
                if (PadPairMatches(game, ControllerSlot::Button0 + i, ControllerSlot::ButtonAlternate0 + i, record.event))
                    editor.AddNote(i, !record.event.released, record.songTime);
        for (const TimedKeyEvent& record : state.keyboardRecords) {
            const sf::Event& event = record.event;
            if (event.type != sf::Event::KeyPressed && event.type != sf::Event::KeyReleased) continue;
            const int key = static_cast<int>(event.key.code);
            // Modifiers come from the record, so a key counts with those held when it moved.
            const PressModifiers own = ModifiersOf(record.modifiers);
            for (int i = 0; i < 9; ++i)
                if (RigKeyPairMatches(game, KeySlot::Button0 + i, KeySlot::ButtonAlternate0 + i, key, own))
                    editor.AddNote(i, event.type == sf::Event::KeyPressed, record.songTime);
            if (event.type == sf::Event::KeyPressed && key == Keyboard::X) editor.ToggleSliceAtPlayback(record.songTime);
        }
    }
}

// Keeps track of which of the three mouse buttons are down and where each press began. The press
// position is left alone on release, so an editor can still measure a drag from its start.
void UpdateEditorMouseState(Game& game) {
    for (const sf::Event& event : game.m_FrameEvents) {
        if (event.type != sf::Event::MouseButtonPressed && event.type != sf::Event::MouseButtonReleased) continue;
        const int b = event.mouseButton.button == sf::Mouse::Left    ? 0
                      : event.mouseButton.button == sf::Mouse::Right ? 1
                      : event.mouseButton.button == sf::Mouse::Middle ? 2
                                                                      : -1;
        // Other buttons must be dropped here, as -1 would index outside the held array.
        if (b < 0) continue;
        g_EditorMouseHeld[b] = event.type == sf::Event::MouseButtonPressed;
        if (g_EditorMouseHeld[b]) {
            g_EditorMousePressX[b] = static_cast<float>(event.mouseButton.x);
            g_EditorMousePressY[b] = static_cast<float>(event.mouseButton.y);
        }
    }
}

// The key table of a press in a race or an editor.
void KeyTable(Game& game, int key, const PressModifiers& held) {
    // The three states are read once before the switch, so a case that opens an editor does not
    // change the conditions halfway through.
    const bool paused = game.m_Paused.load();
    const bool editingOrCustom = game.IsEditingOrCustomTrack();
    const bool customTrack = game.IsCurrentSongEditable();
    switch (key) {
        case Keyboard::F1:
            // The F1 switches work on user tracks and in practice mode only.
            if (!customTrack && !game.m_PracticeMode) break;
            if (held.ctrl) {
                g_Handicap = !g_Handicap.load();
                GetScreenChannel() << (g_Handicap.load() ? "handicap ON" : "handicap off");
            } else if (held.alt) {
            } else if (held.shift) {
                g_AutoPlayDeterministic = !g_AutoPlayDeterministic.load();
                GetScreenChannel() << (g_AutoPlayDeterministic.load() ? "autoplay DETERMINISTIC" : "autoplay RANDOM");
            } else if (!editingOrCustom) {
                g_AutoPlay = !g_AutoPlay.load();
                // Touching autoplay takes away the score for this race, even when it is being
                // switched off.
                game.m_ScoreEligible = false;
                Narrator::Get().Narrate(g_AutoPlay.load() ? "autoplay on" : "autoplay off", false, true, false);
            }
            break;
        case Keyboard::F3:
            GetDebugChannel() << "PAUSE: f3 pressed\n";
            if (editingOrCustom) break;
            // After the finish there is nothing left to pause, so F3 is ignored unless the game is
            // already paused.
            if (!paused && game.m_SongFinished.load()) {
                GetDebugChannel() << "PAUSE: at end of song\n";
                break;
            }
            GetDebugChannel() << "PAUSE: set pauseunpause true\n";
            // The toggle is left to RunGameplayInputSteps, which checks CanRestart first. The menu
            // selection is put back to the first entry for the next time it shows.
            g_PauseToggleRequested = true;
            game.m_PauseMenu.SetSelected(0, false);
            break;
        case Keyboard::F4:
        case Keyboard::F6:
        case Keyboard::F7:
            // An editor opens from a user track that is not already being edited or paused there.
            if (customTrack && !editingOrCustom) {
                Editor* editor = key == Keyboard::F4   ? static_cast<Editor*>(game.m_SongEditor.get())
                                 : key == Keyboard::F6 ? static_cast<Editor*>(game.m_TrackEditor.get())
                                                       : static_cast<Editor*>(game.m_WorldEditor.get());
                // Autoplay drives the rig while an editor is open; CheckRestartSong turns it off
                // again when it closes the editor.
                g_AutoPlay = true;
                game.SetCurrentEditor(editor);
                // The race state gathered so far belongs to play, so it is dropped on entering an
                // editor.
                game.m_PlayerRigs[0].ResetRace();
            }
            // The editor menu bar's menus close here once the bar exists.
            break;
        case Keyboard::F5:
            // Sets the flag that Game::CheckRestartSong consumes, so the restart does not happen
            // in the middle of the input steps.
            if (!editingOrCustom) g_RestartSongRequested = true;
            break;
        case Keyboard::R:
            if (paused && game.m_PracticeMode) game.ToggleRestartPoint();
            break;
        case Keyboard::PageUp:
        case Keyboard::PageDown:
        case Keyboard::End:
        case Keyboard::Home:
            // The key itself tells PracticeSeek where to go, and seeking works only while practice
            // is paused.
            if (paused && game.m_PracticeMode) game.PracticeSeek(key);
            break;
        default: break;
    }
}

// Each press moves a timing value by one millisecond and shows the result: from 10, the up key
// shows 11. The exact match lets the same key serve two settings with different modifiers.
void TimingKeys(Game& game, int key, const PressModifiers& held) {
    auto show = [](const char* label, int value) { GetScreenChannel() << label << value << "\n"; };
    if (KeyEventMatches(game.m_ButtonTimingUpMapping, key, held)) show("Button Timing: ", ++game.m_ButtonTimingAdjustmentMS);
    if (KeyEventMatches(game.m_ButtonTimingDownMapping, key, held))
        show("Button Timing: ", --game.m_ButtonTimingAdjustmentMS);
    if (KeyEventMatches(game.m_DrawTimingUpMapping, key, held)) show("Video Timing: ", ++game.m_DrawTimingAdjustmentMS);
    if (KeyEventMatches(game.m_DrawTimingDownMapping, key, held)) show("Video Timing: ", --game.m_DrawTimingAdjustmentMS);
}

// Applies key records to the first rig or to the editor, in the order they were recorded. Releases
// come first in the loop body and also run while an editor is open, so a lane cannot stay held
// after switching.
void KeyboardInput(Game& game, MainLoopState& state) {
    Car& rig = game.m_PlayerRigs[0];
    const bool editor = game.m_CurrentEditor.load() != nullptr;
    for (const TimedKeyEvent& record : state.keyboardRecords) {
        const sf::Event& event = record.event;
        const int key = static_cast<int>(event.key.code);
        const int64_t at = record.songTime;
        // The modifiers held when this key moved, however late the loop takes it.
        const PressModifiers held = ModifiersOf(record.modifiers);
        if (event.type == sf::Event::KeyReleased) {
            // The loop runs over all lanes because one key may be bound to more than one.
            for (int i = 0; i < 9; ++i)
                if (IsRhythmKey(game, i, key)) rig.SetButtonHeld(i, false);
            for (int i = 0; i < 9; ++i)
                if (IsRhythmKey(game, i, key)) rig.SetInputStamp(i, at);
            if (RigKeyPairMatches(game, KeySlot::Boost0, KeySlot::Boost1, key, held)) {
                // Holding boost through the start and letting go skips the intro.
                MaybeSkipIntro(game);
                // The same rule as on a pad: with tap to boost, a release does not end the boost.
                if (game.m_RaceMode != 1 && !game.m_TapToBoostEnabled) rig.OnBoostRelease(at, false);
            }
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        const KeyBinding& help = game.m_KeyBindings[KeySlot::NarrateHelp];
        if (help.key >= 0 && help.key == key && help.shift == held.shift && help.ctrl == held.ctrl && help.alt == held.alt)
            game.NarratePaceCarGap(-1);
        // Function and practice keys run before the lane lookup, and the press goes on to the
        // lanes even if the table used it.
        KeyTable(game, key, held);
        int lane = -1;
        if (!editor) {
            for (int i = 0; i < 9; ++i)
                if (RigKeyPairMatches(game, KeySlot::Button0 + i, KeySlot::ButtonAlternate0 + i, key, held)) {
                    // The lane is marked held before HitUpdate judges it below. Every matching
                    // lane becomes held, but only the last one is judged.
                    rig.SetButtonHeld(i, true);
                    lane = i;
                }
        } else {
            // Editors have ten keys of their own. Bindings that ask for a modifier are passed
            // over, and modifiers held at the press are not checked here but go on to HitUpdate.
            for (int i = 0; i < 10; ++i) {
                const KeyBinding& b = game.m_KeyBindings[KeySlot::Editor0 + i];
                if (b.key == key && !b.shift && !b.ctrl && !b.alt) lane = i;
            }
        }
        if (!editor && !game.m_Paused.load() && game.m_RaceMode != 1)
            RigActionsOnPress(game, 0, rig, at, RigKeyPairMatches(game, KeySlot::Boost0, KeySlot::Boost1, key, held),
                              RigKeyPairMatches(game, KeySlot::DedicatedHyper0, KeySlot::DedicatedHyper1, key, held),
                              RigKeyPairMatches(game, KeySlot::ItemHyper0, KeySlot::ItemHyper1, key, held));
        if (!editor) TimingKeys(game, key, held);
        game.m_LastInputDevice.store(0, std::memory_order_relaxed);
        ForgetPointerForKeys(game, state);
        // The upper bound matters because the editor keys also yield lane 9, which has nothing to
        // do with direction.
        if (lane >= 5 && lane <= 8) game.m_MouseDirectionUsed = false;
        // In an editor the keys count as hits only while it is paused; during playback they are
        // left to live recording.
        if (lane >= 0 && (!editor || game.IsPaused()))
            game.HitUpdate(0, rig, lane, at, record.previousSongTime, held, false);
    }
}

// Mouse input belongs to the first rig and is ignored in an editor, where clicks reach the editor
// as window events instead.
void MouseGameplayInput(Game& game, MainLoopState& state, int64_t t) {
    if (game.m_CurrentEditor.load()) return;
    Car& rig = game.m_PlayerRigs[0];
    for (const MouseInputEvent& event : game.m_MouseEvents) {
        // A button of -1 marks an event that comes from movement and not from a click, and
        // HitUpdate is told which one it was.
        const bool fromDirection = event.mouseButton == -1;
        for (int i = 0; i < 9; ++i) {
            if (!MouseBindingMatches(game.m_MouseBindings[MouseSlot::Button0 + i], event)) continue;
            if (event.pressed)
                game.HitUpdate(0, rig, i, t, state.previousIterationSongTime, state.modifiers, fromDirection);
            else
                rig.SetInputStamp(i, t);
            // Runs for presses and releases alike, after the hit has been judged or the release
            // stamped.
            rig.SetButtonHeld(i, event.pressed);
        }
        if (MouseBindingMatches(game.m_MouseBindings[MouseSlot::Boost], event)) {
            // A press goes through the same function as pads and keys, so the boost rules stay in
            // one place.
            if (event.pressed)
                RigActionsOnPress(game, 0, rig, t, true, false, false);
            else if (!game.m_TapToBoostEnabled)
                rig.OnBoostRelease(t, false);
        }
        if (event.pressed && MouseBindingMatches(game.m_MouseBindings[MouseSlot::DedicatedHyper], event))
            RigActionsOnPress(game, 0, rig, t, false, true, false);
    }
}

void PassEventsToEditors(Game& game, MainLoopState& state, int64_t t) {
    const bool scrubbing = game.m_ScrubPlaying.load();
    // During a scrub the song position runs on, but the editor is given the fixed start, so edits
    // land at the cursor and not at the moving sound.
    const int64_t editorTime = scrubbing ? game.m_ScrubStartSample : t;
    Editor* editor = game.m_CurrentEditor.load();
    const bool stopped = game.m_Paused.load() || scrubbing;
    if (stopped && editor) {
        // The lock covers the editor's changes to the song's commands. It is released between the
        // two editor calls and not held while the mouse position is read.
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        editor->HandleEvents(game.m_FrameEvents, state.modifiers.shift, state.modifiers.ctrl, state.modifiers.alt,
                             editorTime);
    }
    int x = 0, y = 0;
    // HandleEvents has run with the previous position, and Update below sees the new one. If the
    // position cannot be read, the last one stays.
    if (UIBase::GetMousePositionInWindow(x, y)) {
        g_EditorMouseX = static_cast<float>(x);
        g_EditorMouseY = static_cast<float>(y);
    }
    if (stopped && editor) {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        editor->Update(editorTime);
    }
    // Whatever moved the cursor this iteration, the render thread sees it whole.
    PublishEditorGlobals();
}

// Ends the short playback and puts the song back where it started, so repeated scrubs do not creep
// forward.
void StopScrub(Game& game) {
    game.m_ScrubPlaying = false;
    game.Pause(true, false, true);
    game.SeekSong(game.m_ScrubStartSample);
}

}  // namespace

// Left and right keys merge into one flag per modifier: either Shift, or both, gives shift.
PressModifiers ModifiersOf(uint8_t bits) {
    return {(bits & (kModLShift | kModRShift)) != 0, (bits & (kModLControl | kModRControl)) != 0,
            (bits & (kModLAlt | kModRAlt)) != 0};
}

// Handles keys that belong to the window and to diagnostics, apart from the race and editor
// tables. The press takes effect whether or not a song is playing.
void HandleWindowKeys(Game& game, MainLoopState& state) {
    for (const TimedKeyEvent& record : state.keyboardRecords) {
        const sf::Event& event = record.event;
        if (event.type != sf::Event::KeyPressed) continue;
        // The left modifiers as the key went down, not as they are when the loop gets here.
        const bool leftCtrl = (record.modifiers & kModLControl) != 0;
        // Only the left-hand modifiers are looked at here; the right-hand ones do not trigger the
        // combinations below.
        const bool leftShift = (record.modifiers & kModLShift) != 0;
        const bool leftAlt = (record.modifiers & kModLAlt) != 0;
        switch (event.key.code) {
            case Keyboard::F4:
                if (event.key.alt) game.RequestQuit(false);
                break;
            case Keyboard::F9:
                // A maximized window keeps its size. Otherwise F9 sets 1600 by 1000, or 1920 by
                // 1080 with Ctrl.
                if (!game.m_Maximized && game.m_Window)
                    game.m_Window->setSize(event.key.control ? sf::Vector2u(1920, 1080) : sf::Vector2u(1600, 1000));
                break;
            case Keyboard::F10:
                // All three left modifiers are needed, and the warning is spoken, logged and shown
                // before the marker is set. With left Ctrl but not all three, F10 does nothing.
                if (leftCtrl && leftAlt && leftShift) {
                    const char* warning = "ctrl alt shift F10 pressed - the game will crash while playing the next track.";
                    Narrator::Get().Interrupt();
                    Narrator::Get().Narrate(std::string(warning) + "\n", false, true, false);
                    Logger::Get() << warning << "\n";
                    GetScreenChannel() << (std::string(warning) + " ");
                    game.m_RequestedCrashMarker = 57005;
                } else if (!leftCtrl && !game.m_Maximized && game.m_Window) {
                    game.m_Window->setSize(sf::Vector2u(1920, 1080));
                }
                break;
            case Keyboard::F11:
                g_ShowFps = !g_ShowFps.load();
                if (leftShift) {
                    // Shift+F11 switches the input thread's sleep between 0 and 1 ms, in addition
                    // to toggling the frame rate display.
                    const int wait = game.m_InputThreadSleepMs.load() >= 1 ? 0 : game.m_InputThreadSleepMs.load() + 1;
                    game.m_InputThreadSleepMs = wait;
                    GetScreenChannel() << " ===poll Wait===" << wait;
                }
                if (leftCtrl) {
                    // Ctrl+F11 steps the priority through 0, 1, 2 and back to 0.
                    const int priority = game.m_InputThreadPriority.load() >= 2 ? 0 : game.m_InputThreadPriority.load() + 1;
                    game.m_InputThreadPriority = priority;
                    GetScreenChannel() << " ###poll priority###" << priority;
                }
                break;
            default: break;
        }
    }
}

void RunGameplayInputSteps(Game& game, MainLoopState& state, int64_t t) {
    SetMainLoopStep("handle input - controller events");
    HandleControllerInput(game, state);

    SetMainLoopStep("update pause");
    // HandlePauseInput works on a copy, and only true is written back. Writing false could erase a
    // request made in the meantime.
    bool restart = g_RestartSongRequested.load();
    game.HandlePauseInput(state.modifiers.shift, state.modifiers.ctrl, state.modifiers.alt, restart);
    if (restart) g_RestartSongRequested = true;

    SetMainLoopStep("update editor ui");
    // The menu bar takes its input before the editors see this iteration's events.
    if (game.m_EditorMenuBar && game.IsEditingOrCustomTrack()) game.m_EditorMenuBar->HandleInput();
    MaybeAutosave(game);

    SetMainLoopStep("update mouse state for editors");
    UpdateEditorMouseState(game);

    SetMainLoopStep("keyboard input");
    // An open dialog takes the keys; pads and the mouse still reach the rigs.
    if (!GetModalFocus()) KeyboardInput(game, state);
    // Direct input buttons are read even when a dialog holds the keys.
    game.HandleDirectInputButtons(t, state.previousIterationSongTime);
    // Taken after the keyboard step, so F3 pauses in the same iteration. An even number of presses
    // within one iteration still counts as one toggle.
    if (g_PauseToggleRequested.exchange(false)) {
        GetDebugChannel() << "PAUSE: pauseUnpause is true\n";
        // Where pausing is not allowed, the player hears a sound instead of getting no answer.
        if (game.CanRestart())
            game.Pause(!game.m_Paused.load(), true, false);
        else
            game.PlayHyperEndSound();
    }

    SetMainLoopStep("respond to mouse gameplay input");
    MouseGameplayInput(game, state, t);

    SetMainLoopStep("pass events to editors");
    SetMainLoopStep("more random editor shit");
    PassEventsToEditors(game, state, t);

    SetMainLoopStep("audio scrubbing");
    // Scrubbing runs after the editors, so it starts from the cursor as they left it in this
    // iteration.
    RunAudioScrubbing(game);
    // Comes last, after every step that may have hidden the cursor through ForgetPointerForKeys.
    RememberPointer(game, state);
}

// Plays a short piece of the song from the editor cursor on request, then returns to its start. It
// must be called each iteration, because this is also where a running scrub is ended.
void RunAudioScrubbing(Game& game) {
    if (!game.m_AudioScrubbingEnabled) return;
    // A scrub lasts a little over 6300 samples, about 0.14 seconds at 44100.
    if (game.m_ScrubPlaying.load() && game.m_SongSamplePosition.load() - game.m_ScrubStartSample > 6300) StopScrub(game);
    if (!game.m_ScrubRequested) return;
    // A new request cuts off the running scrub, which pauses and rewinds before the next start is
    // taken.
    if (game.m_ScrubPlaying.load()) StopScrub(game);
    Song* song = t_CurrentSong;
    if (game.m_GameMode != 0) {
        game.Pause(true, false, false);
        GetDebugChannel() << "NOTES DISAPPEARING: from DoAudioScrubPlay()\n";
        // The commands are rebuilt while the game is paused, before anything is played from them.
        if (song) song->GenerateCommands(true, false);
    }
    // Cleared before the song check, so a request made without a song does not linger until one is
    // loaded.
    game.m_ScrubRequested = false;
    if (!song) return;
    const int64_t start = song->PositionToSamples(g_EditorCursor.value);
    game.SeekSong(start);
    // The start is stored and the flag set before playback resumes: the length check, StopScrub
    // and the editors' frozen time all rely on this value.
    game.m_ScrubStartSample = start;
    game.m_ScrubPlaying = true;
    game.Pause(false, false, true);
}

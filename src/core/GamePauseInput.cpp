// Pausing from any device, the pause menu's commands, quitting (with the
// unsaved-changes question) and the other controller's direct buttons.
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <cstdlib>

#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "song/Song.h"
#include "ui/AskYesNo.h"
#include "ui/Narrator.h"

namespace {

// The modifier of the key's own kind counts as up, so Shift alone matches a
// binding of Shift without the Shift flag.
bool PauseKeyMatches(const KeyBinding& binding, int key, bool shift, bool ctrl, bool alt) {
    // A negative key in the binding means that no key matches.
    if (binding.key < 0 || key != binding.key) return false;
    if (key == sf::Keyboard::LShift || key == sf::Keyboard::RShift) shift = false;
    if (key == sf::Keyboard::LControl || key == sf::Keyboard::RControl) ctrl = false;
    if (key == sf::Keyboard::LAlt || key == sf::Keyboard::RAlt) alt = false;
    // The modifiers must match exactly: a binding of P without flags does not answer to Ctrl+P.
    return binding.shift == shift && binding.ctrl == ctrl && binding.alt == alt;
}

// Arcade-style stick directions: left stick up, down, left, right (14-17), right stick (18-21).
constexpr int kPauseLeftStickDown = 15;
constexpr int kPauseRightStickDown = 19;
constexpr int kPausePadB = 3;

}  // namespace

// Gathers a pause request from keyboard, controllers and mouse into `pressed`, then toggles the
// pause once at the end, however many devices asked. restartRequested is only ever set to true
// here, so the caller must start it at false.
void Game::HandlePauseInput(bool shift, bool ctrl, bool alt, bool& restartRequested) {
    if (m_CurrentEditor.load() || m_SongFinished.load() || !m_WindowHasFocus.load(std::memory_order_relaxed)) return;
    // An open drop-down of the editor menu bar keeps its keys (the bar comes with the editors).
    bool pressed = false;
    const KeyBinding& pauseKey = m_KeyBindings[KeySlot::Pause];
    for (const sf::Event& event : m_FrameEvents)
        if (event.type == sf::Event::KeyPressed &&
            PauseKeyMatches(pauseKey, static_cast<int>(event.key.code), shift, ctrl, alt))
            pressed = true;

    // Read once, so that the controller loop and the menu block below work from the same state.
    const bool paused = m_Paused.load();
    for (const ControllerEvent& event : m_FrameControllerEvents) {
        if (event.released) continue;
        if (m_Controller.ButtonMatches(event.pad, event.button, m_ControllerBindings[ControllerSlot::Pause]))
            pressed = true;
        else if (paused && event.button == kPausePadB)
            pressed = true;
        // The bindings above count for any device, the stick gesture only while m_LastInputDevice
        // is 2.
        if (m_LastInputDevice.load(std::memory_order_relaxed) != 2) continue;
        if (event.button == kPauseLeftStickDown || event.button == kPauseRightStickDown) {
            // Each stick keeps the time of its last pull down, with zero standing for none. Pulls
            // at 1000 and 1200 ms are 200 ms apart and count as together; 1000 and 1250 do not.
            m_StickDownMs[event.button == kPauseLeftStickDown ? 0 : 1] = GetClockMilliseconds();
            // Both sticks pulled down together.
            if (m_StickDownMs[0] != 0 && m_StickDownMs[1] != 0 && std::abs(m_StickDownMs[0] - m_StickDownMs[1]) < 250)
                pressed = true;
        } else if (event.button >= 14 && event.button <= 21) {
            // Any other stick direction breaks the gesture, and both sticks must be pulled down
            // anew.
            m_StickDownMs[0] = m_StickDownMs[1] = 0;
        }
    }

    if (paused && !m_ScrubPlaying.load()) {
        // The menu's commands set these flags during HandleInput. Clearing them first keeps a
        // choice from an earlier iteration from acting again.
        m_PauseResumeRequested = m_PauseRestartRequested = m_PauseQuitRequested = false;
        m_PauseMenu.HandleInput();
        if (m_PauseRestartRequested) restartRequested = true;
        if (m_PauseQuitRequested) RequestQuit(true);
        // The middle of the scale is index 1: index 0 gives -5, 1 gives 0 and 3 gives 10.
        m_ScoreModeScrollSpeed = (m_PauseScrollSpeed.m_SelectedIndex - 1) * 5;
        // While paused only the menu's RESUME resumes.
        pressed = m_PauseResumeRequested;
    }

    for (const MouseInputEvent& event : m_MouseEvents)
        if (event.pressed && MouseBindingMatches(m_MouseBindings[MouseSlot::Pause], event)) pressed = true;

    if (!pressed) return;
    // Pausing follows the same rule as restarting, so where a special event or a ranking course
    // forbids a restart, the request only plays a sound.
    if (CanRestart())
        Pause(!m_Paused.load(), true, false);
    else
        PlayHyperEndSound();
}

// Leaves the song when `song` is true and the whole game when it is false. The question is asked
// only for a user track with unsaved changes and an existing dialog; otherwise the request takes
// effect at once.
void Game::RequestQuit(bool song) {
    SongData* data = CurrentSongData();
    if (data && data->IsUserTrack() && m_UnsavedEditorChanges && m_YesNoDialog) {
        // Kept in a member because the answer callback reads it after this call's parameter is
        // gone.
        m_PendingQuitSong = song;
        // The key that asked reaches no widget.
        m_FrameEvents.clear();
        m_YesNoDialog->Ask(
            "Really quit?  You have unsaved changes.",
            [this](bool yes) {
                // Answering no leaves both the quit flags and the unsaved mark as they were.
                if (!yes) return;
                RelaxedStore(m_UnsavedEditorChanges, false);
                if (m_PendingQuitSong)
                    m_QuitSongRequested = true;
                else
                    RelaxedStore(m_QuitGame, true);
            },
            false);
        return;
    }
    if (song)
        m_QuitSongRequested = true;
    else
        RelaxedStore(m_QuitGame, true);
}

// Feeds joystick buttons straight to the first player's rig, past the controller bindings. Button
// 0 is boost and the others play columns.
void Game::HandleDirectInputButtons(int64_t t, int64_t previousT) {
    if (!m_EnableDirectInputButtons) return;
    Car& rig = m_PlayerRigs[0];
    for (const sf::Event& event : m_FrameEvents) {
        const bool press = event.type == sf::Event::JoystickButtonPressed;
        if (!press && event.type != sf::Event::JoystickButtonReleased) continue;
        const int b = static_cast<int>(event.joystickButton.button);
        // Buttons 1 to 4 play columns 0 to 3, while 5 and 6 both play column 4. Any other button
        // gives -1 and touches no column.
        const int column = b >= 1 && b <= 4 ? b - 1 : (b == 5 || b == 6) ? 4 : -1;
        if (press) {
            // Running holds end and upcoming notes are rearmed only when the rig accepts the
            // boost.
            if (b == 0 && m_RaceMode != 1 && rig.OnBoostButton(t)) {
                rig.EndHoldEffects();
                RearmUpcomingNotes(0);
            }
            if (column >= 0) {
                // The press is judged while the column still reads as up; only then is it marked
                // held.
                HitUpdate(0, rig, column, t, previousT, PressModifiers{}, false);
                rig.SetButtonHeld(column, true);
            }
        } else {
            if (b == 0 && m_RaceMode != 1) rig.OnBoostRelease(t, false);
            if (column >= 0) {
                rig.SetInputStamp(column, t);
                rig.SetButtonHeld(column, false);
            }
        }
    }
}

// Resume, restart and quit only raise flags, which HandlePauseInput reads after the menu has
// finished its input. The restart point and practice mode act at once.
void Game::ConnectPauseMenuActions() {
    m_PauseResume.m_Command = [this] { m_PauseResumeRequested = true; };
    m_PauseRestart.m_Command = [this] { m_PauseRestartRequested = true; };
    m_PauseQuit.m_Command = [this] { m_PauseQuitRequested = true; };
    m_PauseSetRestartPoint.m_Command = [this] { ToggleRestartPoint(); };
    m_PausePracticeMode.m_Command = [this] {
        RelaxedStore(m_PracticeMode, !m_PracticeMode);
        if (m_PracticeMode) {
            Narrator::Get() << "practice mode on.  scroll with [PracticeModeNavigation]\n";
        } else {
            // Leaving practice plays the song again from its start.
            Narrator::Get() << "restarting\n";
            // Raised from inside the menu's HandleInput, so HandlePauseInput passes the restart on
            // in the same call.
            m_PauseRestartRequested = true;
        }
        PracticeModeLabel();
    };
}

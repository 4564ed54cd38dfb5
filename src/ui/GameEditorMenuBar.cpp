/*
 * Builds the editor's File, View and Play menus and carries out what their rows do to the Game.
 * BuildEditorMenuBar creates the rows once and gives them lambdas that mostly keep the Game's
 * pointer, so the Game must outlive them. Actions that need an editable song test for it when they
 * run, not when the menu is built. Longer work sits in SaveEditedSong and GoToBeat, the latter
 * called back from the text dialog; pausing and restarting are just requested through global
 * flags.
 */
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/Editor.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "platform/OpenExternal.h"
#include "platform/WindowState.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"
#include "ui/EditorMenuRows.h"
#include "ui/GetTextFromUser.h"
#include "ui/MenuBar.h"
#include "ui/Narrator.h"

namespace {

void SayNow(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

KeyBinding Shortcut(sf::Keyboard::Key key, bool ctrl = false, bool alt = false) {
    KeyBinding binding;
    binding.key = key;
    binding.ctrl = ctrl;
    binding.alt = alt;
    return binding;
}

const KeyBinding kNoShortcut{};

}  // namespace

bool Game::IsUserTrackLoaded() const { return t_CurrentSong && IsCurrentSongEditable(); }

// Returns false without a word when no song is loaded; a failed save is spoken, using the song's
// own reason when there is one.
bool Game::SaveEditedSong() {
    if (!t_CurrentSong) return false;
    std::string failure;
    if (!t_CurrentSong->Save(&failure)) {
        // The time stays, so the autosave tries again soon.
        SayNow(failure.empty() ? std::string("NOT SAVED") : failure);
        return false;
    }
    m_LastEditorSaveMs = GetClockMilliseconds();
    SayNow("Saved");
    if (m_Track) m_Track->PlaceNoteTransforms(0, *t_CurrentSong);
    return true;
}

void Game::GoToBeat(const std::string& text, bool accepted) {
    // The dialog answers later, so the song is checked again: it may be gone since the row was
    // clicked.
    if (!accepted || !t_CurrentSong) return;
    Song& song = *t_CurrentSong;
    // atof gives 0 for text that does not start with a number, so "abc" moves to beat 0.
    const double typed = std::atof(text.c_str());
    // Infinite, not a number, or past what a beat can hold (1e30): nothing moves.
    if (!Position::IsInRange(typed)) {
        Logger::Get() << "Go To Beat: \"" << text << "\" is no beat a song can have; the cursor stays\n";
        return;
    }
    const int64_t songEnd = m_SongEndSample;
    // Without a set song end, the end of the music is the limit.
    const int64_t endSample = songEnd > 0 ? songEnd : m_MusicEndSample.Load();
    // Kept at 0 or above because std::clamp needs its lower bound not to exceed the upper one.
    // With an end at 312, typing 500 goes to 312 and -4 goes to 0.
    const double end = std::max(0.0, song.SamplesToPosition(endSample));
    const Position p(static_cast<float>(std::clamp(typed, 0.0, end)));
    // Both move together, so no range is left between cursor and anchor.
    g_EditorCursor = p;
    g_EditorAnchor = p;
    // Seeks by the stored position rather than the typed number, so sound and cursor agree after
    // any rounding in Position.
    SeekSong(song.PositionToSamples(p.value));
    if (Editor* editor = m_CurrentEditor.load()) editor->AnnounceCursor();
    RequestAudioScrub();
}

void Game::BuildEditorMenuBar() {
    if (!m_EditorMenuBar) m_EditorMenuBar = std::make_unique<MenuBar>();
    // A second call stops here; going on would add three more menus to the same bar and destroy
    // the rows already in use.
    if (m_EditorMenuRows) return;
    m_EditorMenuRows = std::make_unique<EditorMenuRows>();
    EditorMenuRows& r = *m_EditorMenuRows;
    MenuBar& bar = *m_EditorMenuBar;
    r.m_File = MakeMenu(0.018f, 2);
    r.m_View = MakeMenu(0.018f, 2);
    r.m_Play = MakeMenu(0.018f, 2);
    bar.AddMenu(r.m_File, "File", Shortcut(sf::Keyboard::F, false, true));
    bar.AddMenu(r.m_View, "View", Shortcut(sf::Keyboard::V, false, true));
    bar.AddMenu(r.m_Play, "Play", Shortcut(sf::Keyboard::P, false, true));
    // Copied into the rows' lambdas, since this local is gone by the time they run.
    auto close = [this] { m_EditorMenuBar->CloseMenus(); };

    // File.
    Menu* file = r.m_File.get();
    r.m_OpenReadme.InitAndAdd(file, "Open Editor readme.txt", "", kNoShortcut, [this, close] {
        if (m_Paused && IsUserTrackLoaded()) platform::OpenExternal(m_AssetFolder + "Tracks\\readme.txt");
        close();
    });
    r.m_Save.InitAndAdd(file, "Save", "", Shortcut(sf::Keyboard::S, true), [this, close] {
        if (m_Paused && IsUserTrackLoaded()) SaveEditedSong();
        close();
    });
    r.m_Autosave.Init(file, "Autosave", "", m_EditorAutosave, [this](bool on) {
        m_EditorAutosave = on;
        PostScreenMessage(on ? "Autosave Enabled" : "Autosave Disabled", true);
        // Restarting the time measures the next autosave from the switch, not from an old save.
        m_LastEditorSaveMs = GetClockMilliseconds();
    });
    r.m_OpenTrackFolder.InitAndAdd(file, "Open Track Folder", "", Shortcut(sf::Keyboard::O, true), [this, close] {
        if (m_Paused && IsUserTrackLoaded()) {
            SongData* data = CurrentSongData();
            // A refused or failed open leaves the window where it is.
            if (data && platform::OpenExternal(data->GetFolderPath(nullptr, false)) && m_Window)
                platform::CurrentWindowState().Minimise(static_cast<unsigned long>(m_Window->getSystemHandle()));
        }
        close();
    });
    r.m_Exit.InitAndAdd(file, "Exit", "", Shortcut(sf::Keyboard::Escape), [this, close] {
        // Leaves the editor, not the program. IsUserTrackLoaded also guarantees t_CurrentSong for
        // the loop below.
        if (IsUserTrackLoaded() && m_CurrentEditor.load()) {
            SetCurrentEditor(nullptr);
            // Clears the note hits in every player's commands, so none carries over from editing
            // into what follows.
            for (auto& list : t_CurrentSong->m_PlayerCommands)
                for (auto& command : list)
                    for (SongNote& note : command->m_Notes) note.m_Hit = false;
            m_ScrubPlaying.store(false);
        }
        close();
    });

    // View.
    Menu* view = r.m_View.get();
    // The rows fetch the editor pointer when clicked, so an editor made after the menu is still
    // found.
    auto openEditor = [this, close](Editor* editor) {
        if (IsUserTrackLoaded()) {
            g_AutoPlay = true;
            SetCurrentEditor(editor);
            m_PlayerCars[0].ResetRace();
        }
        close();
    };
    r.m_SongEditor.InitAndAdd(view, "Song Editor", "", Shortcut(sf::Keyboard::F4),
                              [this, openEditor] { openEditor(m_SongEditor.get()); });
    r.m_TrackEditor.InitAndAdd(view, "Track Editor", "", Shortcut(sf::Keyboard::F6),
                               [this, openEditor] { openEditor(m_TrackEditor.get()); });
    r.m_WorldEditor.InitAndAdd(view, "World Editor", "", Shortcut(sf::Keyboard::F7),
                               [this, openEditor] { openEditor(m_WorldEditor.get()); });
    r.m_ToggleGameCamera.InitAndAdd(view, "Toggle Game Camera", "", Shortcut(sf::Keyboard::Space, true), [this] {
        // The menu stays open here, so the camera can be switched back with another click.
        if (IsUserTrackLoaded()) g_UseGameCamera = !g_UseGameCamera;
    });
    r.m_GoToBeat.InitAndAdd(view, "Go To Beat", "", Shortcut(sf::Keyboard::G, true), [this, close] {
        // Without an editable song, an editor or the dialog, the menu also stays open.
        if (!IsUserTrackLoaded() || !m_CurrentEditor.load() || !m_TextEntryDialog) return;
        m_TextEntryDialog->Open(
            "Go To Beat", [this](std::string text, bool accepted) { GoToBeat(text, accepted); }, "");
        close();
    });

    // Play.
    Menu* play = r.m_Play.get();
    r.m_PauseResume.InitAndAdd(play, "Pause/Resume", "", Shortcut(sf::Keyboard::F3), [this, close] {
        // A finished song that is not paused has nothing to pause, so the request is dropped; a
        // paused one can still be resumed.
        if (!m_Paused && m_SongFinished.load()) return;
        // Raises a request instead of pausing here; the pause menu's selection goes back to its
        // first row for when it is shown.
        g_PauseToggleRequested = true;
        m_PauseMenu.SetSelected(0, false);
        close();
    });
    r.m_Restart.InitAndAdd(play, "Restart", "", Shortcut(sf::Keyboard::F5), [close] {
        g_RestartSongRequested = true;
        close();
    });
    r.m_ToggleAutoplay.InitAndAdd(play, "Toggle Autoplay", "", Shortcut(sf::Keyboard::F1), [this, close] {
        if (IsUserTrackLoaded()) {
            const bool on = !g_AutoPlay.load();
            g_AutoPlay = on;
            SayNow(on ? "autoplay on" : "autoplay off");
        }
        close();
    });
    r.m_ToggleAutoplay.m_GapAfter = true;
    // At most one clap sounds; the song's commands carry the claps, so they are made again.
    auto setClap = [this, close](bool metronome, bool note, bool slice, const char* said, bool regenerate) {
        // Each caller passes at most one true, and writing all three flags together is what
        // switches the other claps off.
        RelaxedStore(m_MetronomeEnabled, metronome);
        RelaxedStore(m_HelperClapEnabled, note);
        m_SliceClapEnabled = slice;
        if (regenerate && t_CurrentSong) t_CurrentSong->m_CommandsDirty = true;
        close();
        SayNow(said);
    };
    r.m_MetronomeClap.InitAndAdd(play, "Enable Metronome Clap", "", kNoShortcut,
                                 [setClap] { setClap(true, false, false, "metronome clap enabled", true); });
    r.m_NoteClap.InitAndAdd(play, "Enable Note Clap", "", kNoShortcut,
                            [setClap] { setClap(false, true, false, "note clap enabled", true); });
    r.m_SliceClap.InitAndAdd(play, "Enable Slice Clap", "", kNoShortcut,
                             [setClap] { setClap(false, false, true, "slice clap enabled", true); });
    r.m_ClapOff.InitAndAdd(play, "Turn Off Clap", "", kNoShortcut,
                           [setClap] { setClap(false, false, false, "clap disabled", false); });
    r.m_ClapOff.m_GapAfter = true;
    r.m_ReturnCursorOnPause.InitAndAdd(play, "Toggle Return Cursor On Pause", "", kNoShortcut, [this, close] {
        m_ReturnCursorOnPause = !m_ReturnCursorOnPause;
        GetScreenChannel() << (m_ReturnCursorOnPause ? "enabled" : "disabled");
        SayNow(m_ReturnCursorOnPause ? "return cursor on pause enabled" : "return cursor on pause disabled");
        close();
    });
    r.m_AudioScrubbing.InitAndAdd(play, "Toggle Audio Scrubbing", "", kNoShortcut, [this, close] {
        m_AudioScrubbingEnabled = !m_AudioScrubbingEnabled;
        GetScreenChannel() << (m_AudioScrubbingEnabled ? "enabled" : "disabled");
        SayNow(m_AudioScrubbingEnabled ? "audio scrubbing enabled" : "audio scrubbing disabled");
        close();
    });
    // m_Value is already stepped when the callback runs: 0.5 plus one step gives 0.625. Building
    // the row does not write g_AutoPlayAccuracy, as InitWithCallback sets the value without
    // notifying.
    r.m_AutoplayAccuracy.InitWithCallback(play, "Autoplay Accuracy", "", g_AutoPlayAccuracy.load(), 0.125f,
                                          [this] { g_AutoPlayAccuracy = m_EditorMenuRows->m_AutoplayAccuracy.m_Value; });
}

/*
 * Builds the editor menu bar on a game with a paused demo song and checks its rows, what they
 * change, what they say, and how saving, going to a beat and opening files behave. EditorBarRig
 * sets up the game, the song and the global flags, and puts the globals back when it goes. Tests
 * act either by calling Run on a row or by placing a shortcut in the frame's events and offering
 * it to the rows of a drop-down. The results are then read from the game, the globals, the fake
 * narrator and the recording launcher. A rig must be made after its UiFixture, whose game it
 * refers to.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "editors/Editor.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "platform/OpenExternal.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "support/TestSupport.h"
#include "ui/EditorMenuRows.h"
#include "ui/GetTextFromUser.h"
#include "ui/MenuBar.h"

namespace {

// A song editor that counts its cursor announcements instead of making them, so a test can tell
// that a jump announced the cursor exactly once.
class CursorProbe : public SongEditor {
public:
    void AnnounceCursor() override { ++moves; }
    int moves = 0;
};

// The editor bar of a game whose current song is the paused demo user track
// (or a song that is no user track, or none).
struct EditorBarRig {
    enum class Track { User, NotUser, None };
    // The editors are made before the bar is built, and the bar then holds just its own three
    // drop-downs. A song editor made while the bar exists adds one of its own.
    explicit EditorBarRig(UiFixture& f, Track track = Track::User) : game(*f.game) {
        game.m_SongEditor = std::make_unique<CursorProbe>();
        game.m_TrackEditor = std::make_unique<TrackEditor>();
        game.m_WorldEditor = std::make_unique<WorldEditor>();
        game.m_TextEntryDialog = std::make_unique<GetTextFromUser>();
        game.BuildEditorMenuBar();
        entry.m_IsUgc = track == Track::User;
        // The key of a user track is its folder. Here it is the temporary one, so saving writes
        // track.json there.
        entry.m_Key = dir.Str();
        song.m_SongData = &entry;
        auto command = std::make_unique<SongCommand>();
        command->m_Notes.emplace_back();
        // Marked as hit from the start, so that leaving the editor can be seen to clear it.
        command->m_Notes.back().m_Hit = true;
        song.m_PlayerCommands[0].push_back(std::move(command));
        if (track != Track::None) t_CurrentSong = &song;
        game.m_Paused = true;
        // The song ends at beat 100, which is the upper limit for the jumps in the GoToBeat test.
        game.m_SongEndSample = song.PositionToSamples(100.0);
        // These flags are globals and outlive a rig, so they are set both here and in the
        // destructor. Otherwise one case could pass on what an earlier one left behind.
        g_AutoPlay = false;
        g_UseGameCamera = false;
        g_RestartSongRequested = false;
        g_PauseToggleRequested = false;
    }
    // Runs before the members are destroyed, so the globals and the game let go of the song and
    // the editor while both still exist. Clearing the focus stack also drops a dialog that a test
    // left open.
    ~EditorBarRig() {
        t_CurrentSong = nullptr;
        g_AutoPlay = false;
        g_UseGameCamera = false;
        g_RestartSongRequested = false;
        g_PauseToggleRequested = false;
        game.m_CurrentEditor = nullptr;
        g_ModalFocusStack.clear();
    }
    EditorMenuRows& Rows() { return *game.m_EditorMenuRows; }
    MenuBar& Bar() { return *game.m_EditorMenuBar; }
    // The cast holds because the constructor put a CursorProbe into m_SongEditor.
    CursorProbe& SongEditorProbe() { return static_cast<CursorProbe&>(*game.m_SongEditor); }

    Game& game;
    // Declared in this order because members are destroyed in reverse: the song goes before the
    // entry it points to, and the folder goes last.
    testsupport::TempDir dir;
    SongData entry;
    Song song;
};

sf::Event Press(sf::Keyboard::Key key, bool ctrl = false) { return UiFixture::Key(key, true, ctrl); }

}  // namespace

TEST(EditorMenuBar, TheThreeDropDownsAndTheirRows) {
    UiFixture f;
    EditorBarRig rig(f);
    MenuBar& bar = rig.Bar();
    // Stops the test on a wrong count, as the loop below reaches the drop-downs by index.
    ASSERT_EQ(bar.MenuCount(), 3u);
    const std::vector<std::vector<std::string>> rows = {
        {"Open Editor readme.txt", "Save (Ctrl+S)", "Autosave", "Open Track Folder (Ctrl+O)", "Exit (Escape)"},
        {"Song Editor (F4)", "Track Editor (F6)", "World Editor (F7)", "Toggle Game Camera (Ctrl+Space)",
         "Go To Beat (Ctrl+G)"},
        {"Pause/Resume (F3)", "Restart (F5)", "Toggle Autoplay (F1)", "Enable Metronome Clap", "Enable Note Clap",
         "Enable Slice Clap", "Turn Off Clap", "Toggle Return Cursor On Pause", "Toggle Audio Scrubbing",
         "Autoplay Accuracy"},
    };
    const char* labels[3] = {"[F]ile", "[V]iew", "[P]lay"};
    for (size_t m = 0; m < 3; ++m) {
        EXPECT_EQ(bar.DropDown(m).m_Label, labels[m]);
        const Menu& menu = *bar.DropDown(m).m_DropDown;
        ASSERT_EQ(menu.m_Items.size(), rows[m].size()) << labels[m];
        for (size_t i = 0; i < rows[m].size(); ++i) EXPECT_EQ(menu.m_Items[i]->m_LabelText.m_String, rows[m][i]);
        EXPECT_FLOAT_EQ(menu.m_LineHeight, 0.018f);
        EXPECT_EQ(menu.m_ScaleMode, 2);
    }
    EXPECT_TRUE(rig.Rows().m_ToggleAutoplay.m_GapAfter);
    EXPECT_TRUE(rig.Rows().m_ClapOff.m_GapAfter);
}

// One table for the commands: each case sets up a song and a state, acts, checks the effect, and
// then checks whether the menus stayed open. A command can close the menus and still change
// nothing, as the song editor does without a user track, so the two are checked apart.
TEST(EditorMenuBar, Commands) {
    using K = sf::Keyboard;
    using Track = EditorBarRig::Track;
    struct Case {
        const char* name;
        Track track;
        bool paused;
        // Makes the song editor the current one before acting, which the exit case needs.
        bool editorCurrent;
        // Run with View (index 1) open unless the events are shortcuts.
        std::function<void(EditorBarRig&)> act;
        std::function<void(EditorBarRig&, const std::string&)> check;
        // Whether any drop-down is still open after the action.
        bool menusOpenAfter;
    };
    // Turns a pointer to a row member into an action. The table is built before any rig exists, so
    // the row can only be looked up once a case runs.
    auto run = [](MenuCommand EditorMenuRows::*row) {
        return [row](EditorBarRig& r) { (r.Rows().*row).Run(); };
    };
    // Shared check for the three editor rows: autoplay goes on, the chosen editor becomes current,
    // and the first car's boost end leaves the 5 that the loop gave it. The expected editor comes
    // from a function because each case has its own game.
    auto editorCase = [](Editor* (*which)(Game&)) {
        return [which](EditorBarRig& r, const std::string& name) {
            EXPECT_TRUE(g_AutoPlay.load()) << name;
            EXPECT_EQ(r.game.m_CurrentEditor.load(), which(r.game)) << name;
            EXPECT_EQ(r.game.m_PlayerCars[0].m_BoostEnd, -4410000) << name;
        };
    };
    const Case cases[] = {
        {"F4 opens the song editor", Track::User, true, false, run(&EditorMenuRows::m_SongEditor),
         editorCase([](Game& g) -> Editor* { return g.m_SongEditor.get(); }), false},
        {"F6 opens the track editor", Track::User, true, false, run(&EditorMenuRows::m_TrackEditor),
         editorCase([](Game& g) -> Editor* { return g.m_TrackEditor.get(); }), false},
        {"F7 opens the world editor", Track::User, true, false, run(&EditorMenuRows::m_WorldEditor),
         editorCase([](Game& g) -> Editor* { return g.m_WorldEditor.get(); }), false},
        {"song editor without a user track only closes", Track::NotUser, true, false,
         run(&EditorMenuRows::m_SongEditor),
         [](EditorBarRig& r, const std::string& name) {
             EXPECT_FALSE(g_AutoPlay.load()) << name;
             EXPECT_EQ(r.game.m_CurrentEditor.load(), nullptr) << name;
         },
         false},
        {"toggle autoplay without a user track only closes", Track::None, true, false,
         run(&EditorMenuRows::m_ToggleAutoplay),
         [](EditorBarRig&, const std::string& name) { EXPECT_FALSE(g_AutoPlay.load()) << name; }, false},
        {"toggle autoplay on a user track", Track::User, true, false, run(&EditorMenuRows::m_ToggleAutoplay),
         [](EditorBarRig&, const std::string& name) { EXPECT_TRUE(g_AutoPlay.load()) << name; }, false},
        {"toggle game camera without a user track does nothing", Track::NotUser, true, false,
         run(&EditorMenuRows::m_ToggleGameCamera),
         [](EditorBarRig&, const std::string& name) { EXPECT_FALSE(g_UseGameCamera) << name; }, true},
        {"toggle game camera keeps the menus open", Track::User, true, false,
         run(&EditorMenuRows::m_ToggleGameCamera),
         [](EditorBarRig&, const std::string& name) { EXPECT_TRUE(g_UseGameCamera) << name; }, true},
        {"go to beat without an editor does nothing", Track::User, true, false, run(&EditorMenuRows::m_GoToBeat),
         [](EditorBarRig& r, const std::string& name) { EXPECT_FALSE(r.game.m_TextEntryDialog->IsOpen()) << name; },
         true},
        {"ctrl+s while playing does nothing", Track::User, false, false,
         [](EditorBarRig& r) {
             // The shortcut is offered to each File row in turn, and the one it belongs to picks
             // it up. As the song is not paused, nothing may be written and the last save time
             // must stay at 0.
             r.game.m_FrameEvents = {Press(K::S, true)};
             for (auto& c : r.Rows().m_File->m_Items) c->HandleInput();
         },
         [](EditorBarRig& r, const std::string& name) {
             EXPECT_EQ(r.game.m_LastEditorSaveMs, 0) << name;
             EXPECT_FALSE(std::filesystem::exists(r.dir.Path() / "track.json")) << name;
         },
         true},
        {"metronome then note clap", Track::User, true, false,
         [](EditorBarRig& r) {
             r.Rows().m_MetronomeClap.Run();
             // Cleared between the two commands, so the flag checked afterwards was set by the
             // note clap and not by the metronome clap.
             r.song.m_CommandsDirty = false;
             r.Rows().m_NoteClap.Run();
         },
         [](EditorBarRig& r, const std::string& name) {
             // The clap kinds exclude each other: switching the note clap on switches the
             // metronome clap off.
             EXPECT_FALSE(r.game.m_MetronomeEnabled) << name;
             EXPECT_TRUE(r.game.m_HelperClapEnabled) << name;
             EXPECT_FALSE(r.game.m_SliceClapEnabled.load()) << name;
             EXPECT_TRUE(r.song.m_CommandsDirty) << name;
         },
         false},
        {"turn off clap marks nothing", Track::User, true, false,
         [](EditorBarRig& r) {
             // Set directly and not through the row, which would mark the commands dirty and hide
             // what the clap-off row does.
             r.game.m_HelperClapEnabled = true;
             r.Rows().m_ClapOff.Run();
         },
         [](EditorBarRig& r, const std::string& name) {
             EXPECT_FALSE(r.game.m_HelperClapEnabled) << name;
             EXPECT_FALSE(r.song.m_CommandsDirty) << name;
         },
         false},
        {"autosave off", Track::User, true, false,
         [](EditorBarRig& r) {
             r.game.m_EditorAutosave = true;
             // The row keeps a value of its own, so it is set to match the game before Return
             // flips it to off.
             r.Rows().m_Autosave.SetValue(true);
             r.Rows().m_Autosave.OnKeyPressed(K::Return);
         },
         [](EditorBarRig& r, const std::string& name) { EXPECT_FALSE(r.game.m_EditorAutosave) << name; }, true},
        {"F3 selects resume silently", Track::User, true, false,
         [](EditorBarRig& r) {
             // Starts on another entry, so the move to entry 0 can be seen. The command only
             // raises a request flag and does not resume the song itself.
             r.game.m_PauseMenu.m_SelectedIndex = 3;
             r.Rows().m_PauseResume.Run();
         },
         [](EditorBarRig& r, const std::string& name) {
             EXPECT_EQ(r.game.m_PauseMenu.m_SelectedIndex.load(), 0) << name;
             EXPECT_TRUE(g_PauseToggleRequested.load()) << name;
         },
         false},
        {"F5 restarts", Track::User, true, false, run(&EditorMenuRows::m_Restart),
         [](EditorBarRig&, const std::string& name) { EXPECT_TRUE(g_RestartSongRequested.load()) << name; }, false},
        {"exit leaves the editor", Track::User, true, true,
         [](EditorBarRig& r) {
             r.game.m_ScrubPlaying = true;
             r.Rows().m_Exit.Run();
         },
         [](EditorBarRig& r, const std::string& name) {
             EXPECT_EQ(r.game.m_CurrentEditor.load(), nullptr) << name;
             // The note was marked as hit by the rig, so false here means that leaving the editor
             // reset it.
             EXPECT_FALSE(r.song.m_PlayerCommands[0][0]->m_Notes[0].m_Hit) << name;
             EXPECT_FALSE(r.game.m_ScrubPlaying.load()) << name;
         },
         false},
    };
    for (const Case& c : cases) {
        // A new game and rig for each case, so no flag, open menu or selection carries over.
        UiFixture f;
        EditorBarRig rig(f, c.track);
        // Comes after the rig, whose constructor always pauses the game.
        rig.game.m_Paused = c.paused;
        rig.game.m_PlayerCars[0].m_BoostEnd = 5;
        if (c.editorCurrent) rig.game.m_CurrentEditor = rig.game.m_SongEditor.get();
        // View is opened even for rows of File and Play, so a closed bar afterwards means that the
        // command closed it.
        rig.Bar().OpenMenu(1);
        c.act(rig);
        c.check(rig, c.name);
        // The open index is below zero when no drop-down is open.
        EXPECT_EQ(rig.Bar().OpenIndex() >= 0, c.menusOpenAfter) << c.name;
    }
}

TEST(EditorMenuBar, WhatTheCommandsSay) {
    struct Case {
        const char* name;
        MenuCommand EditorMenuRows::*row;
        const char* said;
    };
    // Each row runs once on a new rig, so the words also show the starting state: audio scrubbing
    // starts on and is switched off, while autoplay and the return cursor start off.
    const Case cases[] = {
        {"note clap", &EditorMenuRows::m_NoteClap, "note clap enabled"},
        {"metronome clap", &EditorMenuRows::m_MetronomeClap, "metronome clap enabled"},
        {"slice clap", &EditorMenuRows::m_SliceClap, "slice clap enabled"},
        {"clap off", &EditorMenuRows::m_ClapOff, "clap disabled"},
        {"autoplay", &EditorMenuRows::m_ToggleAutoplay, "autoplay on"},
        {"return cursor", &EditorMenuRows::m_ReturnCursorOnPause, "return cursor on pause enabled"},
        {"audio scrubbing", &EditorMenuRows::m_AudioScrubbing, "audio scrubbing disabled"},
    };
    for (const Case& c : cases) {
        UiFixture f;
        EditorBarRig rig(f);
        (rig.Rows().*c.row).Run();
        ASSERT_FALSE(f.Spoken().empty()) << c.name;
        EXPECT_EQ(f.Spoken().back(), c.said) << c.name;
    }
    // F3 moves the pause menu's selection without a word.
    UiFixture f;
    EditorBarRig rig(f);
    rig.Rows().m_PauseResume.Run();
    EXPECT_TRUE(f.Spoken().empty());
    // "Autosave" posts its state as a narrated message.
    rig.game.m_EditorAutosave = true;
    rig.Rows().m_Autosave.SetValue(true);
    rig.Rows().m_Autosave.OnKeyPressed(sf::Keyboard::Return);
    const std::vector<std::string> spoken = f.Spoken();
    // Looked for among all the spoken lines, as the message need not be the last one.
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "Autosave Disabled"), spoken.end());
}

TEST(EditorMenuBar, SavingReportsWhatHappened) {
    UiFixture f;
    EditorBarRig rig(f);
    // A writable folder: "Saved" and a new last save time.
    f.game->m_LastEditorSaveMs = -5;
    f.game->m_FrameEvents = {Press(sf::Keyboard::S, true)};
    // Saves through the Ctrl+S shortcut, while the second save below runs the row directly.
    for (auto& c : rig.Rows().m_File->m_Items) c->HandleInput();
    EXPECT_TRUE(std::filesystem::exists(rig.dir.Path() / "track.json"));
    ASSERT_FALSE(f.Spoken().empty());
    EXPECT_EQ(f.Spoken().back(), "Saved");
    // The -5 is only a mark: a successful save replaces it with a new time, and a failed one
    // leaves it.
    EXPECT_NE(f.game->m_LastEditorSaveMs, -5);
    // A read-only track.json: the failure is spoken and the time stays, so the
    // autosave tries again.
    chmod((rig.dir.Path() / "track.json").c_str(), 0444);
    f.game->m_LastEditorSaveMs = -5;
    rig.Rows().m_Save.Run();
    EXPECT_EQ(f.Spoken().back(), "NOT SAVED FAILED TO OPEN");
    EXPECT_EQ(f.game->m_LastEditorSaveMs, -5);
}

TEST(EditorMenuBar, GoToBeat) {
    UiFixture f;
    EditorBarRig rig(f);
    CursorProbe& editor = rig.SongEditorProbe();
    // Go To Beat needs a current editor. Without one the command does nothing, as the Commands
    // test shows.
    rig.game.m_CurrentEditor = &editor;
    f.game->m_FrameEvents = {Press(sf::Keyboard::G, true)};
    for (auto& c : rig.Rows().m_View->m_Items) c->HandleInput();
    ASSERT_TRUE(rig.game.m_TextEntryDialog->IsOpen());
    EXPECT_EQ(rig.game.m_TextEntryDialog->m_PromptText.m_String, "Go To Beat");
    // The prompt opens empty instead of showing the current beat.
    EXPECT_EQ(rig.game.m_TextEntryDialog->m_TextBox.GetText(), "");
    EXPECT_EQ(rig.Bar().OpenIndex(), -1);

    struct Case {
        const char* text;
        bool accepted;
        float beat;  // -1: nothing moves
    };
    // Text that is no number counts as 0, negative beats are raised to 0, and 1000 is cut to the
    // song's end at 100. Values such as 1e30, inf and nan are refused outright rather than cut,
    // and a cancelled prompt is ignored even when its text is a good number.
    const Case cases[] = {
        {"12.5", true, 12.5f}, {"abc", true, 0.0f},  {"-4", true, 0.0f},   {"1000", true, 100.0f},
        {"1e30", true, -1.0f}, {"inf", true, -1.0f}, {"nan", true, -1.0f}, {"12.5", false, -1.0f},
    };
    for (const Case& c : cases) {
        g_EditorCursor = Position(3.0f);
        g_EditorAnchor = Position(3.0f);
        // A mark that shows whether the playback position was written.
        rig.game.m_SongSamplePosition = 77;
        rig.game.m_ScrubRequested = false;
        editor.moves = 0;
        // Called directly with the text and the accepted flag, the same pair that the text-entry
        // dialog hands to its callback.
        rig.game.GoToBeat(c.text, c.accepted);
        const bool moved = c.beat >= 0.0f;
        const float beat = moved ? c.beat : 3.0f;
        EXPECT_FLOAT_EQ(g_EditorCursor.value, beat) << c.text;
        EXPECT_FLOAT_EQ(g_EditorAnchor.value, beat) << c.text;
        EXPECT_EQ(rig.game.m_SongSamplePosition.load(), moved ? rig.song.PositionToSamples(beat) : 77) << c.text;
        EXPECT_EQ(editor.moves, moved ? 1 : 0) << c.text;
        // A scrub is requested only when the cursor really moved.
        EXPECT_EQ(rig.game.m_ScrubRequested, moved) << c.text;
    }
    // The last case was cancelled, so the cursor is still at the 3 set before it.
    EXPECT_EQ(g_EditorCursor.wholeBeat, 3);
    rig.game.GoToBeat("12.5", true);
    EXPECT_EQ(g_EditorCursor.wholeBeat, 12);
    // Beat 12.5 is kept as whole beat 12 and a fraction of one half. Doubling the numerator checks
    // the half whatever the denominator is, so 1/2 and 2/4 would both pass.
    EXPECT_EQ(g_EditorCursor.numerator * 2, g_EditorCursor.denominator);
}

TEST(EditorMenuBar, TheFileMenuOpensThroughTheLauncher) {
    UiFixture f;
    EditorBarRig rig(f);
    platform::RecordingLauncher launcher;
    platform::SetExternalLauncher(&launcher);
    const std::filesystem::path before = std::filesystem::current_path();
    testsupport::TempDir run;
    std::filesystem::create_directories(run.Path() / "Tracks");
    // The asset folder set below is relative, so the working directory decides where the read-me
    // is looked for.
    std::filesystem::current_path(run.Path());
    rig.game.m_AssetFolder = ".\\";

    // A missing read-me: refused, nothing launched.
    rig.Rows().m_OpenReadme.Run();
    EXPECT_TRUE(launcher.launched.empty());
    std::ofstream(run.Path() / "Tracks" / "readme.txt") << "read me";
    rig.Rows().m_OpenReadme.Run();
    ASSERT_EQ(launcher.launched.size(), 1u);
    // The launcher must get a full path even though the asset folder is relative and written with
    // a backslash.
    EXPECT_TRUE(std::filesystem::path(launcher.launched[0]).is_absolute());
    EXPECT_EQ(std::filesystem::path(launcher.launched[0]).filename(), "readme.txt");
    // Not paused: nothing.
    rig.game.m_Paused = false;
    rig.Rows().m_OpenReadme.Run();
    EXPECT_EQ(launcher.launched.size(), 1u);
    rig.game.m_Paused = true;

    // The track's folder, with awkward names, goes as one absolute argument.
    for (const char* name : {"my track", "-rf", "Piste \xc3\xa9t\xc3\xa9"}) {
        // The names have a blank, a leading dash and letters outside ASCII. The path must arrive
        // unsplit and unchanged, and because it is absolute the name -rf never stands at the start
        // of the argument.
        const std::filesystem::path folder = run.Path() / name;
        std::filesystem::create_directories(folder);
        rig.entry.m_Key = folder.string();
        launcher.launched.clear();
        rig.Rows().m_OpenTrackFolder.Run();
        ASSERT_EQ(launcher.launched.size(), 1u) << name;
        EXPECT_EQ(std::filesystem::path(launcher.launched[0]), folder) << name;
    }
    // A missing folder: refused, no launch.
    rig.entry.m_Key = (run.Path() / "gone").string();
    launcher.launched.clear();
    rig.Rows().m_OpenTrackFolder.Run();
    EXPECT_TRUE(launcher.launched.empty());

    // Changed back before the temporary directory is removed at the end of the test, so the
    // process does not stay in a deleted folder.
    std::filesystem::current_path(before);
    // The launcher is a local object, so the platform must drop its pointer before the test
    // returns.
    platform::SetExternalLauncher(nullptr);
}

/*
 * Drives the song editor from outside and checks what happens to the note pattern, the undo
 * history, the song data and the messages. A test builds a SongEditorRig, fills it with
 * instruments, placed samples and notes, and sets the selected span and columns. It then runs a
 * menu row by its label, sends input events or calls the editor directly. The selection has to be
 * set before the edit, because edits work on the span and columns current at that moment. Reading
 * the rig's messages also empties them, so some tests read them once just to discard older ones
 * before comparing an exact list.
 */
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>

#include "editors/ButtonEditCommand.h"
#include "editors/SliceEditCommand.h"
#include "editors/WorldEditor.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "render/NoteModels.h"
#include "render/RaceFrame.h"
#include "song/Track.h"
#include "SongEditorRig.h"

namespace {

using K = sf::Keyboard;

// Shift, Ctrl and Alt are not put into the event; tests hand them to HandleEvents as separate
// flags, Shift being the first.
sf::Event KeyEvent(K::Key code) {
    sf::Event e{};
    e.type = sf::Event::KeyPressed;
    e.key.code = code;
    return e;
}

// The coordinates are window pixels, so callers turn fractions of the window height into whole
// numbers first.
sf::Event Click(int x, int y) {
    sf::Event e{};
    e.type = sf::Event::MouseButtonPressed;
    e.mouseButton.button = sf::Mouse::Left;
    e.mouseButton.x = x;
    e.mouseButton.y = y;
    return e;
}

// Matches a whole text and not a part of it, so a message that ends in a newline has to be looked
// up with that newline.
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---- Menus ----

TEST(SongEditorMenus, FiveDropDownsInOrderHiddenOutsideTheEditor) {
    SongEditorRig rig;
    // Labels and their order are both compared exactly. Other tests run rows by these same texts,
    // so renaming a row here means changing those tests as well.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Track Info", {"Edit Name", "Edit Artist", "Edit Creator", "Edit Web Site", "toggle game version BETA FEATURE TEST"}},
        {"Edit",
         {"Copy", "Copy Instruments", "Paste", "Select All", "Insert Sample", "Insert Stop", "Move Sample Up",
          "Move Sample Down", "Delete Sample Under Cursor", "Toggle Camera X Position Follows Track Center",
          "Track Volume Up", "Track Volume Down", "Mute Channel", "Mute Other Channels", "Set End Of Track Position",
          "Clear End Of Track Position", "Undo", "Redo"}},
        {"Notes",
         {"Toggle Zig Zag Autogen", "Mirror Notes", "Toggle Active Zig Zags", "Reverse Zig Zag Direction",
          "Shift Notes Left", "Shift Notes Right", "Set Zig Zag Size", "Increase Zig Zag Size", "Decrease Zig Zag Size",
          "Delete Selected Notes", "Refresh Difficulty Graph", "Toggle Zig Zag Start", "Set Note Height", "Remove Holds",
          "Move Notes To Current Channel"}},
        {"Instruments",
         {"Refresh Instruments List", "Increase Instrument Volume", "Decrease Instrument Volume",
          "Toggle Instrument Keysounds", "Adjust Sample Millisecond Offset Earlier", "Adjust Sample Millisecond Offset Later"}},
        {"Slices",
         {"Toggle Slice", "Copy Slices", "Fill Slices", "Delete Slices", "Auto Slice",
          "Auto Slice With Highpass (for percussion)", "Snap Slices"}}};
    std::vector<Menu*> menus = {rig.editor->m_TrackInfoMenu.get(), rig.editor->m_EditMenu.get(),
                                rig.editor->m_NotesMenu.get(), rig.editor->m_InstrumentsMenu.get(),
                                rig.editor->m_SlicesMenu.get()};
    MenuBar& bar = *rig.game->m_EditorMenuBar;
    std::vector<std::string> names;
    // Walks the bar from left to right and matches drop-downs by pointer, so names come out in bar
    // order. Menus of the bar that are not among these five are skipped, and a swapped pair shows
    // up as a wrong name below.
    for (size_t i = 0; i < bar.MenuCount(); ++i)
        for (Menu* m : menus)
            if (bar.DropDown(i).m_DropDown.get() == m) names.push_back(bar.DropDown(i).m_Name);
    // Has to stop the test on a mismatch, because the loop below indexes names by the expected
    // count.
    ASSERT_EQ(names.size(), expected.size());
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(names[m], expected[m].first);
        std::vector<std::string> labels;
        for (MenuItem* item : menus[m]->m_Items) labels.push_back(item->m_Text);
        EXPECT_EQ(labels, expected[m].second) << expected[m].first;
        EXPECT_TRUE(menus[m]->m_EntryAvailable);
    }
    // Building the rig leaves the editor active; deactivating it must withdraw all five entries
    // from the bar.
    rig.editor->Deactivate();
    for (Menu* m : menus) EXPECT_FALSE(m->m_EntryAvailable);
}

TEST(SongEditorMenus, OnlyTheBpmShortcutOpensItsPrompt) {
    SongEditorRig rig;
    std::vector<MenuCommand*> shortcuts;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test: "Edit BPM" passes, a label with "Edit " further in does not.
    for (MenuItem* item : rig.editor->m_ParameterMenu->m_Items)
        if (item->m_Text.rfind("Edit ", 0) == 0) shortcuts.push_back(dynamic_cast<MenuCommand*>(item));
    ASSERT_EQ(shortcuts.size(), 1u);
    EXPECT_EQ(shortcuts[0]->m_Text, "Edit BPM");
    EXPECT_EQ(shortcuts[0]->m_Shortcut.key, K::B);
    EXPECT_TRUE(shortcuts[0]->m_Shortcut.ctrl);
    // Mode 1 is the parameter editor, the mode this menu's prompt is tested in.
    rig.editor->m_EditorMode = 1;
    shortcuts[0]->Run();
    ASSERT_TRUE(rig.editor->m_ValuePrompt->IsOpen());
    EXPECT_EQ(rig.editor->m_ValuePrompt->m_PromptText.GetString(), "ENTER BPM (ERASE TO DELETE)");
}

TEST(SongEditorMenus, SongValueCommands) {
    struct Case {
        int from, to;
    };
    // Version 1 goes to 2 and version 2 goes back to 1. The third case shows that 0, which is
    // neither, lands on 1. A new rig per case keeps one case's announcement from passing for the
    // next.
    for (const Case c : {Case{2, 1}, Case{1, 2}, Case{0, 1}}) {
        SongEditorRig rig;
        rig.entry->m_GameVersion = c.from;
        rig.Run("toggle game version BETA FEATURE TEST");
        EXPECT_EQ(rig.entry->m_GameVersion, c.to);
        EXPECT_EQ(rig.LastSpoken(), "game version " + std::to_string(c.to));
    }
    SongEditorRig rig;
    // Track lines: no node before the cursor reads the default.
    auto& lines = rig.game->m_Track->m_TrackLines;
    // Leaves a single node at beat 8, behind the cursor at beat 2, so the toggle has no earlier
    // node to read its current value from.
    lines.m_Nodes.clear();
    lines.SetValue(Position(8.0f), Track::TrackLines_Shown, 0);
    const int def = static_cast<int>(lines.m_DefaultNode.m_Value);
    rig.Select(2.0f, 2.0f);
    for (MenuItem* item : rig.editor->m_ParameterMenu->m_Items)
        if (item->m_Text == "Toggle Track Lines") dynamic_cast<MenuCommand*>(item)->Run();
    // The new node belongs before the one at beat 8, so it must be the front. The value steps
    // through 0 to 3 and wraps: a default of 3 would give 0.
    EXPECT_EQ(static_cast<int>(lines.m_Nodes.front().m_Value), (def + 1) % 4);
    EXPECT_EQ(lines.m_Nodes.front().m_Position.value, 2.0f);
    EXPECT_TRUE(Contains(rig.Messages(), "track lines " + std::to_string((def + 1) % 4) + "\n"));
    // The open Edit menu stays open for the volume, and closes for Undo.
    MenuBar& bar = *rig.game->m_EditorMenuBar;
    // Stays -1 if the Edit menu is not found. That is also what OpenIndex returns with no menu
    // open, as the check after Undo relies on.
    int editIndex = -1;
    for (size_t i = 0; i < bar.MenuCount(); ++i)
        if (bar.DropDown(i).m_DropDown == rig.editor->m_EditMenu) editIndex = static_cast<int>(i);
    // Opened by hand, since running a row through the rig does not depend on its menu being open.
    bar.OpenMenu(editIndex);
    rig.Run("Track Volume Up");
    EXPECT_EQ(bar.OpenIndex(), editIndex);
    EXPECT_FLOAT_EQ(rig.song->m_Volume, 0.8f);
    rig.Run("Undo");
    EXPECT_EQ(bar.OpenIndex(), -1);
    // End of track at a quarter beat.
    rig.Select(0.25f, 0.25f);
    rig.Run("Set End Of Track Position");
    // The comparison is exact: with no whole beats the text has two spaces before the fraction.
    EXPECT_EQ(rig.LastSpoken(), "end of track set to  1/4\n");
    // The camera toggle flips.
    rig.Messages();
    rig.Run("Toggle Camera X Position Follows Track Center");
    rig.Run("Toggle Camera X Position Follows Track Center");
    // Only the two toggles may have spoken since the list was last emptied. The first says "doesnt
    // follow", so the rig starts with the camera following.
    const auto shown = rig.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "doesnt follow");
    EXPECT_EQ(shown[1], "follows");
    // Difficulty: the span, else the whole song.
    rig.AddButton(0, 1.0f);
    // A span from beat 0 to 2 rates the selected region. The second run has cursor and anchor both
    // on beat 1, an empty span, and so rates the whole song.
    rig.Select(0.0f, 2.0f);
    rig.Run("Refresh Difficulty Graph");
    rig.Select(1.0f, 1.0f);
    rig.Run("Refresh Difficulty Graph");
    const auto rated = rig.Messages();
    // Each followed by the graph's peak.
    ASSERT_EQ(rated.size(), 4u);
    // Only the prefixes are compared, because the rating after them comes from the difficulty
    // calculation, which may be tuned without breaking this test.
    EXPECT_EQ(rated[0].rfind("Selected Region Difficulty: ", 0), 0u) << rated[0];
    EXPECT_EQ(rated[1].rfind("peak difficulty: ", 0), 0u) << rated[1];
    EXPECT_EQ(rated[2].rfind("Difficulty: ", 0), 0u) << rated[2];
    EXPECT_EQ(rated[2].back(), '\n');
}

// A song-value change is a saved change too: quitting asks first.
TEST(SongEditorMenus, SongValueChangeMakesQuitAsk) {
    SongEditorRig rig;
    rig.entry->m_IsUgc = true;
    // Cleared so that only the volume change can be what raises the flag and brings up the
    // question.
    rig.game->m_UnsavedEditorChanges = false;
    rig.Run("Track Volume Down");
    rig.game->RequestQuit(true);
    ASSERT_TRUE(rig.game->m_YesNoDialog->IsOpen());
    EXPECT_EQ(rig.game->m_YesNoDialog->m_QuestionText.GetString(), "Really quit?  You have unsaved changes.");
    // The request must wait for the answer, so the flag is still down while the dialog is open.
    EXPECT_FALSE(rig.game->m_QuitSongRequested);
}

// ---- Commands and lookups ----

TEST(SongEditorCommands, SnapshotsUndoAndRedo) {
    SongEditorRig rig;
    rig.AddButton(0, 1.0f, 0);
    rig.AddButton(1, 1.0f, 5);
    rig.AddButton(2, 1.5f, 0);
    rig.Select(1.0f, 1.0f);
    // The constructor takes the snapshot of the selected span, so the selection has to be in place
    // first. The notes at beat 1 on channels 0 and 5 are in it; the one at beat 1.5 is outside.
    ButtonEditCommand command(rig.editor, "probe");
    EXPECT_EQ(command.m_Before.size(), 2u);  // only beat 1, every channel

    // Undo of a deletion appends the deleted notes at the end.
    rig.Pattern().clear();
    rig.AddButton(0, 1.0f);
    rig.AddButton(1, 2.0f);
    rig.AddButton(2, 3.0f);
    rig.Select(2.0f, 2.0f);
    // The edit remembers this position, one second at 44100 samples per second, and both undo and
    // redo return to it.
    rig.game->m_StoredSongPosition = 44100;
    rig.editor->DeleteSelectedNotes();
    EXPECT_EQ(rig.LastSpoken(), "deleted 1 notes\n");
    // Moves playback away from the stored position; otherwise the later check would pass even if
    // undo never seeked.
    rig.game->SeekSong(5 * 44100);
    rig.editor->Undo();
    // The regeneration after the undo puts the pattern back in beat order.
    EXPECT_EQ(rig.Buttons(), (std::vector<std::tuple<int, float, int>>{{0, 1.0f, 0}, {1, 2.0f, 0}, {2, 3.0f, 0}}));
    EXPECT_EQ(rig.game->GetSongTimeSamples(), 44100);
    rig.game->SeekSong(7 * 44100);
    rig.editor->Redo();
    EXPECT_EQ(rig.game->GetSongTimeSamples(), 44100);  // re-seeked to the edit's position
    EXPECT_EQ(rig.Pattern().size(), 2u);
}

TEST(SongEditorCommands, FindSampleAt) {
    SongEditorRig rig;
    Instrument* two = rig.AddInstrument("two", 2.0f);
    Instrument* one = rig.AddInstrument("one", 1.0f);
    InstrumentNote* first = rig.Place(two, 0.0f);
    InstrumentNote* second = rig.Place(one, 1.0f);
    // A copy on another channel at the same beat, which the lookup on channel 0 must not return.
    rig.Place(one, 1.0f, 3);
    struct Case {
        float at;
        InstrumentNote* expected;
        float relative;
    };
    // On channel 0, "two" covers 0 to 2 and "one" covers 1 to 2. At 1.5 both match and the later
    // start wins, giving 1.5 - 1 = 0.5. The end counts as inside, so 2.0 still hits with 1.0,
    // while 2.5 is past both and gives a null sample.
    for (const Case c : {Case{0.5f, first, 0.5f}, Case{1.5f, second, 0.5f}, Case{2.0f, second, 1.0f},
                         Case{2.5f, nullptr, 0.0f}}) {
        const auto hit = rig.editor->FindSampleAt(Position(c.at), 0);
        EXPECT_EQ(hit.found, c.expected != nullptr) << c.at;
        EXPECT_EQ(hit.sample, c.expected) << c.at;
        if (hit.found) EXPECT_FLOAT_EQ(hit.relative.value, c.relative) << c.at;
    }
}

TEST(SongEditorCommands, SliceEditWithoutItsInstrument) {
    SongEditorRig rig;
    Instrument* drum = rig.AddInstrument("drum", 1.0f, true, {0.0f, 0.5f});
    // The command brackets the change: it is built before the slice is added, and RecordAfter is
    // called once the slice is in.
    SliceEditCommand command(rig.editor, *drum, "toggle slice");
    drum->m_Slices.emplace_back(0.75f);
    command.RecordAfter();
    drum->m_Name = "renamed";  // no instrument answers to the command's name any more
    rig.song->m_Instruments.clear();
    rig.song->m_InstrumentList.clear();
    rig.Place(rig.AddInstrument("pad", 20.0f), 0.0f);
    rig.AddButton(0, 1.0f);
    // Emptied so that any regeneration shows up as a list that is filled again.
    rig.song->m_PlayerCommands[0].clear();
    // Without its instrument, Do returns with the command list still empty, whereas Undo below
    // fills it.
    command.Do();
    EXPECT_TRUE(rig.song->m_PlayerCommands[0].empty());
    command.Undo();
    EXPECT_FALSE(rig.song->m_PlayerCommands[0].empty());  // regenerated all the same
}

TEST(SongEditorCommands, RefreshTrackRebuildsOnlyForANewLength) {
    SongEditorRig rig;
    rig.Place(rig.AddInstrument("pad", 20.0f), 0.0f);
    rig.AddButton(0, 4.0f);
    // Gives a settled song length to compare with, before anything is marked dirty.
    rig.song->GenerateCommands(true, true);
    const int64_t length = rig.game->m_SongEndSample;
    // The emptied surface serves as a probe: it stays empty unless the track is rebuilt.
    rig.game->m_Track->m_SurfacePieces.clear();
    rig.song->m_CommandsDirty = true;
    rig.editor->RefreshTrackIfNeeded();
    EXPECT_EQ(rig.game->m_SongEndSample, length);
    EXPECT_TRUE(rig.game->m_Track->m_SurfacePieces.empty());
    // Moving the only note from beat 4 to beat 8 changes the end of the song, so this time the
    // dirty flag must lead to a rebuild as well.
    rig.Pattern()[0].m_Position = Position(8.0f);
    rig.song->m_CommandsDirty = true;
    rig.editor->RefreshTrackIfNeeded();
    EXPECT_NE(rig.game->m_SongEndSample, length);
    EXPECT_FALSE(rig.game->m_Track->m_SurfacePieces.empty());
}

// ---- Input ----

TEST(SongEditorInput, ActivationListsTheCurrentDifficulty) {
    SongEditorRig rig;
    // Has to be set before Activate, which collects pointers to the timelines of this level; that
    // is why index 2 is expected in each per-level array below.
    rig.game->m_PlayerCars[0].m_RigLevel = 2;
    rig.editor->Activate();
    Track& track = *rig.game->m_Track;
    // The order counts as well as the number, since timeline edits are reported by index in a bit
    // set of the same size. A timeline inserted in the middle shifts the indexes used in the other
    // tests.
    ASSERT_EQ(rig.editor->m_ParameterTimelines.size(), 16u);
    EXPECT_EQ(rig.editor->m_ParameterTimelines[0], &rig.entry->m_BPMChanges);
    EXPECT_EQ(rig.editor->m_ParameterTimelines[6], &track.m_TrackMiddle[2]);
    EXPECT_EQ(rig.editor->m_ParameterTimelines[13], &track.m_CameraBarrelRoll[2]);
    EXPECT_EQ(rig.editor->m_ParameterTimelines[14], &track.m_LeftZZHeight[2]);
    EXPECT_EQ(rig.editor->m_ParameterTimelines[15], &track.m_RightZZHeight[2]);
}

TEST(SongEditorInput, InstrumentClicksAndKeys) {
    SongEditorRig rig;
    // With this height the sums below put the first row at 18 pixels and make each row 14.4 pixels
    // high.
    const int H = 720;
    struct Case {
        int y;
        int selected;
    };
    rig.AddInstrument("kick", 1.0f);
    rig.AddInstrument("snare", 1.0f);
    rig.AddInstrument("hat", 1.0f);
    // The clicks fall on y = 2, 7, 39 and 118. The third is (39 - 18) / 14.4, about 1.5 rows down,
    // so row 1. The fourth is almost 7 rows down in a list of three and is held to the last, 2.
    // Above the list, y = 2 picks the last row and y = 7 the first.
    for (const Case c : {Case{static_cast<int>(0.004 * H), 2}, Case{static_cast<int>(0.01 * H), 0},
                         Case{static_cast<int>(0.025 * H + 0.02 * H * 1.5), 1}, Case{static_cast<int>(0.025 * H + 0.02 * H * 7), 2}}) {
        // A value that no case expects, so a click that is ignored cannot pass by leaving the
        // previous result in place.
        rig.editor->m_SelectedInstrument = -5;
        rig.editor->HandleEvents({Click(900, c.y)}, false, false, false, 0);
        EXPECT_EQ(rig.editor->m_SelectedInstrument.load(), c.selected) << c.y;
    }
    // V wraps forward, Shift+V backward.
    rig.editor->m_SelectedInstrument = 2;
    rig.editor->HandleEvents({KeyEvent(K::V)}, false, false, false, 0);
    EXPECT_EQ(rig.editor->m_SelectedInstrument.load(), 0);
    EXPECT_EQ(rig.LastSpoken(), "kick");
    rig.editor->HandleEvents({KeyEvent(K::V)}, true, false, false, 0);
    EXPECT_EQ(rig.editor->m_SelectedInstrument.load(), 2);
    // A selection left past the list by a song change is never read past.
    rig.editor->m_SelectedInstrument = 10;
    rig.editor->HandleEvents({KeyEvent(K::V)}, false, false, false, 0);
    EXPECT_EQ(rig.editor->m_SelectedInstrument.load(), 0);
    // Ctrl+Alt+Z flips the connector limit.
    rig.entry->m_LimitZigZagConnectorLength = true;
    // Pressed twice to see both directions: the limit starts on, so the messages are "limit0" and
    // then "limit1". The exact list also shows that the clicks and V presses above added no
    // message of this kind.
    rig.editor->HandleEvents({KeyEvent(K::Z)}, false, true, true, 0);
    rig.editor->HandleEvents({KeyEvent(K::Z)}, false, true, true, 0);
    EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"limit0", "limit1"}));
    EXPECT_TRUE(rig.game->m_UnsavedEditorChanges);

    // Without instruments: -1 and nothing said.
    rig.song->m_InstrumentList.clear();
    // The last spoken text would not show whether it was said again, so the number of requests is
    // compared instead.
    const size_t said = rig.narrator.requests.size();
    rig.editor->HandleEvents({Click(900, 100)}, false, false, false, 0);
    EXPECT_EQ(rig.editor->m_SelectedInstrument.load(), -1);
    EXPECT_EQ(rig.narrator.requests.size(), said);
}

TEST(SongEditorInput, SliceJumps) {
    SongEditorRig rig;
    // Placed at beat 1, the slices at 0, 1 and 2 stand at beats 1, 2 and 3.
    Instrument* loop = rig.AddInstrument("loop", 4.0f, true, {0.0f, 1.0f, 2.0f});
    rig.Place(loop, 1.0f);
    struct Case {
        float cursor;
        bool forward;
        float expected;
    };
    // From 1.5 the cursor goes on to 2 or back to 1. With nothing to go to it stays: backwards
    // from the first slice, forwards from beyond the last, and in either direction from beat 3.
    for (const Case c : {Case{1.0f, true, 2.0f}, Case{1.5f, true, 2.0f}, Case{1.5f, false, 1.0f}, Case{2.0f, false, 1.0f},
                         Case{3.0f, true, 3.0f}, Case{3.0f, false, 3.0f}, Case{1.0f, false, 1.0f}, Case{3.5f, true, 3.5f}}) {
        rig.Select(c.cursor, c.cursor);
        // The jump returns true even in the cases where the cursor stays put. The anchor must keep
        // its old place throughout.
        EXPECT_TRUE(rig.editor->JumpToNode(c.forward, Modifiers{}));
        EXPECT_EQ(g_EditorCursor.value, c.expected) << c.cursor << " " << c.forward;
        EXPECT_EQ(g_EditorAnchor.value, c.cursor);
    }
}

TEST(SongEditorInput, ColumnAnnouncements) {
    SongEditorRig rig;
    Instrument* bass = rig.AddInstrument("bass", 2.0f);
    rig.Place(bass, 0.0f, 3);
    struct Case {
        int cursor, anchor;
        bool muted;
        std::string said;
    };
    // A single column names its sample's instrument if there is one, with the mute state before
    // it. A range is spoken from low to high whichever end the cursor is on, so cursor 5 and
    // anchor 2 give "2 to 5", and the bass inside it is not named.
    for (const Case& c : {Case{3, 3, true, "channel 3 muted bass\n"}, Case{3, 3, false, "channel 3 bass\n"},
                          Case{5, 2, false, "channels 2 to 5\n"}, Case{4, 4, false, "channel 4\n"}}) {
        rig.game->m_Voices[3].m_EditorMuted = c.muted;
        rig.Columns(c.cursor, c.anchor);
        rig.editor->AnnounceColumns();
        EXPECT_EQ(rig.LastSpoken(), c.said);
    }
}

TEST(SongEditorInput, TimelineEditsRefreshWhatTheyShape) {
    SongEditorRig rig;
    struct Case {
        size_t index;
        bool refresh;
    };
    for (const Case c : {Case{2, true}, Case{5, true}, Case{11, false}, Case{3, false}}) {
        // The refresh counter belongs to the world editor, so one has to exist before it can be
        // read.
        if (!rig.game->m_WorldEditor) rig.game->m_WorldEditor = std::make_unique<WorldEditor>();
        const int start = rig.game->m_WorldEditor->m_PlacementGeneration.load();
        TimelineEditBits bits(16, false);
        bits[c.index] = true;
        rig.editor->OnTimelinesEdited(bits);
        // The counter keeps rising from case to case, so only the difference tells: exactly one
        // refresh for a timeline that shapes the placement, none for the others.
        EXPECT_EQ(rig.game->m_WorldEditor->m_PlacementGeneration.load() - start, c.refresh ? 1 : 0) << c.index;
    }
    // The pauses rebuild the tempo map.
    rig.entry->m_Pauses.m_Timeline.SetValue(Position(0.0f), 2.0f, 0);
    // Read after the pause has been written, so a different result below can only come from the
    // rebuild in OnTimelinesEdited and not from SetValue.
    const double before = rig.song->AudioToTrackSeconds(10.0);
    TimelineEditBits bits(16, false);
    bits[2] = true;
    rig.editor->OnTimelinesEdited(bits);
    EXPECT_NE(rig.song->AudioToTrackSeconds(10.0), before);
}

TEST(SongEditorInput, PausedNotePressesFollowTheModifierTable) {
    enum Effect { Place, PlaceStart, Nothing, Hold, Move };
    struct Row {
        bool shift, ctrl, alt;
        Effect effect;
    };
    // Alt alone marks the placed note as a zig-zag start. Alt loses that meaning together with
    // Shift, where the press places a plain note, and Ctrl without Shift does nothing at all.
    const Row rows[] = {{false, false, false, Place}, {false, false, true, PlaceStart}, {false, true, false, Nothing},
                        {false, true, true, Nothing}, {true, false, false, Hold},      {true, true, false, Move},
                        {true, false, true, Place},   {true, true, true, Place}};
    for (const Row& row : rows) {
        SongEditorRig rig;
        rig.AddButton(1, 0.0f, 0);  // a hold's start
        rig.AddButton(1, 1.5f, 5);  // in the span, another channel
        // The span takes in the note at 1.5 but not the one at 0, and a placed note is expected at
        // beat 1.
        rig.Select(1.0f, 1.5f);
        rig.Columns(0, 0);
        PressModifiers modifiers;
        modifiers.shift = row.shift;
        modifiers.ctrl = row.ctrl;
        modifiers.alt = row.alt;
        // Goes through the game's own hit handling and not the editor's, so the route from a key
        // press to the editor is tested too. The third argument is the type the placed note must
        // have.
        rig.game->HitUpdate(0, rig.game->m_PlayerCars[0], 1, 44100, 44100, modifiers, false);
        const auto& p = rig.Pattern();
        const auto placed = std::find_if(p.begin(), p.end(), [](const Button& b) {
            return b.m_Channel == 0 && b.m_Position.value == 1.0f && b.m_ButtonType == 1;
        });
        const std::string label = std::to_string(row.shift) + std::to_string(row.ctrl) + std::to_string(row.alt);
        // Two notes are there from the setup; only the placing rows may add a third.
        EXPECT_EQ(p.size(), row.effect == Place || row.effect == PlaceStart ? 3u : 2u) << label;
        EXPECT_EQ(placed != p.end(), row.effect == Place || row.effect == PlaceStart) << label;
        // The moved note keeps its beat, 1.5, and changes from channel 5 to the selected channel
        // 0.
        const bool moved = std::any_of(p.begin(), p.end(), [](const Button& b) {
            return b.m_Position.value == 1.5f && b.m_Channel == 0;
        });
        EXPECT_EQ(moved, row.effect == Move) << label;
        // Guards the iterator, which is the end of the pattern in rows that place nothing.
        if (row.effect == Place || row.effect == PlaceStart)
            EXPECT_EQ(placed->m_StartOfZigZag, row.effect == PlaceStart) << label;
        // A hold reaches from the earlier note at beat 0 to beat 1, hence a length of 1. The other
        // rows must leave it at 0.
        const float hold = std::find_if(p.begin(), p.end(), [](const Button& b) { return b.m_Position.value == 0.0f; })
                               ->m_HoldDuration.value;
        EXPECT_EQ(hold, row.effect == Hold ? 1.0f : 0.0f) << label;
    }
}

// ---- Notes and zig-zags ----

TEST(SongEditorNotes, PlacingRemovingAndReplacing) {
    SongEditorRig rig;
    rig.Select(2.0f, 2.0f);
    rig.editor->EditNote(2, false, false);
    EXPECT_TRUE(Contains(rig.Messages(), "The cursor isn't on a sample.\n"));
    EXPECT_EQ(rig.Pattern().size(), 1u);
    // The same call on the same beat takes the note away again. Both steps are filed, which makes
    // two entries in the history.
    rig.editor->EditNote(2, false, false);
    EXPECT_TRUE(rig.Pattern().empty());
    EXPECT_EQ(rig.editor->HistorySize(), 2u);

    struct Case {
        int second;
        std::vector<int> types;
    };
    // Placing 6 on a beat that holds 5 replaces it, while 7 is added next to it.
    for (const Case& c : {Case{6, {6}}, Case{7, {5, 7}}}) {
        rig.Pattern().clear();
        rig.editor->m_ZigZagSize = 3.0f;
        rig.editor->EditNote(5, false, false);
        ASSERT_EQ(rig.Pattern().size(), 1u);
        EXPECT_EQ(rig.Pattern()[0].m_ZigZagStartOffset, 2.0f);
        EXPECT_EQ(rig.Pattern()[0].m_ZigZagMagnitude, 3.0f);
        rig.editor->EditNote(c.second, false, false);
        std::vector<int> types;
        for (const Button& b : rig.Pattern()) types.push_back(b.m_ButtonType);
        EXPECT_EQ(types, c.types);
    }
    // Notes of input -1 and edits in the parameter editor do nothing.
    rig.Pattern().clear();
    rig.editor->EditNote(-1, false, false);
    // Input -1 was refused in the note mode; from here on a valid type is refused because of the
    // mode.
    rig.editor->m_EditorMode = 1;
    rig.editor->EditNote(0, false, false);
    rig.Run("Delete Selected Notes");
    EXPECT_TRUE(rig.Pattern().empty());
}

TEST(SongEditorNotes, LiveRecording) {
    SongEditorRig rig;
    rig.game->m_Paused = false;
    Instrument* pad = rig.AddInstrument("pad", 8.0f);
    Instrument* keys = rig.AddInstrument("keys", 8.0f, true, {0.0f, 1.0f, 2.25f});
    rig.Place(pad, 0.0f, 0);
    rig.Place(keys, 0.0f, 1);
    // The input offset in milliseconds times 44.1 gives samples. It is taken off the times below
    // so that the seconds in the table are the times after input correction.
    const int64_t offset = static_cast<int64_t>(rig.game->InputOffsetWithBufferMs() * 44.1);
    struct Case {
        int column;
        float seconds;
        int type;
        std::vector<float> placed;
    };
    // The pad has no slices, and 1.2 lands on beat 1. On "keys", 2.0 goes to the slice at 2.25,
    // only 0.25 away, and not to beat 2. At 3.5 the nearest slice is 1.25 away and nothing is
    // placed, nor is anything on column 2, which has no sample.
    for (const Case& c : {Case{0, 1.2f, 5, {1.0f}}, Case{1, 2.0f, 0, {2.25f}}, Case{1, 3.5f, 0, {}},
                          Case{2, 1.0f, 0, {}}}) {
        rig.Pattern().clear();
        rig.Columns(c.column, c.column);
        // The pair of calls below adds one history entry in total, even in the cases where no note
        // is placed.
        const size_t history = rig.editor->HistorySize();
        rig.editor->AddNote(c.type, true, static_cast<int64_t>(c.seconds * 44100.0f) - offset);
        rig.editor->AddNote(c.type, false, static_cast<int64_t>(c.seconds * 44100.0f) - offset);
        EXPECT_EQ(rig.editor->HistorySize(), history + 1) << c.seconds;
        std::vector<float> placed;
        for (const Button& b : rig.Pattern()) {
            placed.push_back(b.m_Position.value);
            EXPECT_EQ(b.m_ZigZagMagnitude, 2.0f);
            EXPECT_EQ(b.m_ZigZagStartOffset, 0.0f);
        }
        EXPECT_EQ(placed, c.placed) << c.column << " " << c.seconds;
    }
}

TEST(SongEditorNotes, HoldsDeletionAndShifts) {
    SongEditorRig rig;
    rig.AddButton(1, 2.0f);
    rig.Select(1.0f, 1.0f);
    rig.editor->EditHoldDuration(1);  // before every note of the type
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
    rig.Select(3.5f, 3.5f);
    // The nearest earlier note of type 1 is at beat 2, so its hold becomes 3.5 - 2 = 1.5.
    rig.editor->EditHoldDuration(1);
    EXPECT_EQ(rig.Pattern()[0].m_HoldDuration.value, 1.5f);
    EXPECT_EQ(rig.LastSpoken(), "hold duration 1 1/2 \n");

    rig.Pattern().clear();
    rig.AddButton(3, 1.0f, 0);
    rig.AddButton(1, 1.0f, 9);
    rig.AddButton(0, 5.0f, 0);
    rig.Select(0.0f, 2.0f);
    // The columns limit the shift to channel 0, but not the deletion further down, which takes
    // both notes at beat 1 and leaves only the one at beat 5.
    rig.Columns(0, 0);
    rig.editor->ShiftNotes(false);
    EXPECT_EQ(rig.Pattern()[0].m_ButtonType, 0);  // column 3 wraps to 0
    EXPECT_EQ(rig.Pattern()[1].m_ButtonType, 1);  // another channel: not selected
    rig.editor->DeleteSelectedNotes();
    EXPECT_EQ(rig.LastSpoken(), "deleted 2 notes\n");  // every channel in the span
    EXPECT_EQ(rig.Pattern().size(), 1u);
}

TEST(SongEditorNotes, MirroringTwiceGivesEveryNoteBack) {
    SongEditorRig rig;
    // The offset tags each note with its first type, for example 1.5 for type 6, so a note that
    // comes back as another type is noticed. Quarters are exact in a float, which allows the plain
    // comparison below.
    for (int type = 0; type <= 10; ++type) rig.AddButton(type, 1.0f).m_ZigZagStartOffset = 0.25f * type;
    rig.Select(1.0f, 1.0f);
    rig.editor->MirrorNotes();
    std::vector<int> once;
    for (const Button& b : rig.Pattern()) once.push_back(b.m_ButtonType);
    // Sorted because mirroring swaps types between notes. The full set of 0 to 10 must survive, so
    // no two types may turn into the same one.
    std::sort(once.begin(), once.end());
    EXPECT_EQ(once, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    rig.editor->MirrorNotes();
    std::vector<std::pair<int, float>> twice;
    for (const Button& b : rig.Pattern()) twice.emplace_back(b.m_ButtonType, b.m_ZigZagStartOffset);
    std::sort(twice.begin(), twice.end());
    for (int type = 0; type <= 10; ++type) {
        EXPECT_EQ(twice[static_cast<size_t>(type)].first, type);
        EXPECT_EQ(twice[static_cast<size_t>(type)].second, 0.25f * type);
    }
}

TEST(SongEditorNotes, ZigZagSizes) {
    SongEditorRig rig;
    Button& zz = rig.AddButton(5, 1.0f);
    zz.m_ZigZagMagnitude = 1.5f;
    // Lets the zig-zag run from beat 1 to beat 5, so the cursor at beat 3 is inside it later on.
    zz.m_HoldDuration = Position(4.0f);
    rig.Select(1.0f, 1.0f);
    // True makes it smaller: the first step goes from 1.5 to 1, and the second has no room left.
    rig.editor->AdjustZigZagSize(true);
    rig.editor->AdjustZigZagSize(true);
    EXPECT_EQ(rig.Pattern()[0].m_ZigZagMagnitude, 1.0f);  // stops at 1

    // Inside a zig-zag that starts earlier: undo gives its size back.
    rig.Select(3.0f, 3.0f);
    // Grows by 0.5, and the editor's own size for new zig-zags follows the edited one.
    rig.editor->AdjustZigZagSize(false);
    EXPECT_EQ(rig.Pattern()[0].m_ZigZagMagnitude, 1.5f);
    EXPECT_EQ(rig.editor->m_ZigZagSize, 1.5f);
    // The zig-zag begins before the selected span, so the command's snapshot has to include it.
    // The count of one makes sure that undo restores it without leaving a second copy.
    rig.editor->Undo();
    ASSERT_EQ(rig.Pattern().size(), 1u);
    EXPECT_EQ(rig.Pattern()[0].m_ZigZagMagnitude, 1.0f);

    // Typed sizes: unparsable, not finite, subnormal or below 1 file nothing.
    rig.Select(1.0f, 1.0f);
    struct Case {
        std::string text;
        bool confirmed;
        float size;
    };
    // Leading spaces and trailing letters are accepted, so the last text reads as 2.5. It has to
    // stay last: it changes the size, and the other rows expect 1.
    for (const Case& c : {Case{"abc", true, 1.0f}, Case{"inf", true, 1.0f}, Case{"nan", true, 1.0f},
                          Case{"1e-40", true, 1.0f}, Case{"0.5", true, 1.0f}, Case{"4", false, 1.0f},
                          Case{"  2.5xyz", true, 2.5f}}) {
        // The undo above leaves an edit that could still be redone, so the undo position is
        // compared here and not the size of the history.
        const int history = rig.editor->UndoCursor();
        rig.editor->PromptZigZagSize();
        rig.Answer(c.text, c.confirmed);
        EXPECT_EQ(rig.Pattern()[0].m_ZigZagMagnitude, c.size) << c.text;
        EXPECT_EQ(rig.editor->UndoCursor(), history + (c.size != 1.0f ? 1 : 0)) << c.text;
    }
    // The same for the note height.
    for (const Case& c : {Case{"x", true, 0.0f}, Case{"1e999", true, 0.0f}, Case{"3", false, 0.0f},
                          Case{" 0.75", true, 0.75f}}) {
        rig.editor->PromptNoteHeight();
        rig.Answer(c.text, c.confirmed);
        EXPECT_EQ(rig.Pattern()[0].m_Height, c.size) << c.text;
    }
}

TEST(SongEditorNotes, AutogenerationLocksTheZigZagEdits) {
    SongEditorRig rig;
    rig.AddButton(5, 1.0f);
    rig.Select(1.0f, 1.0f);
    rig.Run("Toggle Zig Zag Autogen");
    EXPECT_TRUE(rig.entry->m_ZigZagAutogen);
    rig.Messages();
    // Counted after the toggle, which files an entry of its own.
    const size_t history = rig.editor->HistorySize();
    for (const char* row : {"Reverse Zig Zag Direction", "Set Zig Zag Size", "Increase Zig Zag Size",
                            "Decrease Zig Zag Size", "Toggle Zig Zag Start"}) {
        rig.Run(row);
        EXPECT_EQ(rig.Messages(), std::vector<std::string>{"Can't edit zig zags while zig zag autogeneration is on.\n"})
            << row;
    }
    EXPECT_EQ(rig.editor->HistorySize(), history);
    // The size row must be refused before it opens its prompt, not when the answer comes in.
    EXPECT_FALSE(rig.game->m_TextEntryDialog->IsOpen());
    // As the refused rows filed nothing, the latest entry is the toggle itself, and undoing it has
    // to give the note back with its type.
    rig.Run("Undo");
    EXPECT_FALSE(rig.entry->m_ZigZagAutogen);
    ASSERT_EQ(rig.Pattern().size(), 1u);
    EXPECT_EQ(rig.Pattern()[0].m_ButtonType, 5);
}

TEST(SongEditorNotes, ActiveZigZagsCycleAndDimTheOtherLine) {
    SongEditorRig rig;
    // Four presses go once round the cycle and end on BOTH again.
    for (int i = 0; i < 4; ++i) rig.Run("Toggle Active Zig Zags");
    EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"NONE", "ZZ 0", "ZZ 1", "BOTH"}));

    // Stands in for the renderer and keeps only the alpha of each strip, in the order drawn; the
    // other calls do nothing.
    class Strips : public NoteDrawBackend {
    public:
        void SetDepthTest(bool) override {}
        void SetCulling(bool) override {}
        void SetFrontFaceFlipped(bool) override {}
        void SetStripReveal(bool, bool, float, float) override {}
        void DrawStrip(ZigZagModel&, NoteAsset, float, float, float alpha, const glm::vec4*, float,
                       const glm::vec4*) override {
            alphas.push_back(alpha);
        }
        void DrawModel(Model*, NoteAsset, int, const Transform*, const glm::vec4*, float) override {}
        int64_t AddHoldGlow(const HoldGlowRequest&, SongNote&) override { return 0; }
        void KillParticle(int64_t) override {}
        std::vector<float> alphas;
    };
    for (int line : {0, 1}) {
        ZigZagModelEntry& e = rig.game->m_ZigZagModels[0].emplace_back();
        e.model = std::make_unique<ZigZagModel>();
        e.line = line;
    }
    struct Case {
        int active;
        bool songEditor;
        std::vector<float> alphas;
    };
    for (const Case& c : {Case{3, true, {0.5f, 0.5f}}, Case{1, true, {0.5f, 0.125f}}, Case{2, true, {0.125f, 0.5f}},
                          Case{0, false, {0.5f, 0.5f}}}) {
        rig.editor->ActiveZigZags = c.active;
        rig.game->m_CurrentEditor = c.songEditor ? rig.editor : nullptr;
        Strips strips;
        rig.game->DrawZigZags(0, 0, rig.game->m_PlayerCars[0], 0.5f, false, strips);
        EXPECT_EQ(strips.alphas, c.alphas) << c.active;
    }
}

TEST(SongEditorNotes, TrackInfoPrompts) {
    SongEditorRig rig;
    rig.entry->m_Artist = "someone";
    rig.Run("Edit Artist");
    EXPECT_EQ(rig.game->m_TextEntryDialog->m_PromptText.GetString(), "ARTIST NAME:");
    // An answer that is not confirmed must leave the old name alone, whatever was typed.
    rig.Answer("nobody", false);
    EXPECT_EQ(rig.entry->m_Artist, "someone");
    rig.Run("Edit Artist");
    // An empty text is a valid name when confirmed, so this clears the artist, unlike the number
    // prompts, which ignore text they cannot use.
    rig.Answer("", true);
    EXPECT_EQ(rig.entry->m_Artist, "");
}

}  // namespace

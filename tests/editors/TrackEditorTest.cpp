// The track editor: its drop-downs, small commands, control-point operations,
// their undo records, the rebuild after an edit and the song file's two keys.
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/Game.h"
#include "editors/TrackEditCommand.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/AskYesNo.h"
#include "ui/BooleanItem.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "ui/RecordingNarrator.h"

#include "TrackEditorRig.h"

// ---- Menus ----

TEST(TrackEditorMenus, EveryRowWithItsKeyInOrder) {
    // The lists below hold the expected label and shortcut of the command rows in menu order, so
    // adding, removing or moving a row in the editor means changing the list at the same place.
    TrackEditorRig rig;
    struct Row {
        const char* label;
        KeyBinding key;
    };
    // A default KeyBinding marks a row that is expected to have no shortcut. F stands here for the
    // spline edit mirror and again in the gizmo list for the forward constraint; the two rows can
    // share it because they act in opposite editor modes.
    const std::vector<Row> edit = {
        {"Toggle Looping Track", KeyBinding{}}, {"Fix up looped track begin/end", KeyBinding{}},
        {"Reset Track", KeyBinding{}}, {"Select All Points", Key(K::A, false, true)}, {"Insert New Point", Key(K::E)},
        {"Delete Selected Points", Key(K::Delete)}, {"Next Point", Key(K::J)}, {"Previous Point", Key(K::K)},
        {"Next Point (select range)", Key(K::J, true)}, {"Previous Point (select range)", Key(K::K, true)},
        {"Go To Selected Point", Key(K::Period)}, {"Rotate Left", Key(K::Left)}, {"Rotate Right", Key(K::Right)},
        {"Interpolate Orientations", Key(K::I)}, {"Set Normal Up", Key(K::Num0, false, true)},
        {"Flip Normal", Key(K::F, false, true)}, {"Aim Normal At Track", Key(K::T, false, true)},
        {"Aim Normal Away From Track", Key(K::T, true, true)}, {"Make Linear", Key(K::V)},
        {"Toggle Anchor", Key(K::A, true)}, {"Mirror Track Horizontally", Key(K::M)},
        {"Mirror Track Vertically", Key(K::M, true)}, {"Set Track Starting Offset", KeyBinding{}},
        {"Mirror Spline Edit Horizontally", Key(K::F)}, {"Undo", Key(K::Z, false, true)},
        {"Redo", Key(K::Y, false, true)}, {"Copy", Key(K::C, false, true)}, {"Save Snippet", Key(K::C, true, true)},
        {"Paste", Key(K::V, false, true)}, {"Paste (Keep Up Orientation)", Key(K::V, true, true)},
        {"Use Latest Spline Version", KeyBinding{}}};
    const std::vector<Row> gizmo = {
        {"Enable Slide Mode", Key(K::Q)}, {"Disable Slide Mode", Key(K::A)}, {"Toggle Slide Mode", Key(K::Tab)},
        {"Constrain Translation - Forward", Key(K::F)}, {"Constrain Translation - Backward", Key(K::B)},
        {"Constrain Translation - Along Normal", Key(K::N)}, {"Constrain Translation - Toward Track", Key(K::T)},
        {"Constrain Translation - Swing Side To Side", Key(K::W)}, {"Disable Translation Constraint", Key(K::D)},
        {"Translate Mode", Key(K::G)}, {"Rotate Mode", Key(K::R)}, {"Scale Mode", Key(K::S)}};
    const Menu& editMenu = *rig.editor->m_EditTrackMenu;
    // 33 is the two switches in front plus the 31 rows of the list above. The assertion stops the
    // test on a mismatch, which keeps the loop below from indexing past the end of the menu.
    ASSERT_EQ(editMenu.m_Items.size(), 33u);
    EXPECT_EQ(editMenu.m_Items[0], rig.editor->m_TrackAutogenItem.get());
    EXPECT_EQ(editMenu.m_Items[1], rig.editor->m_AdvancedEditorItem.get());
    EXPECT_EQ(rig.editor->m_TrackAutogenItem->m_Text, "Track Autogeneration");
    EXPECT_EQ(rig.editor->m_AdvancedEditorItem->m_Text, "Advanced Editor");
    for (size_t i = 0; i < edit.size(); ++i) {
        // The shift by 2 skips the two switches, so list row 0 is compared with item 2 and row 30
        // with item 32. The cast gives null for an item that is no command, and the assertion then
        // stops the test before the pointer is used.
        const auto* c = dynamic_cast<const MenuCommand*>(editMenu.m_Items[i + 2]);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->m_Text, edit[i].label);
        EXPECT_EQ(c->m_Shortcut, edit[i].key) << edit[i].label;
    }
    const Menu& gizmoMenu = *rig.editor->m_ManipulatorMenu;
    ASSERT_EQ(gizmoMenu.m_Items.size(), gizmo.size());
    for (size_t i = 0; i < gizmo.size(); ++i) {
        const auto* c = dynamic_cast<const MenuCommand*>(gizmoMenu.m_Items[i]);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->m_Text, gizmo[i].label);
        EXPECT_EQ(c->m_Shortcut, gizmo[i].key) << gizmo[i].label;
    }
    // The three drop-downs at the end of the bar with their access keys.
    MenuBar& bar = *rig.game->m_EditorMenuBar;
    // The index is used below as an offset and cast to an unsigned type, so a menu that is not in
    // the bar has to stop the test here. The other two drop-downs are then expected right after
    // it, and e + 3 equal to the menu count means that nothing follows them.
    const int e = rig.BarIndex(rig.editor->m_EditTrackMenu.get());
    ASSERT_GE(e, 0);
    EXPECT_EQ(rig.BarIndex(rig.editor->m_ManipulatorMenu.get()), e + 1);
    EXPECT_EQ(rig.BarIndex(rig.editor->m_SnippetsMenu.get()), e + 2);
    EXPECT_EQ(static_cast<size_t>(e + 3), bar.MenuCount());
    const char* names[3] = {"Edit Track", "Manipulator", "Snippets"};
    const int keys[3] = {K::E, K::M, K::S};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar.DropDown(static_cast<size_t>(e + i)).m_Name, names[i]);
        EXPECT_EQ(bar.DropDown(static_cast<size_t>(e + i)).m_AccessKey, Key(keys[i], false, false, true));
    }
}

// Each case hides the menus, changes the song entry while they are hidden and activates the editor
// again. The switches can show the new values only if activation reads them from the entry.
TEST(TrackEditorMenus, ActivationShowsTheThreeMenusAndTheSongsSwitches) {
    struct Case {
        const char* name;
        bool known, autogen, advanced;
        bool shownAutogen;
    };
    // The autogeneration switch shows on only when the setting is known and its flag is on. The
    // third case has the flag on but the setting unknown, and expects the switch to show off.
    const Case cases[] = {{"autogeneration set on", true, true, false, true},
                          {"autogeneration set off", true, false, true, false},
                          {"autogeneration never set, flag on", false, true, true, false}};
    for (const Case& c : cases) {
        TrackEditorRig rig;
        // Deactivating hides all four drop-downs. The parameter menu is checked here together with
        // the others, but it is expected to stay hidden after activation too.
        rig.editor->Deactivate();
        for (Menu* m : {rig.editor->m_EditTrackMenu.get(), rig.editor->m_ManipulatorMenu.get(),
                        rig.editor->m_SnippetsMenu.get(), rig.editor->m_ParameterMenu.get()})
            EXPECT_FALSE(m->m_EntryAvailable) << c.name;
        rig.entry->m_TrackSplineAutogenKnown = c.known;
        rig.entry->m_TrackSplineAutogen = c.autogen;
        rig.entry->m_AdvancedSplineEditor = c.advanced;
        // Point 2 is selected before activation, so the later position check proves that Activate
        // itself brings the gizmo to the selected point.
        rig.Select(2, 2);
        rig.editor->Activate();
        for (Menu* m : {rig.editor->m_EditTrackMenu.get(), rig.editor->m_ManipulatorMenu.get(),
                        rig.editor->m_SnippetsMenu.get()})
            EXPECT_TRUE(m->m_EntryAvailable) << c.name;
        EXPECT_FALSE(rig.editor->m_ParameterMenu->m_EntryAvailable) << c.name;
        EXPECT_EQ(rig.editor->m_TrackAutogenItem->m_Value, c.shownAutogen) << c.name;
        EXPECT_EQ(rig.editor->m_AdvancedEditorItem->m_Value, c.advanced) << c.name;
        EXPECT_TRUE(Near(rig.editor->m_Manipulator.DrawPosition(), rig.points()[2].position)) << c.name;
        // Showing the switches runs neither: the flag stays as the song has it.
        EXPECT_EQ(rig.entry->m_TrackSplineAutogenKnown, c.known) << c.name;
    }
}

// The rows are run directly, as a click or key would run them, and the mode decides whether they
// act. A row that acts closes the open drop-down; a row refused by the mode changes nothing and
// leaves it open.
TEST(TrackEditorMenus, AdvancedOnlyRowsDoNothingOutsideItAndLeaveTheDropDownsOpen) {
    for (bool advanced : {false, true}) {
        TrackEditorRig rig(advanced);
        MenuBar& bar = *rig.game->m_EditorMenuBar;
        const int e = rig.BarIndex(rig.editor->m_EditTrackMenu.get());
        const Points before = rig.points();
        rig.Select(1, 1);
        // The bar is opened before a row whose effect on it is checked, because a row that acted
        // has closed it. An open index of -1 means closed, and e means that the track menu is
        // still showing.
        bar.OpenMenu(e);
        rig.Run("Insert New Point");
        EXPECT_EQ(rig.points().size(), advanced ? 5u : 4u);
        EXPECT_EQ(bar.OpenIndex(), advanced ? -1 : e);
        bar.OpenMenu(e);
        rig.Run("Constrain Translation - Forward");
        // F: the constraint in advanced mode, the spline edit otherwise (the other row).
        EXPECT_EQ(rig.editor->m_TranslationConstraint,
                  advanced ? TranslationConstraint_Forward : TranslationConstraint_None);
        bar.OpenMenu(e);
        // This row is the reverse of the ones before: it acts outside advanced mode and closes the
        // bar there, while in advanced mode it is refused and the bar stays open.
        rig.Run("Mirror Spline Edit Horizontally");
        EXPECT_EQ(bar.OpenIndex(), advanced ? e : -1);
        for (const char* row : {"Enable Slide Mode", "Toggle Slide Mode"}) rig.Run(row);
        EXPECT_EQ(rig.editor->m_SlideMode, false);  // on, then toggled off; or untouched
        // The pair above ends with slide mode off in either mode, so it cannot tell them apart.
        // Enabling alone does: the value ends up equal to the mode flag.
        rig.Run("Enable Slide Mode");
        EXPECT_EQ(rig.editor->m_SlideMode, advanced);
        rig.Run("Disable Slide Mode");
        EXPECT_FALSE(rig.editor->m_SlideMode);
        const std::pair<const char*, TranslationConstraint> constraints[] = {
            {"Constrain Translation - Backward", TranslationConstraint_Backward},
            {"Constrain Translation - Along Normal", TranslationConstraint_AlongNormal},
            {"Constrain Translation - Toward Track", TranslationConstraint_TowardTrack},
            {"Constrain Translation - Swing Side To Side", TranslationConstraint_SwingSideToSide},
            {"Disable Translation Constraint", TranslationConstraint_None}};
        for (const auto& [label, value] : constraints) {
            // The constraint is set to Forward before each row because none of the listed rows
            // leads to Forward. In advanced mode the row must therefore change it, and outside
            // that mode finding Forward again proves that the row was refused.
            rig.editor->m_TranslationConstraint = TranslationConstraint_Forward;
            rig.Run(label);
            EXPECT_EQ(rig.editor->m_TranslationConstraint, advanced ? value : TranslationConstraint_Forward) << label;
        }
        // The gizmo modes act in either mode.
        const std::pair<const char*, int> modes[] = {
            {"Rotate Mode", Manipulator_Orientation}, {"Scale Mode", Manipulator_Scale}, {"Translate Mode", Manipulator_Translation}};
        // Scale and Translate each follow a row that set a different mode, so a row that did
        // nothing would leave the wrong mode behind and fail.
        for (const auto& [label, mode] : modes) {
            rig.Run(label);
            EXPECT_EQ(rig.editor->m_Manipulator.Mode(), mode) << label;
        }
    }
}

// The item is toggled as the menu would do it. The flag lands in the song entry, and the undo
// history stays empty, so Undo cannot bring the old mode back.
TEST(TrackEditorMenus, TheAdvancedSwitchSetsTheSongAndIsNotRecorded) {
    TrackEditorRig rig(false);
    rig.editor->m_AdvancedEditorItem->Toggle();
    EXPECT_TRUE(rig.entry->m_AdvancedSplineEditor);
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
}

// ---- Small commands ----

TEST(TrackEditorSmallCommands, LoopingOffsetAndSplineVersion) {
    TrackEditorRig rig;
    rig.Run("Toggle Looping Track");
    EXPECT_TRUE(rig.track().TrackLoop);
    // Messages hands over what has been shown since the last call and empties the list. That is
    // why the second toggle is compared with one message and not with two.
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"enabled"});
    EXPECT_EQ(rig.LastSpoken(), "enabled");
    rig.Run("Toggle Looping Track");
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"disabled"});

    struct Offset {
        const char* text;
        bool confirmed;
        float want;
    };
    // The prompt's text is read as a leading number: blanks before it and letters after it are
    // ignored, so "12.5abc" gives 12.5. Text without a number, an empty text, an overflowing
    // value, inf and nan all give 0. A cancelled prompt keeps the old 3.25, whatever was typed.
    const Offset offsets[] = {{"12.5abc", true, 12.5f}, {"  7", true, 7.0f}, {"abc", true, 0.0f},
                              {"1e999", true, 0.0f},    {"inf", true, 0.0f}, {"nan", true, 0.0f},
                              {"", true, 0.0f},         {"99", false, 3.25f}};
    for (const Offset& o : offsets) {
        // The offset is put back before each case, so a result cannot come from the case before.
        // 3.25 has an exact float value, which lets the prompt text and the kept value be compared
        // exactly.
        rig.track().TrackStartOffset = 3.25f;
        rig.Run("Set Track Starting Offset");
        GetTextFromUser& prompt = *rig.editor->m_TextPrompt;
        ASSERT_TRUE(prompt.IsOpen());
        EXPECT_EQ(prompt.m_PromptText.GetString(), "Set track starting offset, as a distance.");
        EXPECT_EQ(prompt.m_TextBox.GetText(), "3.25");
        rig.Answer(prompt, o.text, o.confirmed);
        EXPECT_EQ(rig.track().TrackStartOffset, o.want) << o.text;
    }

    // This throws away whatever the prompts above have shown, so that the checks below see just
    // the conversion's message.
    rig.Messages();
    rig.track().SplineVersion = 0;
    rig.Run("Use Latest Spline Version");
    EXPECT_EQ(rig.track().SplineVersion, 1);
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"converted\n"});
    // The points are taken after the conversion, so the comparison below says that a second run
    // leaves the converted track as it is.
    const Points before = rig.points();
    rig.Run("Use Latest Spline Version");
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"already using latest version\n"});
    EXPECT_TRUE(SamePoints(rig.points(), before));
    // The rig is the same from the top of the test, so an empty history covers the loop switch,
    // the offset and the conversion together: none of them can be undone.
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
}

// The row has two effects. In either mode it spreads the cursor and the anchor over the whole
// music, and in advanced mode it also selects all control points, here 0 to 3.
TEST(TrackEditorSmallCommands, SelectAllAndGoToSelectedPoint) {
    for (bool advanced : {false, true}) {
        TrackEditorRig rig(advanced);
        // The end of the music is derived from beat 20, so the anchor is expected at 20 when the
        // end sample is turned back into beats. The cursor starts at 5 to show that the command
        // moves it to 0.
        rig.game->m_MusicEndSample = rig.song->PositionToSamples(20.0);
        g_EditorCursor = Position(5.0f);
        rig.Select(1, 1);
        rig.Run("Select All Points");
        EXPECT_FLOAT_EQ(g_EditorCursor.value, 0.0f);
        EXPECT_FLOAT_EQ(g_EditorAnchor.value, 20.0f);
        EXPECT_EQ(rig.editor->m_SelectedPoint, advanced ? 0 : 1);
        EXPECT_EQ(rig.editor->m_RangePoint, advanced ? 3 : 1);
    }
    TrackEditorRig rig;
    rig.Select(2, 2);
    // The anchor starts at beat 0, while the target lies later in the song. Finding it equal to
    // the cursor afterwards means that the command moved both and left no selected span.
    g_EditorAnchor = Position(0.0f);
    rig.Run("Go To Selected Point");
    const Track& t = rig.track();
    // The expected place is worked out independently of the command: the spline parameter of point
    // 2 becomes a beat, and the beat becomes a sample.
    const double beats = t.ParamToSongPosition(t.m_ControlPointParams[2], *rig.song);
    EXPECT_EQ(rig.game->m_SongSamplePosition.load(), rig.song->PositionToSamples(beats));
    EXPECT_GT(rig.game->m_SongSamplePosition.load(), 0);
    // The beat is a double and the cursor a float, so they are compared with a small tolerance.
    // The anchor and the cursor below are both floats and must match exactly.
    EXPECT_NEAR(g_EditorCursor.value, beats, 1e-3);
    EXPECT_EQ(g_EditorAnchor.value, g_EditorCursor.value);
    // A track emptied of points: "Next Point" leaves -1, and going there does nothing.
    rig.points().clear();
    rig.Run("Next Point");
    EXPECT_EQ(rig.editor->m_SelectedPoint, -1);
    // The song position is kept from before the call. With -1 selected the row must neither index
    // the empty point list nor seek.
    const int64_t at = rig.game->m_SongSamplePosition.load();
    rig.Run("Go To Selected Point");
    EXPECT_EQ(rig.game->m_SongSamplePosition.load(), at);
}

// A selection is the pair of the selected point and the range point. The plain rows set both to
// one point, while the range rows move the selected point and leave the range point standing.
TEST(TrackEditorSmallCommands, NextAndPreviousPointsAndRanges) {
    TrackEditorRig rig;
    rig.Select(3, 3);
    rig.Run("Next Point");
    // Point 3 is the last of four, and stepping on from it stays there: the selection does not
    // wrap round to point 0.
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(3, 3));
    rig.Run("Previous Point (select range)");
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(2, 3));
    // The selection stands at point 2, so two steps reach point 0. The third checks that the
    // selection stops there and does not run on to -1.
    rig.Run("Previous Point");
    rig.Run("Previous Point");
    rig.Run("Previous Point");
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(0, 0));
    rig.Run("Next Point (select range)");
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(1, 0));
    // With the pair (1, 0) the gizmo has to sit on point 1: it follows the selected point, not the
    // range point.
    EXPECT_TRUE(Near(rig.editor->m_Manipulator.DrawPosition(), rig.points()[1].position));
}

// ---- Snippets menu ----

TEST(TrackEditorSnippets, ChoosingDeletingAndNaming) {
    // The user's snippet file is written below the working folder.
    testsupport::ScopedWorkingFolder folder;
    // The rig is declared after the folder and is therefore destroyed first, while the temporary
    // working folder is still in place.
    TrackEditorRig rig;
    // The snippet flagged true gets the "Official:" prefix in the menu and cannot be deleted. Its
    // two points are what the paste below adds.
    rig.editor->m_Snippets["bend"] =
        TrackSnippet{true, R"({"ControlPoints":[{"PositionZ":50.0},{"PositionZ":60.0}]})", 10.0f};
    rig.editor->m_Snippets["mine"] = TrackSnippet{false, "{}", 20.0f};
    // The snippets were put straight into the editor's collection, so the menu has to be rebuilt
    // before it has rows for them.
    rig.editor->RebuildSnippetsMenu();
    const Menu& menu = *rig.editor->m_SnippetsMenu;
    ASSERT_EQ(menu.m_Items.size(), 2u);
    // The item pointers belong to the menu as it is now. They are used up to the confirmed
    // deletion, after which the menu is read again through the editor.
    auto* official = static_cast<MenuCommand*>(menu.m_Items[0]);
    auto* mine = static_cast<MenuCommand*>(menu.m_Items[1]);
    EXPECT_EQ(official->m_Text, "Official: bend");
    EXPECT_EQ(mine->m_Text, "mine");
    MenuBar& bar = *rig.game->m_EditorMenuBar;
    const int s = rig.BarIndex(rig.editor->m_SnippetsMenu.get());
    // In advanced mode the item pastes the snippet's points.
    bar.OpenMenu(s);
    // The four points of the rig and the two of the snippet make six. The paste closes the
    // drop-down and leaves a single undo record.
    official->Run();
    EXPECT_EQ(bar.OpenIndex(), -1);
    EXPECT_EQ(rig.points().size(), 6u);
    ASSERT_EQ(rig.editor->HistorySize(), 1u);
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "paste");
    AskYesNo& dialog = *rig.editor->m_YesNoDialog;
    // Delete on an official snippet is swallowed: no question opens, so there is no way from here
    // to erase it.
    official->m_OtherKeyHandler(K::Delete);
    EXPECT_FALSE(dialog.IsOpen());
    bar.OpenMenu(s);
    mine->m_OtherKeyHandler(K::Delete);
    EXPECT_EQ(bar.OpenIndex(), -1);
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_EQ(dialog.m_QuestionText.GetString(), "really delete mine");
    // NO is the selected row when the question opens, so choosing the current row straight away
    // keeps the snippet.
    EXPECT_EQ(dialog.m_Menu.GetSelectedItem(), &dialog.m_NoCommand);
    dialog.m_NoCommand.Run();
    EXPECT_EQ(rig.editor->m_Snippets.size(), 2u);
    // The question is asked again after NO. Only YES erases the snippet, rebuilds the menu and
    // writes the file, which is expected to be an empty array because the one snippet left is
    // official.
    mine->m_OtherKeyHandler(K::Delete);
    dialog.m_Menu.SetSelected(0, false);
    dialog.m_YesCommand.Run();
    // The file is written again, without the deleted snippet (and never with an official one).
    EXPECT_EQ(nlohmann::json::parse(testsupport::ReadFile(folder.Path() / "saves" / "TrackSnippets.json"), nullptr, false),
              nlohmann::json::array());
    EXPECT_EQ(rig.editor->m_Snippets.count("mine"), 0u);
    ASSERT_EQ(rig.editor->m_SnippetsMenu->m_Items.size(), 1u);

    // The name prompt stores nothing when cancelled or empty.
    for (auto [text, confirmed] : {std::pair<const char*, bool>{"x", false}, {"", true}, {"keep", true}}) {
        rig.Run("Save Snippet");
        GetTextFromUser& prompt = *rig.editor->m_TextPrompt;
        ASSERT_TRUE(prompt.IsOpen());
        EXPECT_EQ(prompt.m_PromptText.GetString(), "SNIPPET NAME");
        // Of the three answers just the last one stores something: "x" is cancelled, and the empty
        // name is confirmed but refused. Counting the empty name also shows that no snippet was
        // filed under an empty key.
        rig.Answer(prompt, text, confirmed);
        EXPECT_EQ(rig.editor->m_Snippets.count(text), std::string(text) == "keep" ? 1u : 0u) << text;
    }
}

// ---- Commands ----

TEST(TrackEditCommands, DoAndUndoInstallSelectSeekAndMoveTheGizmo) {
    TrackEditorRig rig;
    // In this rig 44100 samples are one beat, so three times as many put the song at beat 3. The
    // cursor check after Undo relies on the same ratio.
    rig.game->m_SongSamplePosition = 44100 * 3;
    // The selection has to be in place before the command is made and executed, because Undo must
    // later return to this pair.
    rig.Select(1, 2);
    Points after = rig.points();
    after[2].position.x = 50.0f;
    // The command is handed just the new points. The old ones, which Undo puts back, have to come
    // from the track itself.
    auto command = std::make_unique<TrackEditCommand>(rig.editor, after, "test");
    // These fields tell the command to select point 2 once the edit is done, instead of leaving
    // the selection at (1, 2).
    command->m_HasSelectionAfter = true;
    command->m_SelectedPointAfter = 2;
    command->m_RangePointAfter = 2;
    const Points before = rig.points();
    // Moving the unique_ptr hands over ownership but does not move the command, so the reference
    // stays good for as long as the editor keeps the command in its history.
    TrackEditCommand& c = *command;
    rig.editor->ExecuteCommand(std::move(command));
    EXPECT_TRUE(SamePoints(rig.points(), after));
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(2, 2));
    EXPECT_TRUE(Near(rig.editor->m_Manipulator.DrawPosition(), after[2].position));

    // Undo goes back to where the edit was made from wherever the song stands.
    rig.game->m_SongSamplePosition = 0;
    // The song position, the selection and the anchor are all moved away from where the edit left
    // them, so what is found after Undo shows what Undo sets and what it leaves alone.
    g_EditorAnchor = Position(9.0f);
    rig.Select(0, 0);
    c.Undo();
    EXPECT_TRUE(SamePoints(rig.points(), before));
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(1, 2));
    EXPECT_EQ(rig.game->m_SongSamplePosition.load(), 44100 * 3);
    EXPECT_FLOAT_EQ(g_EditorCursor.value, 3.0f);
    // The anchor keeps its 9: undoing moves the song and the cursor to the place of the edit but
    // does not touch the anchor.
    EXPECT_FLOAT_EQ(g_EditorAnchor.value, 9.0f);
    // Point 1 is the selected point of the restored pair (1, 2), so the gizmo goes there and not
    // to the range point.
    EXPECT_TRUE(Near(rig.editor->m_Manipulator.DrawPosition(), before[1].position));
    // Each command keeps its two lists and nothing else of size.
    EXPECT_EQ(c.before.capacity() + c.after.capacity(), 8u);
}

TEST(TrackEditCommands, DeleteUndoAndRedoRestoreTheirSelections) {
    TrackEditorRig rig;
    rig.Straight(8);
    // The range is given backwards on purpose: the selected point 5 lies after the range point 3.
    // The deletion has to put the two ends in order, while Undo has to bring them back as (5, 3).
    rig.Select(5, 3);
    const Points before = rig.points();
    rig.Run("Delete Selected Points");
    ASSERT_EQ(rig.points().size(), 5u);
    // Points 3, 4 and 5 go, both ends included, so 8 - 3 = 5 are left. The old point 6 at z = 600
    // moves up to index 3, where the selection now stands.
    EXPECT_EQ(rig.points()[3].position.z, 600.0f);
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(3, 3));
    rig.Run("Undo");
    EXPECT_TRUE(SamePoints(rig.points(), before));
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(5, 3));
    EXPECT_EQ(rig.LastSpoken(), "undo delete control points");
    rig.Run("Redo");
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(3, 3));

    // The last points: the selection falls back onto the new last one.
    rig.Select(4, 2);
    // Five points are left and the range covers 2 to 4, so two remain. The first deleted index, 2,
    // no longer exists, and the selection falls back to 1.
    rig.Run("Delete Selected Points");
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(1, 1));
    EXPECT_TRUE(Near(rig.editor->m_Manipulator.DrawPosition(), rig.points()[1].position));
    // Every point: -1, no gizmo move, and later operations ignore it.
    rig.Select(0, 1);
    // The gizmo's place is kept to show that it does not move once no point is left to move it to.
    const math::Vec3 gizmo = rig.editor->m_Manipulator.DrawPosition();
    rig.Run("Delete Selected Points");
    EXPECT_TRUE(rig.points().empty());
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(-1, -1));
    EXPECT_EQ(rig.editor->m_Manipulator.DrawPosition(), gizmo);
    // The count is taken after the deletion. The rows below run with -1 selected and an empty
    // list, and must return before they index a point or add a record.
    const size_t history = rig.editor->HistorySize();
    for (const char* row : {"Delete Selected Points", "Rotate Left", "Flip Normal", "Make Linear", "Toggle Anchor",
                            "Aim Normal At Track", "Interpolate Orientations", "Set Normal Up"})
        rig.Run(row);
    EXPECT_EQ(rig.editor->HistorySize(), history);
    EXPECT_EQ(rig.editor->m_Manipulator.DrawPosition(), gizmo);
}

TEST(TrackEditCommands, AStaleSelectionDeletesNothingAndRecordsNothing) {
    TrackEditorRig rig;
    // With four points the valid indices are 0 to 3. The pairs have one end past the list, one end
    // below it, and both ends just past it. The range is not cut down to its valid part: the
    // deletion is refused as a whole, which also lets the cases share one rig.
    for (auto [s, r] : {std::pair{2, 7}, std::pair{-1, 0}, std::pair{4, 4}}) {
        rig.Select(s, r);
        rig.Run("Delete Selected Points");
        EXPECT_EQ(rig.points().size(), 4u) << s << " " << r;
        EXPECT_EQ(rig.editor->HistorySize(), 0u);
    }
}

// ---- Operations ----

TEST(TrackEditorOperations, NormalsTurnedSetFlippedAimedAndInterpolated) {
    TrackEditorRig rig;
    rig.Straight(6);
    const math::Vec3 y(0.0f, 1.0f, 0.0f);
    // The track runs along +z: a right turn about it takes up towards -x.
    rig.Select(2, 2);
    // One turn is 0.1 radians, so the up vector goes from (0, 1, 0) to about (-0.0998, 0.995, 0).
    rig.Run("Rotate Right");
    EXPECT_TRUE(Near(rig.points()[2].up, math::Vec3(-std::sin(0.1f), std::cos(0.1f), 0.0f)));
    // Two turns to the left are needed: the first takes back the turn to the right, and the second
    // leads 0.1 radians past upright to the other side.
    rig.Run("Rotate Left");
    rig.Run("Rotate Left");
    EXPECT_TRUE(Near(rig.points()[2].up, math::Vec3(std::sin(0.1f), std::cos(0.1f), 0.0f)));
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "rotate left");

    // The range takes in both of its ends, so points 1, 2 and 3 flip. Point 0 is checked to be
    // untouched.
    rig.Select(1, 3);
    rig.Run("Flip Normal");
    for (int i = 1; i <= 3; ++i) EXPECT_LT(rig.points()[static_cast<size_t>(i)].up.y, 0.0f) << i;
    EXPECT_EQ(rig.points()[0].up, y);
    rig.Run("Set Normal Up");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(rig.points()[static_cast<size_t>(i)].up, y) << i;
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "aim control point up");

    // Aimed at the track from above: down; away: up, under the one name.
    rig.points()[2].position.y = 30.0f;
    // The point was lifted directly and not through a command, so the test rebuilds the spline
    // itself before the aim is worked out from the track.
    rig.track().RebuildSpline();
    rig.Select(2, 2);
    rig.Run("Aim Normal At Track");
    EXPECT_LT(rig.points()[2].up.y, -0.9f);
    rig.Run("Aim Normal Away From Track");
    EXPECT_GT(rig.points()[2].up.y, 0.9f);
    // Both aim rows record the same name, so the spoken undo text does not tell aiming at the
    // track from aiming away from it.
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "aim control point at track");
    rig.Run("Undo");
    EXPECT_EQ(rig.LastSpoken(), "undo aim control point at track");

    // One point: its up vector from its two neighbours; on the first nothing between changes.
    rig.points()[1].up = math::Vec3(1.0f, 0.0f, 0.0f);
    // The neighbours point along +x and +y while the point itself points down. A result with
    // clearly positive x and y can come just from the neighbours, since the point's own vector has
    // no part in it.
    rig.points()[3].up = y;
    rig.points()[2].up = math::Vec3(0.0f, -1.0f, 0.0f);
    rig.Select(2, 2);
    rig.Run("Interpolate Orientations");
    const math::Vec3 up = rig.points()[2].up;
    EXPECT_GT(up.x, 0.1f);
    EXPECT_GT(up.y, 0.1f);
    EXPECT_NEAR(up.z, 0.0f, 0.05f);
    const Points before = rig.points();
    const size_t history = rig.editor->HistorySize();
    rig.Select(0, 0);
    rig.Run("Interpolate Orientations");
    EXPECT_TRUE(SamePoints(rig.points(), before));
    // On the first point the command is still recorded although it changes no point, so the
    // history grows by one.
    EXPECT_EQ(rig.editor->HistorySize(), history + 1);
}

TEST(TrackEditorOperations, LinearAnchorsAndLoopFixUp) {
    TrackEditorRig rig;
    rig.Straight(5);
    rig.points()[2].position.x = 40.0f;
    rig.track().RebuildSpline();
    // The first and last points have a neighbour on one side only, so there is no line to put them
    // on. The row then changes nothing and records nothing.
    for (int end : {0, 4}) {
        rig.Select(end, end);
        const size_t history = rig.editor->HistorySize();
        rig.Run("Make Linear");
        EXPECT_EQ(rig.points()[2].position.x, 40.0f);
        EXPECT_EQ(rig.editor->HistorySize(), history) << end;
    }
    rig.Select(2, 2);
    rig.Run("Make Linear");
    // Point 2 is pulled back onto the line between its neighbours at z = 100 and z = 300, which
    // drops the 40 in x and gives z = 200.
    EXPECT_TRUE(Near(rig.points()[2].position, math::Vec3(0.0f, 0.0f, 200.0f)));

    // Anchor on, then off: the flag goes, the distance stays.
    rig.Select(2, 2);
    rig.Messages();
    rig.Run("Toggle Anchor");
    EXPECT_TRUE(rig.points()[2].IsAnchor);
    const float distance = rig.points()[2].AnchorDistance;
    // The anchor takes its distance from the track: the point lies 200 along a straight line that
    // starts at 0. The tolerance leaves room for the length being measured along the spline.
    EXPECT_NEAR(distance, 200.0f, 5.0f);
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"anchor on"});
    rig.Run("Toggle Anchor");
    EXPECT_FALSE(rig.points()[2].IsAnchor);
    EXPECT_EQ(rig.points()[2].AnchorDistance, distance);
    EXPECT_EQ(rig.LastSpoken(), "anchor off");

    rig.Run("Fix up looped track begin/end");
    const Points& P = rig.points();
    EXPECT_EQ(P[4].position, P[0].position);
    // The last point moves onto the first, and the one before it is placed as if the track ran on
    // into its start. Along z that is 400 + (0 - 100) = 300, with the 400 taken from the last
    // point before it moved.
    EXPECT_TRUE(Near(P[3].position, math::Vec3(0.0f, 0.0f, 400.0f) + (P[0].position - P[1].position)));
    // Three points: nothing, and nothing recorded.
    rig.Straight(3);
    const size_t history = rig.editor->HistorySize();
    const Points three = rig.points();
    rig.Run("Fix up looped track begin/end");
    EXPECT_TRUE(SamePoints(rig.points(), three));
    EXPECT_EQ(rig.editor->HistorySize(), history);
}

TEST(TrackEditorOperations, MirrorNeedsARangeAndTwiceRestores) {
    TrackEditorRig rig;
    // The points near the range's first one stay on the axis, so its frame is
    // the same before and after a mirror.
    rig.Straight(7);
    rig.points()[5].position.x = 30.0f;
    rig.points()[6].position = math::Vec3(10.0f, 5.0f, 620.0f);
    rig.track().RebuildSpline();
    const Points start = rig.points();
    // One selected point spans no range to mirror. The command answers with a hint and leaves
    // neither a change nor an undo record.
    rig.Select(1, 1);
    rig.Messages();
    rig.Run("Mirror Track Horizontally");
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"select a range first\n"});
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
    rig.Select(1, 6);
    // The first point of the range is the pivot and stays put. Point 5 goes from x = 30 to -30 and
    // point 6 from 10 to -10, while the height of point 6 stays 5.
    rig.Run("Mirror Track Horizontally");
    EXPECT_EQ(rig.points()[1].position, start[1].position);
    EXPECT_NEAR(rig.points()[5].position.x, -30.0f, 0.01f);
    EXPECT_NEAR(rig.points()[6].position.x, -10.0f, 0.01f);
    EXPECT_NEAR(rig.points()[6].position.y, 5.0f, 0.01f);
    rig.Run("Mirror Track Horizontally");
    for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(Near(rig.points()[i].position, start[i].position, 1e-3f)) << i;
    // Vertically: heights reflect; the up vector only loses its forward part's sign.
    rig.points()[6].up = glm::normalize(math::Vec3(0.0f, 1.0f, 0.5f));
    // The up vector is about (0, 0.894, 0.447). The height of the point goes from 5 to -5, the
    // upward part of the vector stays 0.894, and its forward part becomes about -0.447.
    rig.Run("Mirror Track Vertically");
    EXPECT_NEAR(rig.points()[6].position.y, -5.0f, 0.01f);
    EXPECT_NEAR(rig.points()[6].up.y, glm::normalize(math::Vec3(0.0f, 1.0f, 0.5f)).y, 0.01f);
    EXPECT_LT(rig.points()[6].up.z, -0.4f);
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "mirror");
}

TEST(TrackEditorOperations, ScaleResetAndTheFourPointReset) {
    TrackEditorRig rig;
    rig.editor->ScaleTrack(1.02f);
    rig.editor->ScaleTrack(0.98f);
    // 400 * 1.02 * 0.98 is 399.84. Scaling up and then down by the same step does not lead back to
    // the old size, so the exact way back is Undo.
    EXPECT_FLOAT_EQ(rig.points()[3].position.z, 400.0f * 1.02f * 0.98f);
    EXPECT_NE(rig.points()[3].position.z, 400.0f);
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "scale track");

    // Reset: points and spline edits go, and undo gives both back.
    rig.Straight(6);
    rig.track().m_SplineEdits.m_Nodes.emplace_back(Position(4.0f), Track::SplineEdit{"bend", true, false}, 0, false);
    const Points six = rig.points();
    // The setting starts as unknown to show that a reset decides it: afterwards it counts as set,
    // and it is off.
    rig.entry->m_TrackSplineAutogenKnown = false;
    // The reset must drop this selection and go to (0, 0), because the indices belong to the list
    // it replaces.
    rig.Select(4, 5);
    rig.Run("Reset Track");
    EXPECT_TRUE(SamePoints(rig.points(), MakeDefaultControlPoints()));
    EXPECT_TRUE(rig.track().m_SplineEdits.m_Nodes.empty());
    EXPECT_TRUE(rig.entry->m_TrackSplineAutogenKnown);
    EXPECT_FALSE(rig.entry->m_TrackSplineAutogen);
    EXPECT_EQ(std::make_pair(rig.editor->m_SelectedPoint, rig.editor->m_RangePoint), std::make_pair(0, 0));
    rig.Run("Undo");
    EXPECT_TRUE(SamePoints(rig.points(), six));
    ASSERT_EQ(rig.track().m_SplineEdits.m_Nodes.size(), 1u);
    EXPECT_EQ(rig.track().m_SplineEdits.m_Nodes[0].m_Value.SnippetName, "bend");
    rig.Run("Redo");
    EXPECT_TRUE(rig.track().m_SplineEdits.m_Nodes.empty());

    const size_t history = rig.editor->HistorySize();
    // Called directly, this reset replaces the points without an undo record, unlike the Reset
    // Track row above.
    rig.editor->ResetToFourPoints();
    const float z[4] = {0.0f, 200.0f, 300.0f, 400.0f};
    ASSERT_EQ(rig.points().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.points()[i].position, math::Vec3(0.0f, 0.0f, z[i]));
        EXPECT_EQ(rig.points()[i].up, math::Vec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(rig.points()[i].IsAnchor, i == 1);
    }
    EXPECT_EQ(rig.points()[1].AnchorDistance, 100.0f);
    EXPECT_EQ(rig.editor->HistorySize(), history);
}

TEST(TrackEditorOperations, InsertingAPointAtThePlayPosition) {
    TrackEditorRig rig;
    rig.Straight(5);
    const Points before = rig.points();
    rig.game->m_SongSamplePosition = rig.song->PositionToSamples(1.5);
    rig.Run("Insert New Point");
    ASSERT_EQ(rig.points().size(), 6u);
    // The new index is read from the selection, which the insertion moves to the new point. The
    // two assertions keep it strictly inside the six points, so i - 1 and i + 1 below are valid.
    const int i = rig.editor->m_SelectedPoint;
    EXPECT_EQ(rig.editor->m_RangePoint, i);
    ASSERT_GT(i, 0);
    ASSERT_LT(i, 5);
    // On the straight line between its neighbours.
    EXPECT_NEAR(rig.points()[static_cast<size_t>(i)].position.x, 0.0f, 1e-3f);
    EXPECT_GT(rig.points()[static_cast<size_t>(i)].position.z, rig.points()[static_cast<size_t>(i - 1)].position.z);
    EXPECT_LT(rig.points()[static_cast<size_t>(i)].position.z, rig.points()[static_cast<size_t>(i + 1)].position.z);
    rig.Run("Undo");
    EXPECT_TRUE(SamePoints(rig.points(), before));
    EXPECT_EQ(rig.LastSpoken(), "undo insert control point");
}

TEST(TrackEditorOperations, PasteThatInsertsNothingRecordsNothing) {
    TrackEditorRig rig(false);
    // The first paste is tried outside advanced mode and the second after switching it on. Nothing
    // was copied in this test, and neither attempt may add a point or a record.
    rig.Run("Paste (Keep Up Orientation)");
    rig.editor->m_AdvancedEditorItem->Toggle();
    rig.Run("Paste");
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
    EXPECT_EQ(rig.points().size(), 4u);
}

TEST(TrackEditorOperations, TheAutogenerationSwitch) {
    TrackEditorRig rig;
    rig.entry->m_TrackSplineAutogenKnown = false;
    rig.editor->m_TrackAutogenItem->Toggle();
    EXPECT_TRUE(rig.entry->m_TrackSplineAutogenKnown);
    EXPECT_TRUE(rig.entry->m_TrackSplineAutogen);
    ASSERT_EQ(rig.editor->HistorySize(), 1u);
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "enable track autogeneration");
    rig.editor->m_TrackAutogenItem->Toggle();
    EXPECT_FALSE(rig.entry->m_TrackSplineAutogen);
    // Switching autogeneration off again sets the flag but adds no record, so the history still
    // holds just the one from switching it on.
    EXPECT_EQ(rig.editor->HistorySize(), 1u);
}

// ---- Rebuild ----

TEST(TrackEditorRebuild, OldSplinesWarnScenerySpansAndFewPointsStillUndo) {
    TrackEditorRig rig;
    // A rebuild also tells the world editor that the scenery has to be placed anew, by raising a
    // counter. The test supplies a world editor so that this can be seen.
    rig.game->m_WorldEditor = std::make_unique<WorldEditor>();
    rig.Messages();
    const int generation = rig.game->m_WorldEditor->m_PlacementGeneration.load();
    rig.track().SplineVersion = 0;
    rig.editor->RebuildTrack(true);
    EXPECT_EQ(rig.game->m_WorldEditor->m_PlacementGeneration.load(), generation + 1);
    // The messages are kept in a local because fetching them empties the list. The empty narrator
    // list below says that the warning is shown but not spoken.
    const auto messages = rig.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Not using latest spline version - Convert with Use Latest Spline Version in the track menu.\n");
    EXPECT_TRUE(rig.narrator.requests.empty());
    rig.track().SplineVersion = 1;
    rig.editor->RebuildTrack(true);
    EXPECT_TRUE(rig.Messages().empty());

    // Down to three points: the message, the spline keeps its length, and undo.
    const float length = rig.track().Tables().m_Length;
    rig.Select(3, 3);
    rig.Run("Delete Selected Points");
    EXPECT_EQ(rig.points().size(), 3u);
    const auto few = rig.Messages();
    // The deletion may show other messages as well, so the warning is looked for among them
    // instead of being compared with the whole list.
    EXPECT_NE(std::find(few.begin(), few.end(), "fewer than 4 spline points!"), few.end());
    // With fewer than four points no new spline is built, and the tables keep the length from the
    // last rebuild. Undo must work from this state all the same.
    EXPECT_FLOAT_EQ(rig.track().Tables().m_Length, length);
    rig.Run("Undo");
    EXPECT_EQ(rig.points().size(), 4u);
    rig.game->m_WorldEditor.reset();
}

// ---- Song file ----

TEST(TrackEditorSongFile, TheModeAndTheAutogenerationSwitch) {
    struct Case {
        const char* name;
        bool advanced, known, autogen;
    };
    // In the first case the flag is on but the setting is unknown. The file must then leave the
    // key out, so that loading can still tell "never set" from "off".
    const Case cases[] = {{"never set", true, false, true}, {"set on", false, true, true}, {"set off", true, true, false}};
    for (const Case& c : cases) {
        TrackEditorRig rig;
        rig.entry->m_AdvancedSplineEditor = c.advanced;
        rig.entry->m_TrackSplineAutogenKnown = c.known;
        rig.entry->m_TrackSplineAutogen = c.autogen;
        const nlohmann::json root = rig.song->ToSongFileJson(rig.entry.get());
        // The fallback is the opposite of the expected value, so a missing key fails the check
        // just as a wrong value does.
        EXPECT_EQ(root.value("AdvancedSplineEditor", !c.advanced), c.advanced) << c.name;
        EXPECT_EQ(root.contains("TrackSplineAutogen"), c.known) << c.name;
        // A const json object must not be indexed with a key it lacks, so the value is read only
        // where the key is expected.
        if (c.known) EXPECT_EQ(root["TrackSplineAutogen"], c.autogen) << c.name;
    }
    TrackEditorRig rig;
    rig.entry->m_TrackSplineAutogenKnown = false;
    // Resetting makes an unknown setting known and off, so the key now appears in the file with
    // the value false.
    rig.Run("Reset Track");
    const nlohmann::json root = rig.song->ToSongFileJson(rig.entry.get());
    ASSERT_TRUE(root.contains("TrackSplineAutogen"));
    EXPECT_EQ(root["TrackSplineAutogen"], false);
}

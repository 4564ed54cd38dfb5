/*
 * Drives the parameter commands of the editors directly, without key presses, and checks the
 * nodes, the undo history, the narration and the messages that follow. A test arranges timelines,
 * columns and a span on an EditorRig, runs a command by its row in the drop-down and compares the
 * results. Commands that need typed text open the editor's value prompt, so the row must run
 * before Answer closes the prompt and hands the text to its callback. The remaining tests cover
 * the menu itself, the parsing of amounts and the narration of columns.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"

namespace {

using Nodes = std::vector<std::tuple<float, float, int>>;

// Answers the editor's open value prompt as the user would.
void Answer(Editor& e, const std::string& text, bool accepted) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(e.m_ValuePrompt->IsOpen());
    // The callback is copied and the prompt marked closed before the call, so the callback runs
    // with the prompt already closed and does not depend on the prompt keeping its own copy.
    auto callback = e.m_ValuePrompt->m_OnResult;
    e.m_ValuePrompt->m_Open = false;
    callback(text, accepted);
}

// Rows count from 1 in the order of the drop-down's labels: row 11 is index 10, "Increase
// Parameter Value". There is no bounds check, and row 0 would wrap to a huge index.
void RunRow(Editor& e, size_t row) { e.m_ParameterCommands[row - 1]->Run(); }

}  // namespace

TEST(ParameterEditor, TheDropDownRowsAndWhereItIsListed) {
    EditorRig rig;
    // The bar has to exist before the three editors are constructed, because nothing else runs
    // between their construction and the count of their menus. The count is 3 + (1 + 5) + (1 + 3)
    // + (1 + 8) = 22.
    rig.game->BuildEditorMenuBar();
    SongEditor song;
    TrackEditor track;
    WorldEditor world;
    MenuBar& bar = *rig.game->m_EditorMenuBar;
    // File, View, Play, then each editor's own: the song editor's parameter menu
    // and its five drop-downs, the track's and its three, the world's parameter menu and its eight.
    ASSERT_EQ(bar.MenuCount(), 22u);
    const std::vector<std::string> labels = {
        "Toggle Parameter Editor", "Insert/Edit Control Point", "Delete Parameters", "Insert Existing Value",
        "Insert Next Existing Value", "Insert Default Value", "Insert Alternate Default Value",
        "Eyedrop Parameter Value", "Insert Eyedropped Parameter Value", "Interpolate Parameter Values",
        "Increase Parameter Value", "Decrease Parameter Value", "Fine Increase Parameter Value",
        "Fine Decrease Parameter Value", "Negate Parameter Value", "Multiply Parameter Value",
        "Add To Parameter Value", "Set Interpolation Type: Default", "Set Interpolation Type: Linear",
        "Set Interpolation Type: Cosine", "Set Interpolation Type: None", "Set Interpolation Type: Ease In",
        "Set Interpolation Type: Ease Out", "Toggle Interpolation Type", "Toggle Interpolation Type Reverse"};
    // Indexes start at 0: three common menus and the song editor's six come first, so the track
    // editor's parameter menu is number 9.
    const Menu& menu = *bar.DropDown(9).m_DropDown;
    EXPECT_EQ(&menu, track.m_ParameterMenu.get());
    EXPECT_EQ(bar.DropDown(9).m_Name, "Track Parameters");
    EXPECT_EQ(bar.DropDown(9).m_AccessKey, (KeyBinding{sf::Keyboard::T, false, false, true}));
    ASSERT_EQ(menu.m_Items.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        // Only the beginning is compared, so a label may carry more text after it.
        EXPECT_EQ(static_cast<const MenuCommand*>(menu.m_Items[i])->GetLabel().substr(0, labels[i].size()), labels[i]);
        // The one gap follows "Set Interpolation Type: Ease Out" and sets the two toggle rows
        // apart.
        EXPECT_EQ(menu.m_Items[i]->m_GapAfter, i == 22) << labels[i];
    }
    EXPECT_EQ(static_cast<const MenuCommand*>(menu.m_Items[17])->m_Shortcut,
              (KeyBinding{sf::Keyboard::Backspace, true, false, false}));
    // Listed only for the current song or world editor.
    auto listed = [&] {
        // The flags come back in the order song, track, world.
        std::vector<bool> out;
        for (Editor* e : {static_cast<Editor*>(&song), static_cast<Editor*>(&track), static_cast<Editor*>(&world)})
            out.push_back(e->m_ParameterMenu->m_EntryAvailable);
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<bool>{false, false, false}));
    song.Deactivate();
    world.Deactivate();
    track.Activate();
    EXPECT_EQ(listed(), (std::vector<bool>{false, false, false})) << "the track editor lists no parameter menu";
    track.Deactivate();
    song.Activate();
    EXPECT_EQ(listed(), (std::vector<bool>{true, false, false}));
    song.Deactivate();
    world.Activate();
    EXPECT_EQ(listed(), (std::vector<bool>{false, false, true}));
}

TEST(ParameterEditor, SimplifiedTrackWarningIsShownNotSpoken) {
    EditorRig rig;
    rig.game->m_FlatTrackEnabled = true;
    // Called for its effect: it takes away the messages shown so far, so the list below holds just
    // what the two activations add.
    rig.Messages();
    const size_t spoken = rig.narrator.requests.size();
    rig.editor->Activate();
    // A second activation without a Deactivate between them warns again.
    rig.editor->Activate();
    EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"Warning: Simplified track mode is enabled.\n",
                                                        "Warning: Simplified track mode is enabled.\n"}));
    EXPECT_EQ(rig.narrator.requests.size(), spoken);
}

TEST(ParameterEditor, OperationsOnTheSelectedSpanAndColumns) {
    struct Case {
        const char* what;
        std::function<void(EditorRig&)> arrange;
        std::function<void(EditorRig&)> act;
        Nodes want;
        // Null where the case does not check the narration.
        const char* narration;
    };
    // Some of the sums: at beat 2 the held value is 2, so one step of 1 gives 3 and the later node
    // at 4 stays. Inserting the default over 4..8 removes the nodes at 5 and 6 and puts 0 at both
    // ends. Toggling moves Ease Out (5) on to Default (0), and the earlier node takes the same
    // type instead of its own next one. Interpolating from 0 to 4 over two beats rises by 2 a
    // beat, hence 1 for each half-beat grid step, and sets every node in the span to type 0.
    const std::vector<Case> cases = {
        {"Ctrl+Right between nodes adds held + step at the cursor",
         [](EditorRig& r) { r.Set(0, 0.0f, 2.0f), r.Set(0, 4.0f, 6.0f, 3), r.Select(2.0f, 2.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 11); },
         {{0.0f, 2.0f, 1}, {2.0f, 3.0f, 1}, {4.0f, 6.0f, 3}}, nullptr},
        {"Ctrl+Right with a span grows every node inside, ends included",
         [](EditorRig& r) { r.Set(0, 0.0f, 2.0f), r.Set(0, 4.0f, 6.0f), r.Set(0, 5.0f, 1.0f), r.Select(4.0f, 0.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 11); },
         {{0.0f, 3.0f, 1}, {4.0f, 7.0f, 1}, {5.0f, 1.0f, 1}}, nullptr},
        {"D over 4..8 with nodes at 5, 6 and 9",
         [](EditorRig& r) { r.Set(0, 5.0f, 1.0f), r.Set(0, 6.0f, 2.0f), r.Set(0, 9.0f, 3.0f), r.Select(4.0f, 8.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 6); },
         {{4.0f, 0.0f, 1}, {8.0f, 0.0f, 1}, {9.0f, 3.0f, 1}}, nullptr},
        {"T wraps the later Ease Out to Default and the Linear follows",
         [](EditorRig& r) { r.Set(0, 1.0f, 1.0f, 1), r.Set(0, 3.0f, 2.0f, 5), r.Select(0.0f, 4.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 24); },
         {{1.0f, 1.0f, 0}, {3.0f, 2.0f, 0}}, "interpolation type set to Default\n"},
        {"Ctrl+T without a span turns the node governing the cursor back",
         [](EditorRig& r) { r.Set(0, 1.0f, 1.0f, 1), r.Set(0, 3.0f, 2.0f, 5), r.Select(2.0f, 2.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 25); },
         {{1.0f, 1.0f, 0}, {3.0f, 2.0f, 5}}, "interpolation type set to Default\n"},
        {"Shift+O sets Ease Out inside the span",
         [](EditorRig& r) { r.Set(0, 1.0f, 1.0f, 1), r.Select(0.0f, 2.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 23); },
         {{1.0f, 1.0f, 5}}, "interpolation type set to Ease Out\n"},
        {"Multiply by abc sets every affected value to 0",
         [](EditorRig& r) { r.Set(0, 1.0f, 4.0f), r.Set(0, 2.0f, 5.0f), r.Select(0.0f, 2.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 16), Answer(*r.editor, "abc", true); },
         {{1.0f, 0.0f, 1}, {2.0f, 0.0f, 1}}, nullptr},
        {"Add 2.5 to the held value at the cursor",
         [](EditorRig& r) { r.Set(0, 0.0f, 1.0f), r.Select(1.0f, 1.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 17), Answer(*r.editor, "2.5", true); },
         {{0.0f, 1.0f, 1}, {1.0f, 3.5f, 1}}, nullptr},
        {"Enter on a node, erased text, confirmed: the node goes",
         [](EditorRig& r) { r.Set(0, 0.0f, 1.0f), r.Set(0, 2.0f, 7.0f), r.Select(2.0f, 2.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 2), Answer(*r.editor, "", true); },
         {{0.0f, 1.0f, 1}}, nullptr},
        {"interpolate 0..2 at grid 1/2",
         [](EditorRig& r) { r.Set(0, 0.0f, 0.0f), r.Set(0, 2.0f, 4.0f), r.Select(2.0f, 0.0f); },
         [](EditorRig& r) { RunRow(*r.editor, 10); },
         {{0.0f, 0.0f, 0}, {0.5f, 1.0f, 0}, {1.0f, 2.0f, 0}, {1.5f, 3.0f, 0}, {2.0f, 4.0f, 0}}, nullptr},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        c.arrange(rig);
        c.act(rig);
        EXPECT_EQ(rig.Nodes(0), c.want) << c.what;
        // However many nodes a command touches, it is one history entry, also when its amount came
        // from the prompt.
        EXPECT_EQ(rig.editor->HistorySize(), 1u) << c.what;
        if (c.narration) EXPECT_EQ(rig.Spoken().back(), c.narration) << c.what;
        // Redo has to reach the same nodes from whatever undo left behind, so an undo that
        // restores too little can show up here as a change applied twice.
        rig.editor->Undo();
        rig.editor->Redo();
        EXPECT_EQ(rig.Nodes(0), c.want) << c.what << " (after undo and redo)";
    }
}

TEST(ParameterEditor, ModeZeroPromptsEyedropAndTypedValues) {
    // In mode 0 only row 1 acts.
    {
        EditorRig rig;
        rig.Set(0, 0.0f, 1.0f);
        rig.Select(0.0f, 4.0f);
        rig.editor->m_EditorMode = 0;
        for (size_t row = 2; row <= 25; ++row) RunRow(*rig.editor, row);
        EXPECT_EQ(rig.editor->HistorySize(), 0u);
        EXPECT_FALSE(rig.editor->m_ValuePrompt->IsOpen());
        EXPECT_EQ(rig.Nodes(0), (Nodes{{0.0f, 1.0f, 1}}));
        // Three toggles from mode 0 go 1, 0, 1, which gives the two entry narrations with the exit
        // between them.
        RunRow(*rig.editor, 1);
        RunRow(*rig.editor, 1);
        RunRow(*rig.editor, 1);
        EXPECT_EQ(rig.editor->m_EditorMode.load(), 1);
        const auto spoken = rig.Spoken();
        EXPECT_EQ(std::vector<std::string>(spoken.end() - 3, spoken.end()),
                  (std::vector<std::string>{"parameter editor", "exited parameter editor", "parameter editor"}));
    }
    // Titles and initial texts; a cancelled prompt records nothing.
    {
        EditorRig rig;
        rig.Set(0, 0.0f, 1.5f);
        rig.Select(2.0f, 2.0f);
        // Beat 2 has no node, so the prompt offers to insert and starts with the value held from
        // beat 0. On the node itself, further down, it offers to edit, and an empty confirmed text
        // deletes.
        RunRow(*rig.editor, 2);
        EXPECT_EQ(rig.editor->m_ValuePrompt->m_PromptText.m_String, "INSERT NEW T0 VALUE");
        EXPECT_EQ(rig.editor->m_ValuePrompt->m_TextBox.GetText(), "1.5");
        Answer(*rig.editor, "9", false);
        EXPECT_EQ(rig.editor->HistorySize(), 0u);
        rig.Select(0.0f, 0.0f);
        RunRow(*rig.editor, 2);
        EXPECT_EQ(rig.editor->m_ValuePrompt->m_PromptText.m_String, "EDIT T0 (ERASE TO DELETE)");
        Answer(*rig.editor, "", true);
        rig.editor->Undo();
        EXPECT_EQ(rig.Nodes(0), (Nodes{{0.0f, 1.5f, 1}})) << "one undo brings the node back";
    }
    // C then V: the eyedropped value goes in, and C is no command.
    {
        EditorRig rig;
        rig.Set(1, 0.0f, 7.0f);
        rig.Columns(1, 1);
        rig.Select(3.0f, 3.0f);
        // The eyedropper reads the value held at beat 3 from the node at 0. It outlasts the change
        // of column and span, and goes into the empty timeline 2 with type 0.
        RunRow(*rig.editor, 8);
        EXPECT_EQ(rig.editor->HistorySize(), 0u);
        EXPECT_EQ(rig.Spoken().back(), "value 7 \n");
        rig.Columns(2, 2);
        rig.Select(1.0f, 1.0f);
        RunRow(*rig.editor, 9);
        EXPECT_EQ(rig.Nodes(2), (Nodes{{1.0f, 7.0f, 0}}));
        EXPECT_EQ(rig.editor->HistorySize(), 1u);
    }
}

TEST(ParameterEditor, TypedTextThatIsNoValueChangesNothing) {
    // An empty text deletes only when the cursor is on a node; at beat 2 there is none, so it is
    // refused like the others. 1e99 is a number but too large for a float. Multiply differs: there
    // "abc" counts as 0 and the command still runs.
    for (const char* text : {"abc", "", "1e99"}) {
        EditorRig rig;
        rig.Set(0, 0.0f, 1.0f);
        rig.Select(2.0f, 2.0f);
        rig.game->m_UnsavedEditorChanges = false;
        rig.Messages();
        RunRow(*rig.editor, 2);
        ASSERT_NO_THROW(Answer(*rig.editor, text, true)) << text;
        EXPECT_EQ(rig.Nodes(0), (Nodes{{0.0f, 1.0f, 1}})) << text;
        EXPECT_EQ(rig.editor->HistorySize(), 0u) << text;
        EXPECT_FALSE(rig.game->m_UnsavedEditorChanges) << text;
        EXPECT_EQ(rig.Messages(), std::vector<std::string>{"invalid value"}) << text;
    }
}

TEST(ParameterEditor, AmountsThatAreNoFiniteNumberCountAsZero) {
    // A leading number is enough, so "3x" gives 3. Overflow, infinity and not-a-number all become
    // 0, which keeps them out of the node values.
    const std::vector<std::pair<const char*, float>> cases = {
        {"", 0.0f}, {"abc", 0.0f}, {"1e99", 0.0f}, {"inf", 0.0f}, {"nan", 0.0f}, {"-2.5", -2.5f}, {"3x", 3.0f}};
    for (auto [text, want] : cases) EXPECT_EQ(Editor::ParseAmount(text), want) << text;
}

TEST(ParameterEditor, ColumnNarrationAndEmptyList) {
    EditorRig rig;
    rig.Set(1, 0.0f, 2.0f);
    rig.Set(1, 4.0f, 3.0f);
    rig.Select(4.0f, 4.0f);
    rig.Columns(1, 1);
    rig.editor->AnnounceColumns();
    EXPECT_EQ(rig.Spoken().back(), "parameter 1 T1 value 3  on node.  \n");
    // A range given backwards is spoken in ascending order, and its end may lie past the last
    // timeline, which is 2.
    rig.Columns(3, 1);
    rig.editor->AnnounceColumns();
    EXPECT_EQ(rig.Spoken().back(), "parameters 1 to 3 \n");
    // Column 9 has no timeline, so only the number is spoken, without name or value.
    rig.Columns(9, 9);
    rig.editor->AnnounceColumns();
    EXPECT_EQ(rig.Spoken().back(), "parameter 9  \n");
    // No timelines: the rows change nothing and record no harm.
    rig.editor->m_ParameterTimelines.clear();
    rig.Columns(0, 0);
    // Row 1 is left out because it would switch to mode 0, where the other rows do nothing
    // whatever the list holds.
    for (size_t row = 2; row <= 25; ++row) RunRow(*rig.editor, row);
    EXPECT_EQ(rig.editor->ValueNarration(), "");
    EXPECT_EQ(rig.editor->ParameterNarration(), "parameter 0  ");
}

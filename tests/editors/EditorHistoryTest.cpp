/*
 * Tests the editor's undo history, first with a command that only counts, then with the real
 * parameter edit, delete and paste commands. Each test drives an EditorRig: it sets nodes and a
 * selection, hands a command to ExecuteCommand, and compares nodes, speech and timeline reports
 * after Undo and Redo. Between those calls the selection or the song position is often moved on
 * purpose, which shows what a command stores itself and what it reads afresh when it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "editors/EditorCommand.h"
#include "editors/ParameterEditCommand.h"
#include "editors/PasteParametersCommand.h"
#include "editors/TimelineDeleteCommand.h"

namespace {

// Counts its runs and its destruction; checks the unsaved flag is set before Do.
struct CountingCommand : EditorCommand {
    CountingCommand(std::string name, std::vector<std::string>* dead, Game* game) : dead(dead), game(game) {
        m_Name = std::move(name);
    }
    // The name is logged at destruction, so the vector behind dead must outlive every command that
    // points to it.
    ~CountingCommand() override { dead->push_back(m_Name); }
    void Do() override {
        ++done;
        unsavedAtDo = game->m_UnsavedEditorChanges;
    }
    void Undo() override { ++undone; }
    std::vector<std::string>* dead;
    Game* game;
    int done = 0, undone = 0;
    bool unsavedAtDo = false;
};

}  // namespace

TEST(EditorHistory, ExecuteUndoRedoAndTheirEdges) {
    EditorRig rig;
    Editor& e = *rig.editor;
    // Declared after the rig and therefore destroyed before it. The commands must be gone by then,
    // which the editor reset at the end of the test ensures.
    std::vector<std::string> dead;
    auto make = [&](const std::string& name) { return std::make_unique<CountingCommand>(name, &dead, rig.game.get()); };

    // The six steps: flag, Do, tail dropped, appended, bounded, cursor at the end.
    auto first = make("c0");
    // A plain pointer into a command the history owns; it is good until c0 is pushed out, so its
    // counters are read before the loop.
    CountingCommand* c0 = first.get();
    e.ExecuteCommand(std::move(first));
    EXPECT_TRUE(c0->unsavedAtDo);
    EXPECT_EQ(c0->done, 1);
    EXPECT_EQ(e.UndoCursor(), 1);
    // With c0 this makes 101 commands against a bound of 100, so the oldest, c0, is destroyed and
    // the cursor stays at 100.
    for (int i = 1; i <= 100; ++i) e.ExecuteCommand(make("c" + std::to_string(i)));
    EXPECT_EQ(e.HistorySize(), 100u);
    EXPECT_EQ(e.UndoCursor(), 100);
    EXPECT_EQ(dead, std::vector<std::string>{"c0"});

    // Takes away the messages so far, so that the list compared below holds just the two undos and
    // the redo.
    rig.Messages();
    e.Undo();
    e.Undo();
    EXPECT_EQ(e.UndoCursor(), 98);
    e.Redo();
    EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"undo c100", "undo c99", "redo c99"}));
    EXPECT_EQ(rig.Spoken().back(), "redo c99");
    // A new command after an undo drops the undone entry, once.
    e.ExecuteCommand(make("new"));
    // The cursor stood at 99 of 100, so c100 was the one entry past it.
    EXPECT_EQ(std::count(dead.begin(), dead.end(), "c100"), 1);
    e.Redo();
    EXPECT_EQ(rig.Messages().back(), "nothing to redo");

    // Clearing keeps the unsaved flag and frees each command once.
    rig.game->m_UnsavedEditorChanges = false;
    e.ClearUndoHistory();
    EXPECT_FALSE(rig.game->m_UnsavedEditorChanges);
    // c0 to c100 are 101 commands and "new" is one more; all of them must be dead by now.
    EXPECT_EQ(dead.size(), 101u + 1u);
    std::vector<std::string> sorted = dead;
    std::sort(sorted.begin(), sorted.end());
    // Equal names are neighbours once sorted, so a command destroyed twice would show up as a
    // pair.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a command died twice";
    e.Undo();
    EXPECT_EQ(rig.Messages().back(), "nothing to undo");
    // The editor's own end frees what it still holds.
    e.ExecuteCommand(make("last"));
    // Ends the editor while dead still exists; the rig's destructor then finds an empty pointer.
    rig.editor.reset();
    EXPECT_EQ(dead.back(), "last");
}

TEST(EditorHistory, ParameterEditSnapshotsTheSpanAndReportsAfterTheLock) {
    struct Case {
        const char* what;
        float cursor, anchor;
        std::vector<std::pair<float, float>> before;
    };
    // Between them the rows cover a span without nodes, a span of a single point, and a cursor
    // that lies after its anchor with nodes at both ends and inside.
    const std::vector<Case> cases = {
        {"an empty span gets nodes", 2.0f, 4.0f, {{0.0f, 1.0f}, {6.0f, 2.0f}}},
        {"cursor on anchor snapshots only the cursor", 3.0f, 3.0f, {{2.0f, 1.0f}, {3.0f, 5.0f}, {4.0f, 2.0f}}},
        {"nodes inside are replaced", 4.0f, 0.0f, {{0.0f, 1.0f}, {2.0f, 7.0f}, {4.0f, 3.0f}, {5.0f, 9.0f}}},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        for (auto [p, v] : c.before) rig.Set(0, p, v);
        // Beat 3 lies inside the span of every case, so this untouched timeline shows that undo
        // restores a column the caller did not change.
        rig.Set(2, 3.0f, 8.0f);
        rig.Select(c.cursor, c.anchor);
        const auto original0 = rig.Nodes(0), original2 = rig.Nodes(2);
        // The command is built before the caller's change and executed after it. The old nodes
        // must therefore be taken in the constructor; built later, it would snapshot the changed
        // nodes and undo would bring back nothing.
        auto command = std::make_unique<ParameterEditCommand>(rig.editor.get(), "edit parameter");
        // The caller's change: a node at the cursor, one more at the anchor.
        rig.Set(0, c.cursor, 42.0f);
        // When cursor and anchor are both 3, this writes 43 over the 42 just set, and the edit
        // comes down to one node.
        rig.Set(0, c.anchor, 43.0f);
        rig.editor->ExecuteCommand(std::move(command));
        const auto edited = rig.Nodes(0);
        // Moves the selection far away, so undo has to bring the cursor back from the command's
        // own record and redo cannot lean on the current span.
        rig.Select(50.0f, 50.0f);
        rig.editor->Undo();
        EXPECT_EQ(rig.Nodes(0), original0) << c.what;
        EXPECT_EQ(rig.Nodes(2), original2) << c.what;
        EXPECT_FLOAT_EQ(g_EditorCursor.value, c.cursor) << c.what;
        rig.editor->Redo();
        EXPECT_EQ(rig.Nodes(0), edited) << c.what;
        // One report each for the execution, the undo and the redo.
        ASSERT_EQ(rig.editor->edits.size(), 3u) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(rig.editor->lockFreeAtEdit[i]) << c.what;
            // All three columns are flagged, although only timeline 0 was changed.
            EXPECT_EQ(rig.editor->edits[i], TimelineEditBits(3, true)) << c.what;
        }
    }
}

TEST(EditorHistory, DeleteTakesTheColumnsSelectedWhenItRuns) {
    EditorRig rig;
    for (size_t t = 0; t < 3; ++t)
        for (float p : {1.0f, 2.0f, 3.0f, 6.0f}) rig.Set(t, p, 1.0f + p);
    rig.Select(1.0f, 2.0f);
    // The selected column lies right of the anchor column here; both belong to the range, so two
    // nodes in each of two columns make 4.
    rig.Columns(1, 0);
    const auto before1 = rig.Nodes(1);
    rig.editor->ExecuteCommand(std::make_unique<TimelineDeleteCommand>(rig.editor.get(), "delete parameter edits"));
    EXPECT_EQ(rig.Spoken().back(), "deleted 4 nodes.\n");
    EXPECT_EQ(rig.Nodes(0).size(), 2u);
    EXPECT_EQ(rig.Nodes(2).size(), 4u);
    EXPECT_EQ(rig.editor->edits.back(), (TimelineEditBits{true, true, false}));
    rig.editor->Undo();
    EXPECT_EQ(rig.Nodes(1), before1);
    // Redo with columns 1 and 2 selected, over a span of 1..3.
    rig.Columns(2, 1);
    rig.Select(1.0f, 3.0f);
    // An extra node inside the stored span but in column 2, so the count after the redo tells
    // which span and columns were used.
    rig.T(2).m_Timeline.SetValue(Position(1.5f), 0.0f, 1);
    rig.editor->Redo();
    // Column 1 loses the nodes at 1 and 2, column 2 those at 1, 1.5 and 2, which makes 5. The
    // current span 1..3 would have given 3 + 4 = 7.
    EXPECT_EQ(rig.Spoken().back(), "deleted 5 nodes.\n") << "the stored span 1..2, columns 1 and 2";
    EXPECT_EQ(rig.Nodes(0).size(), 4u);
    for (bool free : rig.editor->lockFreeAtEdit) EXPECT_TRUE(free);
}

TEST(EditorHistory, PasteUndoSeeksBackAndRedoRepeatsThePaste) {
    EditorRig rig;
    rig.Set(1, 0.0f, 1.0f);
    const auto before = rig.Nodes(1);
    const nlohmann::json data = nlohmann::json::parse(
        R"([{"ParameterIndex":1,"Position":0.0,"Value":4.0,"InterpolationType":2},
            {"ParameterIndex":1,"Position":1.5,"Value":6.0}])");
    // The position the undo has to return to; it is changed to 999 before the undo so that a
    // missing seek would show.
    rig.game->m_SongSamplePosition = 44100;
    rig.Select(4.0f, 4.0f);
    rig.editor->ExecuteCommand(std::make_unique<PasteParametersCommand>(rig.editor.get(), data));
    const auto pasted = rig.Nodes(1);
    // Pasted positions count from the cursor: 0 and 1.5 land on 4 and 5.5. The second entry names
    // no interpolation type and gets 1, and the node at beat 0 lies outside the paste and stays.
    EXPECT_EQ(pasted, (std::vector<std::tuple<float, float, int>>{{0.0f, 1.0f, 1}, {4.0f, 4.0f, 2}, {5.5f, 6.0f, 1}}));
    EXPECT_FLOAT_EQ(g_EditorAnchor.value, 5.5f) << "the pasted range ends selected";
    EXPECT_FLOAT_EQ(g_EditorCursor.value, 4.0f);
    EXPECT_EQ(rig.Spoken().back(), "pasted 2 nodes.\n");
    rig.game->m_SongSamplePosition = 999;
    rig.editor->Undo();
    EXPECT_EQ(rig.Nodes(1), before);
    EXPECT_EQ(rig.game->m_SongSamplePosition.load(), 44100) << "undo seeks to the stored sample";
    // Redo must paste at beat 4 again, although the cursor is now at 9.
    rig.Select(9.0f, 9.0f);
    rig.editor->Redo();
    EXPECT_EQ(rig.Nodes(1), pasted);
    // The same paste again at the same cursor replaces rather than doubles.
    rig.Select(4.0f, 4.0f);
    rig.editor->ExecuteCommand(std::make_unique<PasteParametersCommand>(rig.editor.get(), data));
    EXPECT_EQ(rig.Nodes(1), pasted);
    for (bool free : rig.editor->lockFreeAtEdit) EXPECT_TRUE(free);
}

TEST(EditorHistory, CommandsUndoneOverAShorterListTouchOnlyWhatExists) {
    EditorRig rig(3);
    rig.Set(2, 1.0f, 5.0f);
    rig.Select(0.0f, 2.0f);
    rig.Columns(2, 0);
    auto edit = std::make_unique<ParameterEditCommand>(rig.editor.get(), "edit parameter");
    rig.Set(2, 1.0f, 6.0f);
    rig.editor->ExecuteCommand(std::move(edit));
    rig.editor->ExecuteCommand(std::make_unique<TimelineDeleteCommand>(rig.editor.get(), "delete"));
    rig.editor->ExecuteCommand(std::make_unique<PasteParametersCommand>(
        rig.editor.get(), nlohmann::json::parse(R"([{"ParameterIndex":2,"Value":1.0}])")));
    // Shortens the editor's list of pointers; the rig still owns all three timelines. The commands
    // were made for columns up to 2, which the list no longer has.
    rig.editor->m_ParameterTimelines.resize(1);
    rig.editor->Undo();
    rig.editor->Undo();
    rig.editor->Undo();
    rig.editor->Redo();
    // Three undos take the cursor from 3 to 0, and one redo brings it to 1.
    EXPECT_EQ(rig.editor->UndoCursor(), 1);
    // A column past the list: the rows do nothing.
    rig.Columns(7, 7);
    rig.editor->InsertValueOfKind(0);
    EXPECT_TRUE(rig.T(0).m_Timeline.m_Nodes.empty());
}

/*
 * Checks that CopyParameters writes the selected nodes as JSON clipboard text and that
 * PasteParametersCommand turns such JSON back into nodes. A test places nodes in a rig's
 * timelines, picks columns and a span, copies or pastes, then looks at the text, the nodes and the
 * last narration. Positions in the JSON count from the start of the copied span and are added to
 * the cursor on paste. Cursor and anchor are globals, so a span set through the rig also governs a
 * second editor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "editors/PasteParametersCommand.h"

namespace {

using Nodes = std::vector<std::tuple<float, float, int>>;

// Takes the bare element list, without the object a copy wraps around it. The text must be valid
// JSON, or parse throws before the command exists.
void Paste(EditorRig& rig, const std::string& data) {
    rig.editor->ExecuteCommand(
        std::make_unique<PasteParametersCommand>(rig.editor.get(), nlohmann::json::parse(data)));
}

}  // namespace

// Select(8, 4) means the span 4..8. The node at its lower end counts and is written at 4 - 4 = 0,
// the one at 5 at 1; the node at 9 lies outside the span, and timeline 0 outside the columns.
TEST(ParameterClipboard, CopyWritesTheSpanLatestNodeFirst) {
    EditorRig rig;
    rig.Set(1, 4.0f, 2.0f, 2);
    rig.Set(1, 5.0f, 3.0f, 1);
    rig.Set(1, 9.0f, 1.0f);
    rig.Set(0, 4.0f, 8.0f);
    rig.Columns(1, 1);
    rig.Select(8.0f, 4.0f);
    rig.game->m_UnsavedEditorChanges = false;
    rig.editor->CopyParameters();
    EXPECT_EQ(rig.clipboard.text,
              R"({"data":[{"InterpolationType":1,"ParameterIndex":1,"Position":1.0,"Value":3.0},)"
              R"({"InterpolationType":2,"ParameterIndex":1,"Position":0.0,"Value":2.0}],"type":"parameters"})");
    EXPECT_EQ(rig.Spoken().back(), "copied 2 nodes.\n");
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
    EXPECT_FALSE(rig.game->m_UnsavedEditorChanges);
    // Cursor on anchor: only the nodes exactly there, at 0.
    rig.Columns(1, 0);
    rig.Select(4.0f, 4.0f);
    rig.editor->CopyParameters();
    EXPECT_EQ(rig.clipboard.text,
              R"({"data":[{"InterpolationType":1,"ParameterIndex":0,"Position":0.0,"Value":8.0},)"
              R"({"InterpolationType":2,"ParameterIndex":1,"Position":0.0,"Value":2.0}],"type":"parameters"})");
    // An empty span still replaces the clipboard text, with an empty list.
    rig.Select(20.0f, 30.0f);
    rig.editor->CopyParameters();
    EXPECT_EQ(rig.clipboard.text, R"({"data":[],"type":"parameters"})");
    EXPECT_EQ(rig.Spoken().back(), "copied 0 nodes.\n");
}

TEST(ParameterClipboard, PasteTakesWhatItCanAndSkipsTheRest) {
    struct Case {
        const char* what;
        const char* data;
        Nodes want;  // timeline 1 after a paste at beat 2
        int pasted;
    };
    // The rig has timelines 0 to 2, so index 2.5 lands on timeline 2, where `want` does not look,
    // and 3 is skipped. Position 1 gives beat 2 + 1 = 3. The lone object is walked by its members,
    // the numbers 1 and 2.0, and both are skipped.
    const std::vector<Case> cases = {
        {"no InterpolationType: Linear; no Position: at the cursor", R"([{"ParameterIndex":1,"Value":4.0}])",
         {{2.0f, 4.0f, 1}}, 1},
        {"ParameterIndex 2.5 cuts to 2", R"([{"ParameterIndex":2.5,"Value":4.0}])", {}, 1},
        {"1.9 cuts to 1", R"([{"ParameterIndex":1.9,"Value":4.0}])", {{2.0f, 4.0f, 1}}, 1},
        {"past the list", R"([{"ParameterIndex":3,"Value":4.0},{"ParameterIndex":12,"Value":4.0}])", {}, 0},
        {"negative, 1e20, text, missing, not an object",
         R"([{"ParameterIndex":-1},{"ParameterIndex":1e20},{"ParameterIndex":"1"},{"Value":1.0},7,null,[1]])", {}, 0},
        {"a non-number Position gives 0", R"([{"ParameterIndex":1,"Position":"x","Value":4.0}])", {{2.0f, 4.0f, 1}}, 1},
        {"missing or wrongly typed Value gives 0",
         R"([{"ParameterIndex":1,"Position":1},{"ParameterIndex":1,"Position":2,"Value":"7"}])",
         {{3.0f, 0.0f, 1}, {4.0f, 0.0f, 1}}, 2},
        {"InterpolationType 7, -1 and \"2\" paste as Linear; 2.9 as Cosine",
         R"([{"ParameterIndex":1,"Position":0,"InterpolationType":7,"Value":1},
             {"ParameterIndex":1,"Position":1,"InterpolationType":-1,"Value":1},
             {"ParameterIndex":1,"Position":2,"InterpolationType":"2","Value":1},
             {"ParameterIndex":1,"Position":3,"InterpolationType":2.9,"Value":1},
             {"ParameterIndex":1,"Position":4,"InterpolationType":5,"Value":1}])",
         {{2.0f, 1.0f, 1}, {3.0f, 1.0f, 1}, {4.0f, 1.0f, 1}, {5.0f, 1.0f, 2}, {6.0f, 1.0f, 5}}, 5},
        {"an object's members are visited", R"({"a":{"ParameterIndex":1,"Value":2.0}})", {{2.0f, 2.0f, 1}}, 1},
        {"a lone element object is taken for its members", R"({"ParameterIndex":1,"Value":2.0})", {}, 0},
        {"a lone number is one element, skipped", "5", {}, 0},
        {"null has none", "null", {}, 0},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.Select(2.0f, 2.0f);
        ASSERT_NO_THROW(Paste(rig, c.data)) << c.what;
        EXPECT_EQ(rig.Nodes(1), c.want) << c.what;
        EXPECT_EQ(rig.Spoken().back(), "pasted " + std::to_string(c.pasted) + " nodes.\n") << c.what;
    }
}

TEST(ParameterClipboard, CopyInOneEditorPasteInAnother) {
    EditorRig rig;
    rig.Set(2, 1.0f, 5.0f, 4);
    rig.Set(2, 3.0f, 6.0f, 3);
    rig.Columns(2, 0);
    rig.Select(1.0f, 3.0f);
    rig.editor->CopyParameters();
    ProbeEditor other;
    EditableFloatTimeline a("a", "A", 0.0f, 0.0f, 1.0f), b("b", "B", 0.0f, 0.0f, 1.0f), c("c", "C", 0.0f, 0.0f, 1.0f);
    other.m_ParameterTimelines = {&a, &b, &c};
    other.m_SelectedColumn[1] = 0;
    rig.Select(10.0f, 10.0f);
    const nlohmann::json clip = nlohmann::json::parse(rig.clipboard.text);
    // ParameterIndex 2 picks the timeline by its place in the list, whatever column is selected.
    // The nodes from 1 and 3 are written as 0 and 2 and land at 10 and 12, in ascending order
    // although the clipboard has the later one first.
    other.ExecuteCommand(std::make_unique<PasteParametersCommand>(&other, clip["data"]));
    ASSERT_EQ(c.m_Timeline.m_Nodes.size(), 2u);
    EXPECT_FLOAT_EQ(c.m_Timeline.m_Nodes[0].m_Position.value, 10.0f);
    EXPECT_EQ(c.m_Timeline.m_Nodes[0].m_InterpolationType, 4);
    EXPECT_FLOAT_EQ(c.m_Timeline.m_Nodes[1].m_Position.value, 12.0f);
    // The paste moves the anchor from 10 to the last pasted node.
    EXPECT_FLOAT_EQ(g_EditorAnchor.value, 12.0f);
    EXPECT_TRUE(a.m_Timeline.m_Nodes.empty());
}

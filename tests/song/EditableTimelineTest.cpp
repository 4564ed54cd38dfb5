/*
 * Tests the editable timelines: lists of nodes, each with a position, a value and an interpolation
 * kind, that can be loaded from JSON and edited by beat. The tests edit through the timeline's
 * methods and mostly read the nodes in m_Timeline directly to see the effect. Many start from one
 * of two small helper timelines whose held and interpolated values differ, so that a mix-up of the
 * two shows. The eyedropped value is static and shared by all timelines of one value type, so it
 * carries over from one timeline to the next. The last test pins the timelines a new SongData
 * starts with.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "library/SongData.h"
#include "song/EditableTimeline.h"

namespace {
using Json = nlohmann::json;

// The arguments are key, display name, default value, alternate default and step.
EditableFloatTimeline GameSpeed() { return EditableFloatTimeline("gameSpeedChanges", "Game Speed", 1.0f, 0.5f, 0.1f); }

// 0 at beat 0 and 8 at beat 4, linear.
EditableFloatTimeline ZeroToEight() {
    // The line rises by 2 per beat, so at beat 2 the interpolated value is 4 while the held one is
    // still 0.
    EditableFloatTimeline t("x", "X", 0.0f, 0.0f, 1.0f);
    t.m_Timeline.SetValue(Position(0.0f), 0.0f, 0);
    t.m_Timeline.SetValue(Position(4.0f), 8.0f, 0);
    return t;
}
}  // namespace

TEST(EditableTimelineJson, MissingOrUnusableGivesOneDefaultNode) {
    // In turn: no key, an empty list, a list without one usable element (wrong types, text as a
    // value, no value), an object or a bool in place of the list, and a parent that is no object.
    const char* parents[] = {
        R"({})",
        R"({"gameSpeedChanges": []})",
        R"({"gameSpeedChanges": ["a", true, {"v": "x"}, {"p": 1}]})",
        R"({"gameSpeedChanges": {"p": 1, "v": 2}})",
        R"({"gameSpeedChanges": true})",
        R"([1, 2])",
    };
    for (const char* text : parents) {
        EditableFloatTimeline t = GameSpeed();
        // A node that must vanish: a failed load still replaces the old content with the default
        // node.
        t.m_Timeline.SetValue(Position(3.0f), 9.0f, 0);
        SCOPED_TRACE(text);
        EXPECT_FALSE(t.FromJson(Json::parse(text)));
        ASSERT_EQ(t.NodeCount(), 1u);
        EXPECT_EQ(t.m_Timeline.m_Nodes[0].m_Position.value, 0.0f);
        EXPECT_EQ(t.m_Timeline.m_Nodes[0].m_Value, 1.0f);
    }
}

TEST(EditableTimelineJson, ValuesPositionsAndKinds) {
    SongData entry;
    // A bare number in place of the list gives a single node with that value; the default 128 is
    // replaced, not kept beside it.
    EXPECT_TRUE(entry.m_BPMChanges.FromJson(Json::parse(R"({"bpmChanges": 140})")));
    ASSERT_EQ(entry.m_BPMChanges.NodeCount(), 1u);
    EXPECT_EQ(entry.m_BPMChanges.m_Timeline.m_Nodes[0].m_Value, 140.0f);

    struct Case {
        const char* element;
        float position;
        int kind;
    };
    // The long names win over the short ones unless they hold 0, which counts as absent: position
    // 0 with p 2 gives 2, but position 3 with p 2 gives 3. The interpolation kind works alike, and
    // a kind of 6 falls back to 0.
    const Case cases[] = {
        {R"({"position": 0, "p": 2, "v": 1})", 2.0f, 0},
        {R"({"position": 3, "p": 2, "v": 1})", 3.0f, 0},
        {R"({"interpolationType": 0, "i": 4, "v": 1})", 0.0f, 4},
        {R"({"interpolationType": 2, "i": 4, "value": 1})", 0.0f, 2},
        {R"({"p": 1, "v": 1, "i": 6})", 1.0f, 0},
    };
    for (const auto& c : cases) {
        EditableFloatTimeline t = GameSpeed();
        Json parent = {{"gameSpeedChanges", Json::array({Json::parse(c.element)})}};
        SCOPED_TRACE(c.element);
        EXPECT_TRUE(t.FromJson(parent));
        ASSERT_EQ(t.NodeCount(), 1u);
        EXPECT_EQ(t.m_Timeline.m_Nodes[0].m_Position.value, c.position);
        EXPECT_EQ(t.m_Timeline.m_Nodes[0].m_InterpolationType, c.kind);
    }

    EditableBoolTimeline b("flag", "Flag", false, true, true);
    // The number 0 is not taken as a bool, so the second element is skipped and one node remains.
    EXPECT_TRUE(b.FromJson(Json::parse(R"({"flag": [{"p": 1, "v": true}, {"p": 2, "v": 0}]})")));
    EXPECT_EQ(b.NodeCount(), 1u);
    EXPECT_FALSE(b.FromJson(Json::parse(R"({"flag": 1})")));
}

TEST(EditableTimelineAdjust, OperationsOnTheHeldValue) {
    struct Case {
        int op;
        float amount;
        float expected;
    };
    // Op 0 adds the amount times the step of 0.1, so 1 + 0.5 * 0.1 = 1.05, and op 1 subtracts it.
    // Op 4 adds the amount without the step: 1 + 2.5 = 3.5. Op 9 stores 0 and does not keep the
    // old value.
    const Case cases[] = {
        {0, 0.5f, 1.05f}, {0, 1.0f, 1.1f}, {1, 1.0f, 0.9f}, {2, 1.0f, -1.0f},
        {3, 3.0f, 3.0f},  {4, 2.5f, 3.5f}, {9, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        EditableFloatTimeline t = GameSpeed();
        t.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
        t.AdjustValue(c.op, 0.0f, c.amount);
        SCOPED_TRACE(c.op);
        // Adjusting at a node's own beat changes that node and adds none.
        ASSERT_EQ(t.NodeCount(), 1u);
        EXPECT_FLOAT_EQ(t.m_Timeline.m_Nodes[0].m_Value, c.expected);
    }

    // Between two nodes: the earlier node's value, not the interpolated one, at a new node.
    EditableFloatTimeline t = ZeroToEight();
    // The held 0 plus one step of 1 gives 1; starting from the interpolated 4 would give 5.
    t.AdjustValue(0, 2.0f, 1.0f);
    ASSERT_EQ(t.NodeCount(), 3u);
    EXPECT_EQ(t.m_Timeline.m_Nodes[1].m_Position.value, 2.0f);
    EXPECT_EQ(t.m_Timeline.m_Nodes[1].m_Value, 1.0f);

    EditableBoolTimeline b("flag", "Flag", false, true, true);
    b.m_Timeline.SetValue(Position(0.0f), true, 0);
    // Op 2 made -1 of 1 for a float; here the value stays true, as any nonzero number converts to
    // true.
    b.AdjustValue(2, 0.0f, 1.0f);
    EXPECT_TRUE(b.m_Timeline.m_Nodes[0].m_Value);
    b.AdjustValue(1, 0.0f, 1.0f);  // true != true
    EXPECT_FALSE(b.m_Timeline.m_Nodes[0].m_Value);
    // Adding the step true to false gives true again.
    b.AdjustValue(0, 0.0f, 1.0f);
    EXPECT_TRUE(b.m_Timeline.m_Nodes[0].m_Value);

    // The wrap switch off: the adjustment does nothing.
    EditableTimeline<float, Position, false> world("w", "W", 0.0f, 0.0f, 1.0f);
    world.AdjustValue(0, 0.0f, 1.0f);
    EXPECT_TRUE(world.IsEmpty());
}

TEST(EditableTimelineInsert, ValueKinds) {
    // Default, alternate and node values all differ, so a wrong source shows up as a wrong number.
    EditableFloatTimeline t("x", "X", 5.0f, 7.0f, 1.0f);
    t.m_Timeline.SetValue(Position(1.0f), 2.0f, Interpolation_Cosine);
    t.m_Timeline.SetValue(Position(3.0f), 4.0f, 0);
    // The static may still hold a value from another test, so it is set to something the eyedrop
    // must change.
    EditableFloatTimeline::s_EyedroppedValue = 0.0f;
    // Beat 2 is halfway between the nodes, where the cosine curve also stands halfway: 2 + (4 - 2)
    // * 0.5 = 3.
    t.EyedropValueAt(Position(2.0f));
    EXPECT_EQ(EditableFloatTimeline::s_EyedroppedValue, 3.0f);

    struct Case {
        int which;
        float at;
        float expected;
    };
    const Case cases[] = {
        {0, 2.0f, 5.0f},  // default
        {1, 2.0f, 2.0f},  // held, not interpolated
        {1, 0.0f, 2.0f},  // before the first node: the first node's value
        {2, 2.0f, 4.0f},  // next node
        {2, 5.0f, 4.0f},  // past the last node: the last value
        {2, 0.0f, 2.0f},  // before the first node: the nearest node after it
        {3, 2.0f, 7.0f},  // alternate default
        {4, 2.0f, 3.0f},  // eyedropped
        {8, 2.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh copy, since an inserted node would become the held or next value
        // of the following cases.
        EditableFloatTimeline copy = t;
        copy.InsertValueOfKind(c.which, c.at);
        SCOPED_TRACE(testing::Message() << "which " << c.which << " at " << c.at);
        int index = -1;
        TimelineNodeBase* node = copy.FindNodeAt(c.at, &index);
        ASSERT_NE(node, nullptr);
        // The cast is valid because a float timeline holds only TimelineNode<float>.
        EXPECT_EQ(static_cast<TimelineNode<float>*>(node)->m_Value, c.expected);
        // FindNodeAt also returns an earlier node when none lies on the beat, so the position
        // proves that a new one was inserted.
        EXPECT_EQ(node->GetPosition().value, c.at);
    }
    EditableFloatTimeline empty("x", "X", 5.0f, 7.0f, 1.0f);
    // With no node to take a next value from, the default 5 is stored.
    empty.InsertValueOfKind(2, 1.0f);
    EXPECT_EQ(empty.m_Timeline.m_Nodes[0].m_Value, 5.0f);

    // The eyedropped value is one per value type.
    EditableBoolTimeline b("f", "F", false, false, false);
    b.m_Timeline.SetValue(Position(0.0f), true, 0);
    b.EyedropValueAt(Position(0.0f));
    EXPECT_TRUE(EditableBoolTimeline::s_EyedroppedValue);
    EXPECT_EQ(EditableFloatTimeline::s_EyedroppedValue, 3.0f);
}

TEST(EditableTimelineInterpolate, FillsBackwardsRangeAndSwapsTheCallersPositions) {
    EditableFloatTimeline t = ZeroToEight();
    // The range is given backwards. InterpolateRange takes both positions by reference, so the
    // swap is visible here afterwards.
    Position from(4.0f), to(0.0f);
    t.InterpolateRange(from, to, Position(1.0f));
    EXPECT_EQ(from.value, 0.0f);
    EXPECT_EQ(to.value, 4.0f);
    // Steps of 1 from beat 0 to 4 touch five beats. The nodes at both ends are overwritten, not
    // doubled.
    ASSERT_EQ(t.NodeCount(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.m_Timeline.m_Nodes[i].m_Position.value, static_cast<float>(i));
        EXPECT_EQ(t.m_Timeline.m_Nodes[i].m_Value, static_cast<float>(2 * i));
    }
}

TEST(EditableTimelineInterpolate, EqualEndsAndBadSteps) {
    EditableFloatTimeline t = ZeroToEight();
    Position same(2.0f), same2(2.0f);
    // An empty range still writes one node, with the interpolated value at that beat.
    t.InterpolateRange(same, same2, Position(1.0f));
    ASSERT_EQ(t.NodeCount(), 3u);
    EXPECT_EQ(t.m_Timeline.m_Nodes[1].m_Value, 4.0f);

    // Neither step would ever reach the end of the range, so the call must leave the two nodes as
    // they are.
    for (float step : {0.0f, -1.0f}) {
        EditableFloatTimeline u = ZeroToEight();
        Position from(0.0f), to(4.0f);
        u.InterpolateRange(from, to, Position(step));
        EXPECT_EQ(u.NodeCount(), 2u);
    }
    // A step below the grid snaps to 0 and is refused too.
    EditableFloatTimeline u = ZeroToEight();
    Position from(0.0f), to(4.0f);
    u.InterpolateRange(from, to, Position(0.0001f));
    EXPECT_EQ(u.NodeCount(), 2u);
    // A hand-made step too small to move a float far out stops instead of spinning.
    Position tiny;
    // Written straight into value, because the constructor would snap it to 0.
    tiny.value = 1e-6f;
    Position farFrom(1000000.0f), farTo(1000001.0f);
    // Near 1000000 neighbouring floats are 0.0625 apart, so adding 1e-6 changes nothing. The loop
    // ends after the first node, which makes three.
    u.InterpolateRange(farFrom, farTo, tiny);
    EXPECT_EQ(u.NodeCount(), 3u);
}

TEST(EditableTimelineNodes, FindCopyAppendAndClear) {
    EditableFloatTimeline t = ZeroToEight();
    // A value no call returns, so the check shows that the index is written even when no node is
    // found.
    int index = 99;
    EXPECT_EQ(t.FindNodeAt(-1.0f, &index), nullptr);
    EXPECT_EQ(index, 0);
    // Past the last node the last one is found: a lookup gives the nearest node at or before the
    // beat. An empty timeline gives index -1 instead of 0.
    EXPECT_EQ(t.FindNodeAt(5.0f, &index), t.GetNode(1));
    EXPECT_EQ(index, 1);
    EditableFloatTimeline empty;
    EXPECT_EQ(empty.FindNodeAt(1.0f, &index), nullptr);
    EXPECT_EQ(index, -1);

    auto clone = t.Clone();
    EXPECT_EQ(clone->NodeCount(), 2u);
    EXPECT_EQ(clone->m_Key, "x");

    auto snapshot = t.NewEmpty();
    EXPECT_TRUE(snapshot->IsEmpty());
    EXPECT_EQ(snapshot->GetDefaultInterpolation(), Interpolation_Linear);
    snapshot->AppendNodesFrom(t);
    // Appending neither sorts nor merges: the beats are now 0, 4, 0 and become 0, 0, 4 after
    // sorting, with the duplicate kept. InsertNode below replaces instead.
    snapshot->AppendNode(*t.GetNode(0));  // out of order until sorted
    EXPECT_EQ(snapshot->NodeCount(), 3u);
    snapshot->SortByPosition();
    EXPECT_EQ(snapshot->GetNode(2)->GetPosition().value, 4.0f);

    // NewNode makes a node of the timeline's own value type, so it can be filled from text without
    // naming that type.
    auto node = t.NewNode();
    node->SetPosition(Position(2.0f));
    node->ValueFromString("6");
    node->m_InterpolationType = Interpolation_EaseIn;
    t.InsertNode(*node);
    t.InsertNode(*node);  // overwrites, keeps the order
    ASSERT_EQ(t.NodeCount(), 3u);
    EXPECT_EQ(t.ValueTextAt(Position(2.0f)), "6");
    // Halfway from 0 at beat 0 to 6 at beat 2. The ease-in kind sits on the node at beat 2 and
    // does not bend the stretch before it.
    EXPECT_EQ(t.ValueTextAt(Position(1.0f)), "3");

    // Values of another type are ignored.
    EditableBoolTimeline b("f", "F", true, false, false);
    TimelineNode<bool> boolNode;
    t.AppendNode(boolNode);
    t.InsertNode(boolNode);
    t.AppendNodesFrom(b);
    // The key must stay "x" as well: a copy from another type changes nothing at all, not just the
    // nodes.
    t.CopyFrom(b);
    EXPECT_EQ(t.NodeCount(), 3u);
    EXPECT_EQ(t.m_Key, "x");
    EXPECT_EQ(b.ValueTextAt(Position(0.0f)), "not implemented for this type");

    EditableFloatTimeline copy;
    // The target started without key or nodes and takes over key, nodes and step. The return value
    // is the target itself.
    EXPECT_EQ(copy.CopyFrom(t), &copy);
    EXPECT_EQ(copy.m_Key, "x");
    EXPECT_EQ(copy.NodeCount(), 3u);
    EXPECT_EQ(copy.m_Step, 1.0f);

    // Beat 1 had no node, so this adds a fourth at index 1, which EraseAt(1) removes again below.
    t.SetValueFromText(1.0f, "2.5", Interpolation_None);
    EXPECT_EQ(t.m_Timeline.m_Nodes[1].m_Value, 2.5f);
    EXPECT_THROW(t.SetValueFromText(1.0f, "fast", 0), std::invalid_argument);
    t.EraseAt(1);
    EXPECT_EQ(t.NodeCount(), 3u);
    // Only the nodes go; the key and the default value stay usable.
    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.DefaultValue(), 0.0f);
    EXPECT_EQ(t.m_Key, "x");
}

TEST(SongDataTimelines, BuiltWhenTheEntryIsMade) {
    SongData entry;
    struct Case {
        // A reference into entry, so the checks read the song's real timelines and not copies.
        const EditableFloatTimeline& timeline;
        const char* key;
        const char* name;
        float defaultValue, alternate, step;
        size_t nodes;
        int defaultKind;
    };
    // The pauses start without nodes, the others with one node at their default. Only the BPM
    // timeline has None as its default kind.
    const Case cases[] = {
        {entry.m_BPMChanges, "bpmChanges", "BPM", 128.0f, 128.0f, 1.0f, 1, Interpolation_None},
        {entry.m_GameSpeedChanges, "gameSpeedChanges", "Game Speed", 1.0f, 0.5f, 0.1f, 1, Interpolation_Linear},
        {entry.m_Pauses, "pauses", "Pauses", 0.5f, 1.0f, 0.25f, 0, Interpolation_Linear},
        {entry.m_Stretch, "Stretch", "Track Stretch", 1.0f, 2.0f, 0.1f, 1, Interpolation_Linear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.timeline.m_Key, c.key);
        EXPECT_EQ(c.timeline.m_DisplayName, c.name);
        EXPECT_EQ(c.timeline.DefaultValue(), c.defaultValue);
        EXPECT_EQ(c.timeline.m_AlternateDefault, c.alternate);
        EXPECT_EQ(c.timeline.m_Step, c.step);
        EXPECT_EQ(c.timeline.NodeCount(), c.nodes);
        EXPECT_EQ(c.timeline.GetDefaultInterpolation(), c.defaultKind);
        // The pauses have no first node to read.
        if (c.nodes) EXPECT_EQ(c.timeline.m_Timeline.m_Nodes[0].m_Value, c.defaultValue);
    }
    // Both limits agree with the single default BPM node.
    EXPECT_EQ(entry.m_HighestBPM, 128.0f);
    EXPECT_EQ(entry.m_LowestBPM, 128.0f);
}

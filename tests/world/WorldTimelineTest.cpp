// The world's timelines of vec3, colour, rotation and wrap-free float values:
// lookups, edits, JSON and the editors' operations.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "song/EditableTimeline.h"
#include "world/VectorValues.h"

using nlohmann::json;

namespace {

// A position off the musical grid, as hand-edited files can hold.
Position RawPosition(float beats) {
    // The value is written after construction, so it stays exactly as given, whatever Position's
    // constructor does with a beat.
    Position p(0.0f);
    p.value = beats;
    return p;
}

// Takes pairs of beat and x, with y and z at 0. The nodes go in through SetValue, so kind 0
// follows its rules for new and existing nodes.
EditableVec3Timeline Vec3Nodes(const std::vector<std::pair<float, float>>& nodes, int kind = 0) {
    EditableVec3Timeline t;
    for (const auto& [beat, x] : nodes) t.m_Timeline.SetValue(Position(beat), glm::vec3(x, 0, 0), kind);
    return t;
}

float X(const EditableVec3Timeline& t, float beat) { return t.m_Timeline.ValueAt(Position(beat)).x; }

}  // namespace

TEST(WorldTimeline, ValuesAlongTheTimeline) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> nodes;
        int kind;  // of every node
        int defaultKind;
        float at;
        float want;
    };
    // The kinds used here are 1 linear, 2 cosine, 3 none, 4 ease in and 5 ease out. Over the span
    // from 0 to 8, cosine at beat 1 gives about 1.17 where linear gives 2. At the middle, ease in
    // gives about 2.34 and ease out about 5.66, either side of linear's 4.
    const Case cases[] = {
        {"empty: the default", {}, 0, 1, 3, 7},
        {"before the first node", {{2, 5}, {4, 9}}, 1, 1, 0, 5},
        {"after the last node", {{2, 5}, {4, 9}}, 1, 1, 10, 9},
        {"at the last node", {{2, 5}, {4, 9}}, 1, 1, 4, 9},
        {"linear", {{0, 0}, {4, 8}}, 1, 1, 1, 2},
        {"none holds up to the next", {{0, 0}, {4, 8}}, 3, 1, 3.9f, 0},
        {"kind 0 follows the default kind", {{0, 0}, {4, 8}}, 0, 3, 2, 0},
        {"cosine", {{0, 0}, {4, 8}}, 2, 1, 1, 8 * (1 - std::cos(0.25 * M_PI)) / 2},
        {"ease in", {{0, 0}, {4, 8}}, 4, 1, 2, 8 * (1 - std::cos(0.25 * M_PI))},
        {"ease out", {{0, 0}, {4, 8}}, 5, 1, 2, 8 * std::sin(0.25 * M_PI)},
    };
    for (const Case& c : cases) {
        EditableVec3Timeline t = Vec3Nodes(c.nodes, c.kind);
        // No node holds 7, so a result of 7 can only have come from the default. The default kind
        // matters to the kind 0 case: with 3 the value holds at 0, where linear would give 4.
        t.m_Timeline.m_DefaultNode.m_Value = glm::vec3(7, 0, 0);
        t.m_Timeline.m_DefaultInterpolation = c.defaultKind;
        EXPECT_NEAR(X(t, c.at), c.want, 1e-4f) << c.what;
    }
    // Colours blend every component.
    EditableVec4Timeline colour;
    colour.m_Timeline.SetValue(Position(0.0f), glm::vec4(0, 1, 0, 0), 1);
    colour.m_Timeline.SetValue(Position(2.0f), glm::vec4(1, 0, 1, 1), 1);
    // The components sum to 1 at the first node and 3 at the second, so 2 is halfway. Green runs
    // the other way from the rest and is checked on its own.
    const glm::vec4 half = colour.m_Timeline.ValueAt(Position(1.0f));
    EXPECT_FLOAT_EQ(half.r + half.g + half.b + half.a, 2.0f);
    EXPECT_FLOAT_EQ(half.g, 0.5f);
}

TEST(WorldTimeline, ASpanThatSnapsToNothingGivesTheEarlierNode) {
    EditableVec3Timeline vec3;
    // The nodes are assigned directly to keep their raw positions. Dividing by a span that snaps
    // to 0 would spoil the result, so the earlier node's 1 is wanted, not the 3 of a plain linear
    // blend.
    vec3.m_Timeline.m_Nodes = {{RawPosition(0.0f), glm::vec3(1), 1}, {RawPosition(0.0001f), glm::vec3(5), 1}};
    EXPECT_EQ(vec3.m_Timeline.ValueAt(RawPosition(0.00005f)), glm::vec3(1));
    EditableQuatTimeline quat;
    // Rotations get the same check with kind 2, since they blend in their own way.
    quat.m_Timeline.m_Nodes = {{RawPosition(0.0f), math::IdentityQuat(), 2},
                               {RawPosition(0.0001f), math::MakeQuat(1, 0, 0, 0), 2}};
    EXPECT_EQ(quat.m_Timeline.ValueAt(RawPosition(0.00005f)), math::IdentityQuat());
}

TEST(WorldTimeline, RotationsTakeTheShortWayAndFreshOnesAreZero) {
    EditableQuatTimeline fresh;
    // The starting value is four zeros, not the identity rotation. It has to hold for a new
    // timeline, for one made by NewEmpty and for a node made by NewNode.
    const math::Quat zero = math::MakeQuat(0, 0, 0, 0);
    EXPECT_EQ(fresh.m_Timeline.ValueAt(Position(3.0f)), zero);
    auto made = fresh.NewEmpty();
    EXPECT_EQ(static_cast<EditableQuatTimeline&>(*made).m_Timeline.ValueAt(Position(0.0f)), zero);
    auto node = fresh.NewNode();
    EXPECT_EQ(static_cast<TimelineNode<math::Quat>&>(*node).m_Value, zero);

    // 90 degrees about Y, then the same rotation negated plus 20 more: the
    // halfway point is 100 degrees, not a swing the long way round.
    const float d = math::kDegreesPerRadian;
    const math::Quat a = math::EulerXYZToQuat(glm::vec3(0, 90 / d, 0));
    // A quaternion and its negative stand for the same rotation, but the sign makes the dot
    // product of a and b negative. A blend that does not flip one of them would miss the 100
    // degree midpoint.
    const math::Quat b = -math::EulerXYZToQuat(glm::vec3(0, 110 / d, 0));
    EditableQuatTimeline t;
    t.m_Timeline.SetValue(Position(0.0f), a, 1);
    t.m_Timeline.SetValue(Position(2.0f), b, 1);
    const math::Quat mid = t.m_Timeline.ValueAt(Position(1.0f));
    // The absolute value accepts either sign of the result, and a dot product of 1 between unit
    // quaternions means the same rotation. The length is checked separately, since a blend can
    // leave it short of 1.
    EXPECT_NEAR(std::fabs(glm::dot(mid, math::EulerXYZToQuat(glm::vec3(0, 100 / d, 0)))), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(mid), 1.0f, 1e-5f);
}

TEST(WorldTimeline, SettingValuesKeepsOrInheritsKindsAndSanitisesThem) {
    EditableVec3Timeline t = Vec3Nodes({{0, 0}}, 2);
    // Beat 0 already has a node, so this edits it in place, and kind 0 means leaving its kind
    // alone.
    t.m_Timeline.SetValue(Position(0.0f), glm::vec3(3), 0);
    EXPECT_EQ(t.m_Timeline.m_Nodes[0].m_InterpolationType, 2) << "kind 0 keeps an existing node's kind";
    t.m_Timeline.SetValue(Position(4.0f), glm::vec3(4), 0);
    EXPECT_EQ(t.m_Timeline.m_Nodes[1].m_InterpolationType, 2) << "a new node inherits the kind before it";
    for (int kind : {-1, 6, 9}) {
        // The beats come out as 7, 14 and 17, all past the node at 4, so each round adds a node
        // and does not edit an earlier one.
        t.m_Timeline.SetValue(Position(8.0f + static_cast<float>(kind)), glm::vec3(1), kind);
        for (const auto& node : t.m_Timeline.m_Nodes) EXPECT_GE(node.m_InterpolationType, 0) << kind;
    }
}

TEST(WorldTimeline, ReadingFromJson) {
    // beats, xs and kinds run in parallel, one entry for each node expected after reading.
    struct Case {
        const char* what;
        json member;
        bool result;
        std::vector<float> beats;
        std::vector<float> xs;
        std::vector<int> kinds;
    };
    // The 9 in the failing cases is the default value set below: a failed read still leaves one
    // node at beat 0. Of the four entries in the skipped-values case only the one at beat 2
    // survives. The last of them shows that a value which does not parse is not replaced by a good
    // v beside it.
    const Case cases[] = {
        {"a plain value is one node at 0", json{4, 5, 6}, true, {0}, {4}, {0}},
        {"a missing member gives the default", json(), false, {0}, {9}, {0}},
        {"the wrong shape gives the default", json{1, 2}, false, {0}, {9}, {0}},
        {"position 0 falls back to p", json::array({{{"position", 0}, {"p", 2}, {"v", {1, 0, 0}}}}), true, {2}, {1}, {0}},
        {"value wins over v", json::array({{{"p", 1}, {"value", {3, 0, 0}}, {"v", {4, 0, 0}}}}), true, {1}, {3}, {0}},
        {"unparsed values are skipped",
         json::array({{{"p", 1}, {"v", {1, 2}}}, {{"p", 2}, {"v", {2, 0, 0}}}, 5, {{"p", 3}, {"value", "x"}, {"v", {9, 9, 9}}}}),
         true, {2}, {2}, {0}},
        {"kinds -1 and 9 become 0",
         json::array({{{"p", 0}, {"v", {1, 0, 0}}, {"i", -1}}, {{"p", 1}, {"v", {1, 0, 0}}, {"interpolationType", 9}}}),
         true, {0, 1}, {1, 1}, {0, 0}},
        {"interpolationType 0 falls back to i",
         json::array({{{"p", 0}, {"v", {1, 0, 0}}, {"interpolationType", 0}, {"i", 3}}}), true, {0}, {1}, {3}},
        {"unordered nodes are sorted",
         json::array({{{"p", 4}, {"v", {4, 0, 0}}}, {{"p", 1}, {"v", {1, 0, 0}}}}), true, {1, 4}, {1, 4}, {0, 0}},
    };
    for (const Case& c : cases) {
        EditableVec3Timeline t;
        t.m_Key = "position";
        t.m_Timeline.m_DefaultNode.m_Value = glm::vec3(9, 0, 0);
        json parent = json::object();
        // A null member stands for a missing one, so the key is left out and not written as null.
        if (!c.member.is_null()) parent["position"] = c.member;
        EXPECT_EQ(t.FromJson(parent), c.result) << c.what;
        // The loop indexes the nodes by the expected count, so a wrong count has to stop the test
        // here.
        ASSERT_EQ(t.NodeCount(), c.beats.size()) << c.what;
        for (size_t i = 0; i < c.beats.size(); ++i) {
            EXPECT_FLOAT_EQ(t.m_Timeline.m_Nodes[i].m_Position.value, c.beats[i]) << c.what;
            EXPECT_FLOAT_EQ(t.m_Timeline.m_Nodes[i].m_Value.x, c.xs[i]) << c.what;
            EXPECT_EQ(t.m_Timeline.m_Nodes[i].m_InterpolationType, c.kinds[i]) << c.what;
        }
    }
    // The other instances read their own value types.
    EditableVec4Timeline colour;
    colour.m_Key = "Color";
    // An unknown kind becomes 0 here as it does for vec3. The member still counts as read, so the
    // result is true.
    EXPECT_TRUE(colour.FromJson(json{{"Color", json::array({{{"p", 0}, {"v", {1, 0, 0, 1}}, {"i", -1}}})}}));
    EXPECT_EQ(colour.m_Timeline.m_Nodes[0].m_InterpolationType, 0);
    EditableQuatTimeline quat;
    quat.m_Key = "q";
    // A rotation needs four numbers, so three are refused.
    EXPECT_FALSE(quat.FromJson(json{{"q", json{0, 0, 1}}}));
    EditableUnwrappedFloatTimeline offset;
    offset.m_Key = "onTrackOffset";
    EXPECT_TRUE(offset.FromJson(json{{"onTrackOffset", json::array({{{"p", 2}, {"v", 0.5}, {"i", 9}}})}}));
    EXPECT_EQ(offset.m_Timeline.m_Nodes[0].m_InterpolationType, 0);
    // And write the node array back with short keys.
    EXPECT_EQ(colour.m_Timeline.ToJson(), json::array({{{"p", 0.0}, {"v", {1.0, 0.0, 0.0, 1.0}}, {"i", 0}}}));
}

TEST(WorldTimeline, InsertingValuesOfEachKind) {
    struct Case {
        // Kind 0 inserts the default, 1 the value of the node before, 3 the alternate default, 4
        // the eyedropped value and 5 zero.
        int kind;
        float at;
        float want;
    };
    // Nodes 2 at beat 2, 4 at beat 4; default 7, alternate 8, eyedropped 6.
    const Case cases[] = {
        {0, 3, 7}, {1, 3, 2}, {1, 1, 7}, {2, 3, 4}, {2, 5, 4}, {2, 1, 4}, {3, 3, 8}, {4, 3, 6}, {5, 3, 0},
    };
    for (const Case& c : cases) {
        EditableVec3Timeline t = Vec3Nodes({{2, 2}, {4, 4}});
        t.m_Timeline.m_DefaultNode.m_Value = glm::vec3(7, 0, 0);
        t.m_AlternateDefault = glm::vec3(8, 0, 0);
        // The eyedropped value is static, shared by all vec3 timelines, so it is set again in each
        // round and outlives the test.
        EditableVec3Timeline::s_EyedroppedValue = glm::vec3(6, 0, 0);
        t.InsertValueOfKind(c.kind, c.at);
        EXPECT_FLOAT_EQ(X(t, c.at), c.want) << c.kind << " at " << c.at;
    }
    // Kind 2 before a single node: the default.
    EditableVec3Timeline single = Vec3Nodes({{2, 2}});
    single.m_Timeline.m_DefaultNode.m_Value = glm::vec3(7, 0, 0);
    // With two nodes the same call before the first one gave 4. Here there is no second node to
    // take.
    single.InsertValueOfKind(2, 1.0f);
    EXPECT_FLOAT_EQ(X(single, 1.0f), 7.0f);
    // Each instance keeps its own eyedropped value.
    EditableUnwrappedFloatTimeline offset;
    offset.m_Timeline.SetValue(Position(0.0f), 3.0f, 0);
    // Beat 1 is past the only node, so the value picked up is the one in force there, 3, and not
    // that of a node at that beat.
    offset.EyedropValueAt(Position(1.0f));
    EXPECT_FLOAT_EQ(EditableUnwrappedFloatTimeline::s_EyedroppedValue, 3.0f);
    // Holds only while no earlier test in the same process has eyedropped a value from an
    // EditableFloatTimeline.
    EXPECT_FLOAT_EQ(EditableFloatTimeline::s_EyedroppedValue, 0.0f);
}

TEST(WorldTimeline, EditorOperations) {
    // Text entry: colours default alpha to 1, rotations read degrees.
    EditableVec4Timeline colour;
    // Six digits leave the alpha out. It is filled in as 1, so the text read back has eight digits
    // and ends in ff.
    colour.SetValueFromText(0.0f, "ff8000", 0);
    EXPECT_FLOAT_EQ(colour.m_Timeline.m_Nodes[0].m_Value.a, 1.0f);
    EXPECT_EQ(colour.ValueTextAt(Position(0.0f)), "ff8000ff");
    // Text that is not a colour throws, so a caller passing on typed text has to be ready to catch
    // it.
    EXPECT_THROW(colour.SetValueFromText(1.0f, "zz", 0), std::invalid_argument);
    EditableVec3Timeline vec3;
    vec3.SetValueFromText(0.0f, "1, 2.5, -3", 0);
    EXPECT_EQ(vec3.ValueTextAt(Position(0.0f)), "1.000, 2.500, -3.000");

    // Adjusting does nothing in these instances.
    EditableVec3Timeline adjusted = Vec3Nodes({{0, 2}});
    EditableUnwrappedFloatTimeline offset;
    offset.m_Step = 1.0f;
    offset.m_Timeline.SetValue(Position(0.0f), 2.0f, 0);
    // Runs operations 0 to 4 with an amount of 3, which would show in the value of 2 if one of
    // them took effect.
    for (int op = 0; op < 5; ++op) {
        adjusted.AdjustValue(op, 0.0f, 3.0f);
        offset.AdjustValue(op, 0.0f, 3.0f);
    }
    EXPECT_FLOAT_EQ(X(adjusted, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(offset.m_Timeline.ValueAt(Position(0.0f)), 2.0f);

    // Appending leaves the order alone until sorted; other types are ignored.
    EditableVec3Timeline appended = Vec3Nodes({{4, 4}});
    appended.AppendNodesFrom(Vec3Nodes({{1, 1}}));
    appended.AppendNode(TimelineNode<glm::vec3>(Position(2.0f), glm::vec3(2)));
    // A float node cannot go into a vec3 timeline, and neither can the colour nodes on the next
    // line. Both calls leave the count at the three vec3 nodes, at beats 4, 1 and 2.
    appended.AppendNode(TimelineNode<float>(Position(0.0f), 1.0f));
    appended.AppendNodesFrom(colour);
    ASSERT_EQ(appended.NodeCount(), 3u);
    EXPECT_FLOAT_EQ(appended.m_Timeline.m_Nodes[0].m_Position.value, 4.0f);
    appended.SortByPosition();
    EXPECT_FLOAT_EQ(appended.m_Timeline.m_Nodes[0].m_Position.value, 1.0f);
    EXPECT_FLOAT_EQ(appended.m_Timeline.m_Nodes[2].m_Position.value, 4.0f);
    // Copying from another value type must leave the target as it was, not empty it.
    appended.CopyFrom(colour);
    EXPECT_EQ(appended.NodeCount(), 3u);
    EditableVec3Timeline copy;
    copy.CopyFrom(appended);
    EXPECT_EQ(copy.NodeCount(), 3u);

    // Interpolating a range whose ends coincide writes one node there.
    EditableVec3Timeline range = Vec3Nodes({{0, 0}, {4, 8}}, 1);
    Position from(2.0f);
    Position to(2.0f);
    // The ends are passed as variables because the call may change them. Beat 2 lies halfway from
    // 0 to 8, so the new node holds 4 and lands between the two old ones.
    range.InterpolateRange(from, to, Position(1.0f));
    ASSERT_EQ(range.NodeCount(), 3u);
    EXPECT_FLOAT_EQ(range.m_Timeline.m_Nodes[1].m_Value.x, 4.0f);
    // A reversed range is swapped and filled per component.
    EditableQuatTimeline turns;
    const float d = math::kDegreesPerRadian;
    turns.m_Timeline.SetValue(Position(0.0f), math::IdentityQuat(), 3);
    turns.m_Timeline.SetValue(Position(4.0f), math::EulerXYZToQuat(glm::vec3(0, 80 / d, 0)), 3);
    Position a(4.0f);
    Position b(0.0f);
    // The call swaps a and b in the caller too, so a reads 0 afterwards. Steps of one beat from 0
    // to 4 give five nodes.
    turns.InterpolateRange(a, b, Position(1.0f));
    EXPECT_FLOAT_EQ(a.value, 0.0f);
    ASSERT_EQ(turns.NodeCount(), 5u);
    // A quarter of the way to 80 degrees is 20. The nodes are of kind 3, which would hold 0
    // degrees at beat 1, so the fill does blend between the ends.
    EXPECT_NEAR(std::fabs(glm::dot(turns.m_Timeline.m_Nodes[1].m_Value, math::EulerXYZToQuat(glm::vec3(0, 20 / d, 0)))),
                1.0f, 1e-5f);

    // Node text and JSON.
    TimelineNode<glm::vec4> node;
    node.ValueFromString("00ff00");
    EXPECT_EQ(node.ValueToString(), "00ff00ff");
    EXPECT_EQ(node.ValueToJson(), (json{0.0, 1.0, 0.0, 1.0}));
    // Two numbers do not make a colour. The node then goes to zero and does not keep the green it
    // held.
    node.ValueFromJson(json{1, 2});
    EXPECT_EQ(node.m_Value, glm::vec4(0.0f));
}

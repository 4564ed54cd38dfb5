/*
 * Checks the Timeline template, a list of nodes sorted by position that answers with a value at
 * any position. SetValue inserts or overwrites nodes and settles their interpolation kind, ValueAt
 * blends between two neighbours, and the JSON functions replace or write the whole list. The
 * search tests fix which index is returned around the nodes, which differs between the two lookup
 * functions. Float, bool and double-keyed timelines are covered separately because their value
 * conversions and key comparisons differ.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Random.h"
#include "song/Timeline.h"

using FloatTimeline = Timeline<float, Position, true>;
using BoolTimeline = Timeline<bool, Position, true>;

namespace {
// The first node sits at beat 0 and both nodes share one kind, so a test on the span between them
// depends on that kind alone.
FloatTimeline TwoNodes(float a, float b, float at2, int kind) {
    FloatTimeline t;
    t.SetValue(Position(0.0f), a, kind);
    t.SetValue(Position(at2), b, kind);
    return t;
}
}  // namespace

TEST(TimelineValueAt, InterpolationKinds) {
    struct Case {
        int kind;
        float at;
        float expected;
    };
    // Halfway, linear and cosine both give 5, so cosine is also read a quarter of the way: (1 -
    // cos 45°) / 2 x 10 = 1.464. Ease-in halfway is (1 - cos 45°) x 10 = 2.929 and ease-out is sin
    // 45° x 10 = 7.071. None holds the left value right up to the next node.
    const Case cases[] = {
        {Interpolation_Linear, 2.0f, 5.0f},   {Interpolation_Cosine, 2.0f, 5.0f},
        {Interpolation_Cosine, 1.0f, 1.464f}, {Interpolation_EaseIn, 2.0f, 2.929f},
        {Interpolation_EaseOut, 2.0f, 7.071f}, {Interpolation_None, 3.99f, 0.0f},
        {Interpolation_None, 0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        FloatTimeline t = TwoNodes(0.0f, 10.0f, 4.0f, c.kind);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.at);
        EXPECT_NEAR(t.ValueAt(Position(c.at)), c.expected, 0.001f);
    }
}

TEST(TimelineValueAt, DefaultKindAppliesToNodesOfKindZero) {
    FloatTimeline t = TwoNodes(0.0f, 10.0f, 4.0f, 0);
    // The default is looked up when a value is read, so changing it alters the result without
    // touching the nodes.
    t.m_DefaultInterpolation = Interpolation_None;
    EXPECT_EQ(t.ValueAt(Position(2.0f)), 0.0f);
    t.m_DefaultInterpolation = Interpolation_Linear;
    EXPECT_EQ(t.ValueAt(Position(2.0f)), 5.0f);
}

TEST(TimelineValueAt, OutsideTheNodesAndEmpty) {
    FloatTimeline t = TwoNodes(3.0f, 10.0f, 4.0f, Interpolation_Linear);
    // Moved directly, which skips sorting; beat 1 is still before beat 4, so the order holds.
    t.m_Nodes[0].m_Position = Position(1.0f);
    // Outside the nodes the nearest end value is held, with no extrapolation.
    EXPECT_EQ(t.ValueAt(Position(-2.0f)), 3.0f);
    EXPECT_EQ(t.ValueAt(Position(4.0f)), 10.0f);
    EXPECT_EQ(t.ValueAt(Position(100.0f)), 10.0f);
    FloatTimeline empty;
    // With no nodes, the value comes from m_DefaultNode.
    empty.m_DefaultNode.m_Value = 42.0f;
    EXPECT_EQ(empty.ValueAt(Position(1.0f)), 42.0f);
}

TEST(TimelineValueAt, WrapTakesTheOtherWayRound) {
    const TimelineWrapRange range{0.0f, 360.0f, true};
    struct Case {
        float from, to, at, expected;
    };
    // The flag takes the way through the range's edge, not the shorter way. From 350 to 10 that is
    // 20 upwards: a quarter gives 355, and three quarters give 365, which wraps to 5. From 0 to 90
    // it is 270 downwards: halfway is -135, which wraps to 225.
    const Case cases[] = {
        {350.0f, 10.0f, 0.25f, 355.0f},
        {350.0f, 10.0f, 0.75f, 5.0f},
        {0.0f, 90.0f, 0.5f, 225.0f},
    };
    for (const auto& c : cases) {
        FloatTimeline t;
        // Only the left node carries the flag, and that is enough for the span after it.
        t.SetValue(Position(0.0f), c.from, Interpolation_Linear, true);
        t.SetValue(Position(1.0f), c.to, Interpolation_Linear);
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " at " << c.at);
        EXPECT_NEAR(t.ValueAt(Position(c.at), range), c.expected, 1e-3f);
        // The range disabled, or the flag off, interpolates plainly.
        EXPECT_NEAR(t.ValueAt(Position(c.at)), c.from + (c.to - c.from) * c.at, 1e-3f);
    }
    // With the third template argument false the flag is ignored even when a range is passed, so
    // the result is again 265.
    Timeline<float, Position, false> off;
    off.SetValue(Position(0.0f), 350.0f, Interpolation_Linear, true);
    off.SetValue(Position(1.0f), 10.0f, Interpolation_Linear);
    EXPECT_NEAR(off.ValueAt(Position(0.25f), range), 265.0f, 1e-3f);
}

// Blending false and true gives a fraction above zero, which counts as true, so a span with a true
// node at either end reads true in between. Only exactly at a false node, or after the last one,
// is it false.
TEST(TimelineValueAt, BoolIsTrueBetweenNodesUnlessHeld) {
    BoolTimeline t;
    t.SetValue(Position(0.0f), false, Interpolation_Linear);
    t.SetValue(Position(2.0f), true, Interpolation_Linear);
    t.SetValue(Position(4.0f), false, Interpolation_Linear);
    EXPECT_FALSE(t.ValueAt(Position(0.0f)));  // exactly at a false node
    EXPECT_TRUE(t.ValueAt(Position(1.0f)));
    EXPECT_TRUE(t.ValueAt(Position(3.0f)));
    EXPECT_FALSE(t.ValueAt(Position(5.0f)));
    // The left node's kind governs the span, so holding it keeps false until beat 2.
    t.m_Nodes[0].m_InterpolationType = Interpolation_None;
    EXPECT_FALSE(t.ValueAt(Position(1.0f)));
}

TEST(TimelineSearch, FindsTheLastNodeAtOrBefore) {
    FloatTimeline t;
    for (int i = 0; i < 9; ++i) t.SetValue(Position(static_cast<float>(i * 2)), static_cast<float>(i), 1);
    // A position before the first node gives kBeforeFirst, while an empty timeline, checked at the
    // end, gives -1.
    EXPECT_EQ(t.IndexAtOrBefore(-1.0f), FloatTimeline::kBeforeFirst);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(t.IndexAtOrBefore(static_cast<float>(i * 2)), i);
        // A position in the gap belongs to the node on its left, and past the last node the last
        // index is returned.
        EXPECT_EQ(t.IndexAtOrBefore(static_cast<float>(i * 2) + 1.5f), i);
    }
    EXPECT_EQ(FloatTimeline().IndexAtOrBefore(3.0f), -1);
}

TEST(TimelineSetValue, KindsAndOrder) {
    FloatTimeline t;
    t.SetValue(Position(2.0f), 1.0f, Interpolation_Cosine);
    // A kind of 0 means "not given", so only the value changes.
    t.SetValue(Position(2.0f), 5.0f, 0);  // existing node keeps its kind
    ASSERT_EQ(t.m_Nodes.size(), 1u);
    EXPECT_EQ(t.m_Nodes[0].m_Value, 5.0f);
    EXPECT_EQ(t.m_Nodes[0].m_InterpolationType, Interpolation_Cosine);

    t.SetValue(Position(1.0f), 3.0f, 0);  // new node before the first takes its kind
    ASSERT_EQ(t.m_Nodes.size(), 2u);
    EXPECT_EQ(t.m_Nodes[0].m_Position.value, 1.0f);
    EXPECT_EQ(t.m_Nodes[0].m_InterpolationType, Interpolation_Cosine);

    // There is no node at beat 8 yet, so the kind comes from the node before it, at beat 2.
    t.SetValue(Position(8.0f), 4.0f, 7);  // out of range: stored as 0, then inherited
    EXPECT_EQ(t.m_Nodes.back().m_InterpolationType, Interpolation_Cosine);
    // The node exists now, and -1 is out of range too, so it counts as 0 and the stored kind
    // stays.
    t.SetValue(Position(8.0f), 4.0f, -1);
    EXPECT_EQ(t.m_Nodes.back().m_InterpolationType, Interpolation_Cosine);

    FloatTimeline fresh;
    // With no other node to inherit from, the out-of-range kind remains 0.
    fresh.SetValue(Position(3.0f), 1.0f, 9);
    EXPECT_EQ(fresh.m_Nodes[0].m_InterpolationType, 0);

    // Wrap flag: set when given, kept when not.
    t.SetValue(Position(2.0f), 6.0f, 0, true);
    t.SetValue(Position(2.0f), 7.0f, 0);
    // The nodes are now at beats 1, 2 and 8, so index 1 is the one at beat 2.
    EXPECT_TRUE(t.m_Nodes[1].m_Wrap);

    for (float at : {5.0f, 0.5f, 3.0f, 1.5f}) t.SetValue(Position(at), at, 1);
    // Strictly increasing keys prove both the order and that no position occurs twice.
    for (size_t i = 1; i < t.m_Nodes.size(); ++i) EXPECT_LT(t.m_Nodes[i - 1].Key(), t.m_Nodes[i].Key());
}

TEST(TimelineSetValue, SecondsKeyedMapsCompareDoubles) {
    Timeline<double, double> pauses;
    pauses.SetValue(2.0, 1.0, 0);
    // As floats both keys would round to 2 and merge into one node.
    pauses.SetValue(2.0000001, 3.0, 0);  // a distinct key in double
    // Matches the first key exactly, so it overwrites 1 with 5 and adds no node.
    pauses.SetValue(2.0, 5.0, 0);
    ASSERT_EQ(pauses.m_Nodes.size(), 2u);
    EXPECT_EQ(pauses.m_Nodes[0].m_Value, 5.0);
    EXPECT_EQ(pauses.m_Nodes[0].GetPosition().value, 2.0f);
}

TEST(TimelineJson, ReadsBothKeyFormsAndInherits) {
    FloatTimeline t;
    // The second node has a long-form position of 0, and the short form's 3 is used instead. It
    // names no kind, so it inherits cosine from the node before.
    t.FromJson(nlohmann::json::parse(R"([{"p":1,"v":2,"i":2},{"position":0,"p":3,"v":4}])"));
    ASSERT_EQ(t.m_Nodes.size(), 2u);
    EXPECT_EQ(t.m_Nodes[0].m_Position.value, 1.0f);
    EXPECT_EQ(t.m_Nodes[0].m_Value, 2.0f);
    EXPECT_EQ(t.m_Nodes[0].m_InterpolationType, Interpolation_Cosine);
    EXPECT_EQ(t.m_Nodes[1].m_Position.value, 3.0f);
    EXPECT_EQ(t.m_Nodes[1].m_Value, 4.0f);
    EXPECT_EQ(t.m_Nodes[1].m_InterpolationType, Interpolation_Cosine);

    // When both forms hold a usable value the long one wins: 6 over 9, and kind 4 over 1. The two
    // nodes read earlier are gone, since reading replaces the list.
    t.FromJson(nlohmann::json::parse(R"([{"position":2,"value":6,"v":9,"interpolationType":4,"i":1}])"));
    ASSERT_EQ(t.m_Nodes.size(), 1u);
    EXPECT_EQ(t.m_Nodes[0].m_Position.value, 2.0f);
    EXPECT_EQ(t.m_Nodes[0].m_Value, 6.0f);
    EXPECT_EQ(t.m_Nodes[0].m_InterpolationType, Interpolation_EaseIn);
}

TEST(TimelineJson, OtherShapes) {
    struct Case {
        const char* json;
        size_t nodes;
        float value;  // of the first node
    };
    // A bare number or bool becomes a single node. An object, a string or null gives no nodes, and
    // an array gives one node per element even when its members have the wrong type.
    const Case cases[] = {
        {"5", 1, 5.0f},
        {"true", 1, 1.0f},
        {"{\"p\":1,\"v\":2}", 0, 0.0f},
        {"\"text\"", 0, 0.0f},
        {"null", 0, 0.0f},
        {"[{\"p\":\"x\",\"v\":\"y\"}]", 1, 0.0f},  // mistyped members default
        {"[]", 0, 0.0f},
    };
    for (const auto& c : cases) {
        FloatTimeline t;
        // A node that must disappear in every case, even when the JSON provides nothing.
        t.SetValue(Position(9.0f), 9.0f, 1);
        t.FromJson(nlohmann::json::parse(c.json));
        SCOPED_TRACE(c.json);
        ASSERT_EQ(t.m_Nodes.size(), c.nodes);
        if (c.nodes) EXPECT_EQ(t.m_Nodes[0].m_Value, c.value);
    }
    FloatTimeline withFallback;
    // With a fallback value, JSON that gives no nodes produces one at beat 0 instead.
    withFallback.FromJson(nlohmann::json::object(), 7.5f);
    ASSERT_EQ(withFallback.m_Nodes.size(), 1u);
    EXPECT_EQ(withFallback.m_Nodes[0].m_Value, 7.5f);
    EXPECT_EQ(withFallback.m_Nodes[0].m_Position.value, 0.0f);

    BoolTimeline b;
    // A bool timeline does not take a bare number, and in the array below the number 1 reads as
    // false, not true.
    b.FromJson(nlohmann::json::parse("5"));
    EXPECT_TRUE(b.m_Nodes.empty());
    b.FromJson(nlohmann::json::parse(R"([{"p":1,"v":true},{"p":2,"v":1}])"));
    ASSERT_EQ(b.m_Nodes.size(), 2u);
    EXPECT_TRUE(b.m_Nodes[0].m_Value);
    EXPECT_FALSE(b.m_Nodes[1].m_Value);
}

TEST(TimelineJson, OutOfRangePositionIsClampedNotUndefined) {
    FloatTimeline t;
    t.FromJson(nlohmann::json::parse(R"([{"p":1e300,"v":1},{"p":-1e40,"v":2}])"));
    ASSERT_EQ(t.m_Nodes.size(), 2u);
    // Sorting puts the second input first. Converting a float outside the int range is undefined
    // in C++, so the beat has to be limited before the conversion.
    EXPECT_EQ(t.m_Nodes[0].m_Position.wholeBeat, std::numeric_limits<int32_t>::min());
    // This is 2^31 - 128, the largest float below 2^31; the int maximum itself has no exact float.
    EXPECT_EQ(t.m_Nodes[1].m_Position.wholeBeat, 2147483520);
}

TEST(TimelineJson, RoundTrip) {
    FloatTimeline t;
    t.SetValue(Position(0.5f), 1.25f, Interpolation_EaseOut, true);
    t.SetValue(Position(2.0f), -3.0f, Interpolation_None);
    nlohmann::json j = t.ToJson();
    // Only the short keys are written, and they appear in alphabetical order because nlohmann's
    // default object sorts them.
    EXPECT_EQ(j.dump(), R"([{"i":5,"p":0.5,"v":1.25},{"i":3,"p":2.0,"v":-3.0}])");
    FloatTimeline back;
    back.FromJson(j);
    ASSERT_EQ(back.m_Nodes.size(), 2u);
    EXPECT_EQ(back.m_Nodes[0].m_InterpolationType, Interpolation_EaseOut);
    // The wrap flag is lost on a round trip, so it has to be set again after loading.
    EXPECT_FALSE(back.m_Nodes[0].m_Wrap);  // not stored
    EXPECT_EQ(back.m_Nodes[1].m_Value, -3.0f);

    BoolTimeline b;
    b.SetValue(Position(1.0f), true, 1);
    EXPECT_EQ(b.ToJson().dump(), R"([{"i":1,"p":1.0,"v":true}])");
}

TEST(TimelineNodeValues, ConversionsByType) {
    TimelineNode<float> f;
    f.m_Value = 2.71828f;
    EXPECT_EQ(f.ValueToString(), "2.718");
    f.ValueFromString("1.5");
    EXPECT_EQ(f.m_Value, 1.5f);
    // Text that is no number, or one too large for a float, throws, so callers passing user input
    // must be ready to catch.
    EXPECT_THROW(f.ValueFromString("abc"), std::invalid_argument);
    EXPECT_THROW(f.ValueFromString("1e99"), std::out_of_range);
    f.ValueFromJson(nlohmann::json(3));
    EXPECT_EQ(f.m_Value, 3.0f);
    // JSON of the wrong type does not throw and is not parsed: the value becomes 0.
    f.ValueFromJson(nlohmann::json("3"));
    EXPECT_EQ(f.m_Value, 0.0f);
    EXPECT_TRUE(f.ValueToJson().is_number_float());

    TimelineNode<bool> b;
    EXPECT_EQ(b.ValueToString(), "not implemented for this type");
    b.ValueFromJson(nlohmann::json(true));
    EXPECT_TRUE(b.m_Value);
    // Bool has no text conversion, so even "true" resets the value to false. A single node also
    // gives null JSON, although a whole bool timeline does write its values.
    b.ValueFromString("true");
    EXPECT_FALSE(b.m_Value);
    EXPECT_TRUE(b.ValueToJson().is_null());

    TimelineNode<double, double> seconds;
    seconds.m_Value = 4.0;
    // A node with a double value cannot read JSON, so 9 is not taken and 4 is cleared to 0.
    seconds.ValueFromJson(nlohmann::json(9));
    EXPECT_EQ(seconds.m_Value, 0.0);
    seconds.SetPosition(Position(1.5f));
    EXPECT_EQ(seconds.m_Position, 1.5);
    EXPECT_EQ(seconds.GetPosition().numerator, 1);
    EXPECT_EQ(seconds.GetPosition().denominator, 2);
}

TEST(TimelineSetValue, BulkInsertMatchesOneByOne) {
    // Shuffled positions with repeats and kind 0 (inherited at insertion time).
    platform::Srand(11);
    for (int round = 0; round < 20; ++round) {
        std::vector<TimelineNode<float>> pending;
        // 60 nodes share 40 possible half-beat positions, so every round has repeats. The kinds
        // run from -1 to 6, which includes 0 and values out of range.
        for (int i = 0; i < 60; ++i)
            pending.emplace_back(Position(static_cast<float>(platform::Rand() % 40) * 0.5f),
                                 static_cast<float>(platform::Rand() % 100), platform::Rand() % 8 - 1);
        FloatTimeline bulk;
        FloatTimeline single;
        // Odd rounds start with a node in place, so the bulk insert also has to merge into a list
        // that is not empty.
        if (round % 2) {
            bulk.SetValue(Position(3.0f), 1.0f, Interpolation_EaseOut);
            single.SetValue(Position(3.0f), 1.0f, Interpolation_EaseOut);
        }
        bulk.SetValues(pending);
        // The order of pending matters: a later repeat overwrites an earlier value, and an
        // inherited kind depends on the nodes present at that moment.
        for (const auto& p : pending) single.SetValue(p.m_Position, p.m_Value, p.m_InterpolationType);
        ASSERT_EQ(bulk.m_Nodes.size(), single.m_Nodes.size());
        for (size_t i = 0; i < bulk.m_Nodes.size(); ++i) {
            EXPECT_EQ(bulk.m_Nodes[i].Key(), single.m_Nodes[i].Key());
            EXPECT_EQ(bulk.m_Nodes[i].m_Value, single.m_Nodes[i].m_Value);
            EXPECT_EQ(bulk.m_Nodes[i].m_InterpolationType, single.m_Nodes[i].m_InterpolationType);
        }
    }
}

TEST(TimelineFindNodeAtOrBefore, IndicesOfEmptyBeforeExactAndBetween) {
    FloatTimeline t;
    // Starts at a value no lookup returns, to show that the index is written even when nothing is
    // found.
    int index = 99;
    EXPECT_EQ(t.FindNodeAtOrBefore(Position(3.0f), index), nullptr);
    EXPECT_EQ(index, -1);
    t.SetValue(Position(2.0f), 1.0f, 0);
    t.SetValue(Position(4.0f), 2.0f, 0);
    t.SetValue(Position(8.0f), 3.0f, 0);
    struct Case {
        float at;
        int index;
        float value;  // 0: no node
    };
    // Before the first node the result is null but the index is 0, the same index as for the first
    // node itself, so callers must test the pointer.
    for (const Case& c : {Case{1.0f, 0, 0.0f}, Case{2.0f, 0, 1.0f}, Case{3.5f, 0, 1.0f}, Case{4.0f, 1, 2.0f},
                          Case{7.75f, 1, 2.0f}, Case{8.0f, 2, 3.0f}, Case{100.0f, 2, 3.0f}}) {
        const auto* node = t.FindNodeAtOrBefore(Position(c.at), index);
        EXPECT_EQ(index, c.index) << c.at;
        if (c.value == 0.0f) {
            EXPECT_EQ(node, nullptr) << c.at;
        } else {
            ASSERT_NE(node, nullptr) << c.at;
            EXPECT_EQ(node->m_Value, c.value) << c.at;
        }
    }
}

/*
 * Pins down the state of a new track and the rules its queries follow: default control points,
 * timelines and sample table, the knots and lengths of the spline beneath, how stored track types
 * read in play, and which lane objects lie near a position. Tests that depend on a mission or on
 * the number of inputs create a ScopedGame first, since those answers come from shared game state
 * and not from the track. Many cases run as tables of input and expected result, so a new rule is
 * usually one more row.
 */
#include <gtest/gtest.h>

#include "campaign/MissionNode.h"
#include "core/ProtectedObjectAccess.h"
#include "song/TrackTestSupport.h"

using namespace tracktest;

TEST(Track, NewTrackIsTheDefaultStraightTrack) {
    Track track;
    ASSERT_EQ(track.m_ControlPoints.size(), 4u);
    const float z[4] = {0.0f, 100.0f, 300.0f, 400.0f};
    for (int i = 0; i < 4; ++i) {
        ExpectNear(track.m_ControlPoints[i].position, math::Vec3(0.0f, 0.0f, z[i]), 0.0f);
        ExpectNear(track.m_ControlPoints[i].up, math::Vec3(0.0f, 1.0f, 0.0f), 0.0f);
        EXPECT_FALSE(track.m_ControlPoints[i].IsAnchor);
    }
    EXPECT_EQ(track.SplineVersion, 1);
    EXPECT_FALSE(track.TrackLoop);
    EXPECT_FALSE(track.m_CustomPitch);
    EXPECT_EQ(track.TrackStartOffset, 0.0f);

    struct NodeCase {
        const char* what;
        const EditableFloatTimeline& timeline;
        float value;
    };
    const NodeCase nodes[] = {{"cameraPitch", track.m_CameraPitch, 1.0f},
                              {"leftWallPosition", track.m_LeftWallPosition, -8.0f},
                              {"rightWallPosition", track.m_RightWallPosition, 8.0f}};
    for (const NodeCase& c : nodes) {
        // Stops the test when the node is missing, since the lines below index the first node.
        ASSERT_EQ(c.timeline.m_Timeline.m_Nodes.size(), 1u) << c.what;
        EXPECT_EQ(c.timeline.m_Timeline.m_Nodes[0].m_Position.value, 0.0f) << c.what;
        EXPECT_EQ(c.timeline.m_Timeline.m_Nodes[0].m_Value, c.value) << c.what;
        EXPECT_EQ(c.timeline.m_Timeline.m_Nodes[0].m_InterpolationType, 0) << c.what;
    }
    ASSERT_EQ(track.m_CameraXPositionFollowsTrackCenter.m_Timeline.m_Nodes.size(), 1u);
    EXPECT_TRUE(track.m_CameraXPositionFollowsTrackCenter.m_Timeline.m_Nodes[0].m_Value);
    ASSERT_EQ(track.m_TrackLines.m_Nodes.size(), 1u);
    EXPECT_EQ(track.m_TrackLines.m_Nodes[0].m_Value, Track::TrackLines_Shown);
    EXPECT_EQ(track.m_TrackLines.m_Nodes[0].m_InterpolationType, Interpolation_Linear);
    EXPECT_TRUE(track.m_KeptTrackObjects.is_object());
    EXPECT_TRUE(track.m_Cylinder.IsEmpty());
    EXPECT_TRUE(track.m_TrackTypes.m_Nodes.empty());

    // Keys, names and kinds of a few parameter timelines.
    EXPECT_EQ(track.m_CameraPitch.m_Timeline.m_DefaultInterpolation, Interpolation_Cosine);
    EXPECT_EQ(track.m_Cylinder.m_Timeline.m_DefaultInterpolation, Interpolation_Linear);
    EXPECT_EQ(track.m_CameraBarrelRoll[3].m_Key, "cameraBarrelRoll");
    // The comparison is exact, so the trailing space is part of the expected name.
    EXPECT_EQ(track.m_LeftZZHeight[0].m_DisplayName, "ZZ0 Height ");
    EXPECT_EQ(track.m_TrackMiddle[2].m_Step, 2.666f);
    EXPECT_EQ(track.m_CameraBarrelRoll[1].DefaultValue(), 1.0f);

    // The spline: one cubic segment, sampled every 3 units up to 396.
    EXPECT_EQ(track.m_MainSpline.Knots(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    ASSERT_EQ(track.Tables().m_Samples.size(), 133u);
    for (size_t i = 0; i < track.Tables().m_Samples.size(); ++i)
        ASSERT_NEAR(track.Tables().m_Samples[i].point.z, 3.0f * static_cast<float>(i), 0.01f) << "sample " << i;
    // 133 samples leave 132 gaps of 3 units, which makes 396: the length is that of the sampled
    // stretch, not the 400 units to the last control point.
    EXPECT_NEAR(track.Tables().m_Length, 396.0f, 0.01f);
    EXPECT_EQ(track.Tables().m_TranslatedLength, track.Tables().m_Length);
    // A track without anchors still has one entry; an anchor adds another.
    EXPECT_EQ(track.Tables().m_AnchorTable.size(), 1u);
}

TEST(TrackSpline, KnotsAndLengths) {
    TrackSpline five(4, TrackSpline::kKnotsClamped);
    std::vector<TrackFrame> points(5);
    for (int i = 0; i < 5; ++i) points[i].point = math::Vec3(0.0f, 0.0f, 100.0f * static_cast<float>(i));
    five.SetControlPoints(points);
    // Five points and order 4 take nine knots: four clamped at each end and one in the middle at
    // 0.5, so two segments.
    EXPECT_EQ(five.Knots(), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));

    TrackSpline uniform(4, TrackSpline::kKnotsUniform);
    uniform.SetControlPoints(points);
    // Unclamped, the usable range runs from knot 3 (order - 1) to knot 5 (the number of points),
    // and these two are what must land on 0 and 1.
    EXPECT_DOUBLE_EQ(uniform.Knots()[3], 0.0);
    EXPECT_DOUBLE_EQ(uniform.Knots()[5], 1.0);

    TrackSpline segment(4, TrackSpline::kKnotsClamped);
    std::vector<TrackFrame> straight(4);
    // Evenly spaced control points make the cubic run at constant speed, so its derivative is 3 *
    // (400 / 3) = 400 everywhere, the value expected of the tangent below.
    for (int i = 0; i < 4; ++i) straight[i].point = math::Vec3(0.0f, 0.0f, 400.0f * static_cast<float>(i) / 3.0f);
    segment.SetControlPoints(straight);
    EXPECT_NEAR(segment.Length(1000), 400.0f, 0.01f);
    // With no subdivisions there are no chords to add up.
    EXPECT_EQ(segment.Length(0), 0.0f);
    // The ends are the end control points; the derivative is scaled by the order.
    ExpectNear(segment.PointAt(1.0).point, math::Vec3(0.0f, 0.0f, 400.0f), 1e-3f);
    ExpectNear(segment.TangentAt(0.0).point, math::Vec3(0.0f, 0.0f, 400.0f), 1e-3f);
    // A new spline evaluates to zero.
    TrackSpline fresh(4, TrackSpline::kKnotsClamped);
    ExpectNear(fresh.PointAt(0.5).point, math::Vec3(0.0f), 0.0f);

    TrackSpline::ArcLengthTable table;
    // The builder takes a length estimate as input, so Length runs first. The first member of an
    // entry is the spline parameter, and the table must reach both ends of the requested range
    // exactly.
    float total = five.BuildArcLengthTable(table, 0.0f, 1.0f, 0.0f, five.Length(1000), false);
    EXPECT_NEAR(total, 400.0f, 0.05f);
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table.front().first, 0.0f);
    EXPECT_EQ(table.back().first, 1.0f);
}

TEST(Track, TrackTypes) {
    ScopedGame game;
    MissionNode damaging;
    damaging.m_DamagingTrackEnabled = true;
    MissionNode plain;

    Track track;
    EXPECT_EQ(track.TrackTypeAt(Position(5.0f), false), TrackType_Normal) << "empty timeline";

    struct Case {
        int type;
        MissionNode* mission;
        int inPlay;
    };
    // Types 3, 6 and 7 keep their number only in a mission with damaging track enabled and
    // otherwise play as 1. Type 2 plays as 1 even there, while 4, 5 and 9 need no mission.
    const Case cases[] = {
        {2, nullptr, 1}, {8, nullptr, 1}, {4, nullptr, 4}, {5, nullptr, 5}, {9, nullptr, 9},
        {3, nullptr, 1}, {6, nullptr, 1}, {7, nullptr, 1}, {6, &plain, 1},  {6, &damaging, 6},
        {3, &damaging, 3}, {7, &damaging, 7}, {2, &damaging, 1},
    };
    for (const Case& c : cases) {
        track.m_TrackTypes.m_Nodes.clear();
        track.m_TrackTypes.SetValue(Position(4.0f), static_cast<TrackType>(c.type), 0);
        t_CurrentMission = c.mission;
        EXPECT_EQ(track.TrackTypeAt(Position(2.0f), false), TrackType_Normal) << "before the first node";
        EXPECT_EQ(track.TrackTypeAt(Position(6.0f), false), c.inPlay) << "type " << c.type;
        // The flag asks for the stored type, which skips the mission rule and the folding of 2 and
        // 8 into 1.
        EXPECT_EQ(track.TrackTypeAt(Position(6.0f), true), c.type) << "raw type " << c.type;
    }
    // Both missions are locals of this test, so the global must not outlive them.
    t_CurrentMission = nullptr;
}

// Everything is moved off its default first, so a field the reset misses would show up. Types and
// lane objects must survive with their single node each.
TEST(Track, ResetKeepsTypesAndLaneObjects) {
    Track track;
    track.m_TrackTypes.SetValue(Position(4.0f), TrackType_Slow, 0);
    track.m_LaneObjects.SetValue(Position(2.0f), LaneObject{}, 0);
    track.m_ControlPoints = WindingPoints(6);
    track.m_Cylinder.m_Timeline.SetValue(Position(1.0f), 0.5f, 0);
    track.TrackLoop = true;
    track.m_SplineEdits.SetValue(Position(1.0f), Track::SplineEdit{"bend", true, false}, 0);
    track.ResetToDefault();
    EXPECT_EQ(track.m_ControlPoints.size(), 4u);
    EXPECT_TRUE(track.m_Cylinder.IsEmpty());
    EXPECT_FALSE(track.TrackLoop);
    EXPECT_TRUE(track.m_SplineEdits.m_Nodes.empty());
    EXPECT_EQ(track.m_TrackTypes.m_Nodes.size(), 1u);
    EXPECT_EQ(track.m_LaneObjects.m_Nodes.size(), 1u);
}

TEST(Track, PickForButtonType) {
    ScopedGame game;
    Track::WhichButtonsToDraw none{{false, false, false, false, false}};
    // A default-made set has all five flags on, as the loop below relies on.
    Track::WhichButtonsToDraw all;
    for (int t = 0; t <= 8; ++t) {
        EXPECT_FALSE(PickForButtonType(none, t)) << t;
        EXPECT_TRUE(PickForButtonType(all, t)) << t;
    }
    // Types outside 0 to 8 are refused even with every flag on.
    EXPECT_FALSE(PickForButtonType(all, 9));
    EXPECT_FALSE(PickForButtonType(all, -1));

    struct Case {
        Track::WhichButtonsToDraw flags;
        int typeA;
        int typeB;
    };
    // Each flag alone lets exactly its own types through.
    const Case cases[] = {{{{true, false, false, false, false}}, 4, 4}, {{{false, true, false, false, false}}, 0, 3},
                          {{{false, false, true, false, false}}, 1, 2}, {{{false, false, false, true, false}}, 5, 6},
                          {{{false, false, false, false, true}}, 7, 8}};
    for (const Case& c : cases)
        for (int t = 0; t <= 8; ++t)
            EXPECT_EQ(PickForButtonType(c.flags, t), t == c.typeA || t == c.typeB) << c.typeA << " " << t;

    // 15 has bits 0 to 3 set, so type 3 still passes while type 4 is refused although its flag is
    // on.
    game->m_NumberOfRhythmInputs = 2;  // column mask 15
    ASSERT_EQ(game->ActiveColumnMask(), 15u);
    EXPECT_FALSE(PickForButtonType(all, 4));
    EXPECT_TRUE(PickForButtonType(all, 3));
}

TEST(Track, FindTrackObjectsNear) {
    Track track;
    int first = -7;
    int last = -7;
    // Only an empty timeline makes the call return false; a search that finds nothing nearby still
    // returns true with an empty run.
    EXPECT_FALSE(track.FindTrackObjectsNear(Position(1.0f), 2.0f, first, last));
    {
        // The access object lives only in this block, so it is gone before the queries below.
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        for (float p : {0.0f, 1.0f, 1.5f, 2.0f, 6.0f, 10.0f}) lanes->SetValue(Position(p), LaneObject{}, 0);
    }
    struct Case {
        float p;
        float window;
        int first;
        int last;
    };
    // The indices 0 to 5 stand for positions 0, 1, 1.5, 2, 6 and 10. The window is the full width,
    // so half of it counts on either side, ends included: 8 with window 4 takes in 6 and 10. When
    // even the nearest object is out of reach, first is its index + 1 and last its index - 1, so a
    // loop from first to last does not run: nearest 3 gives 4 and 2.
    const Case cases[] = {
        {1.5f, 2.0f, 1, 3},    // exact hit, one beat either side
        {1.375f, 1.0f, 1, 2},  // nearest is 1.5
        {-3.0f, 2.0f, 1, -1},  // before the first, too far: empty run
        {-0.5f, 2.0f, 0, 0},   // before the first, within reach
        {12.0f, 4.0f, 5, 5},   // after the last
        {4.0f, 2.0f, 4, 2},    // nothing within a beat of 4: empty run after the nearest (2.0)
        {8.0f, 4.0f, 4, 5},    // 6 and 10 both within two beats
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(track.FindTrackObjectsNear(Position(c.p), c.window, first, last)) << c.p;
        EXPECT_EQ(first, c.first) << c.p;
        EXPECT_EQ(last, c.last) << c.p;
    }
}

TEST(Track, GameStartsOnTheDefaultTrack) {
    ScopedGame game;
    EXPECT_NEAR(game->m_Track->Tables().m_Length, 396.0f, 0.01f);
    EXPECT_EQ(game->m_Track->Tables().m_Samples.size(), 133u);
}

TEST(Track, LaneObjectAndSplineEditNodes) {
    LaneObject fresh;
    EXPECT_EQ(fresh.m_Type, 0);
    EXPECT_EQ(fresh.m_X, 0.0f);
    EXPECT_EQ(fresh.m_Width, 16.0f);
    EXPECT_TRUE(fresh.m_Armed);
    EXPECT_EQ(fresh.m_Value, 0);
    EXPECT_EQ(fresh.m_SoundId, -1);
    EXPECT_EQ(fresh.m_SecondSoundId, -1);

    LaneObject coin;
    coin.m_Type = 7;
    coin.m_X = 3.0f;
    coin.m_Armed = false;
    TimelineNode<LaneObject, Position> node(Position(2.0f), coin);
    EXPECT_EQ(node.ValueToString(), "not implemented for this type");
    EXPECT_TRUE(node.ValueToJson().is_null());
    // Loading a value ignores the input and puts back a fresh LaneObject: the type becomes 0,
    // neither the 3 given nor the 7 held.
    node.ValueFromJson(nlohmann::json{{"type", 3}});
    EXPECT_EQ(node.m_Value.m_Type, 0);
    EXPECT_TRUE(node.m_Value.m_Armed);
    // Puts the changed values back, so that the reset by ValueFromString can be seen too.
    node.m_Value = coin;
    node.ValueFromString("7");
    EXPECT_EQ(node.m_Value.m_X, 0.0f);
    EXPECT_EQ(node.GetPosition().value, 2.0f);

    TimelineNode<Track::SplineEdit, Position> edit(Position(1.0f), Track::SplineEdit{"hill", true, true});
    // Spline edits behave alike: the name in the JSON is not taken, and the old name and both
    // mirror flags are cleared.
    edit.ValueFromJson(nlohmann::json{{"SnippetName", "x"}});
    EXPECT_EQ(edit.m_Value.SnippetName, "");
    EXPECT_FALSE(edit.m_Value.HorizontalMirror);
    EXPECT_FALSE(edit.m_Value.VerticalMirror);
}

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "song/TrackTestSupport.h"

using namespace tracktest;

namespace {

// Where a world point lies in a frame's local axes.
math::Vec3 Local(const Transform& frame, const math::Vec3& world) {
    return math::Rotate(glm::inverse(frame.rotation), world - frame.position);
}

}  // namespace

TEST(TrackFrames, DefaultTrackFramesAreUnrotated) {
    Track track;
    for (float x : {0.0f, 0.25f, 0.5f, 0.99f, 1.2f, -0.1f}) {
        math::Vec3 point, side;
        math::Quat rotation;
        track.FrameAt(x, point, rotation, &side, true);
        EXPECT_NEAR(std::fabs(glm::dot(rotation, math::IdentityQuat())), 1.0f, 1e-6f) << x;
        ExpectNear(side, math::Vec3(-1.0f, 0.0f, 0.0f), 1e-6f, "side points right");
    }
    Transform t;
    t.scale = math::Vec3(2.0f);
    track.TransformAtParam(0.5f, t);
    EXPECT_NEAR(t.position.z, 198.0f, 0.02f);
    EXPECT_EQ(t.scale, math::Vec3(2.0f));
}

TEST(TrackFrames, ConversionsInvertEachOther) {
    Track track;
    SongFixture f(120.0f);
    track.TrackStartOffset = 30.0f;
    for (double beats : {0.0, 1.5, 7.0, 12.25}) {
        float x = track.SongPositionToParam(beats, f.song);
        EXPECT_NEAR(x, (beats * 0.5 * 100.0 + 30.0) / track.Tables().m_Length, 1e-6) << beats;
        EXPECT_NEAR(track.ParamToSongPosition(x, f.song), beats, 1e-4) << beats;
    }
    EXPECT_NEAR(track.SecondsToParam(1.0f), 130.0f / track.Tables().m_Length, 1e-6f);
    EXPECT_NEAR(track.DistanceToParam(70.0f), 100.0f / track.Tables().m_Length, 1e-6f);
    EXPECT_NEAR(track.SampleToParam(44100), 130.0f / track.Tables().m_Length, 1e-6f);
}

TEST(TrackFrames, NotePlacement) {
    ScopedGame game;
    Track track;
    SongFixture f(120.0f);
    const double beats = 2.0;  // one second: 100 units along
    struct Case {
        int type;
        float height;
        math::Vec3 expected;
    };
    const Case cases[] = {
        {3, 0.0f, {-3.999f, 0.0f, 100.0f}},  // right outer column: world x negative
        {0, 0.0f, {3.999f, 0.0f, 100.0f}},   {1, 0.0f, {1.333f, 0.0f, 100.0f}},
        {4, 1.0f, {0.0f, 9.0f, 100.0f}},     // a wide note of height 1 rises 9
        {6, 2.0f, {3.133f, 0.0f, 100.5f}},   // line notes ignore height and sit 0.5 ahead
        {8, 0.0f, {-4.7f, 0.0f, 100.5f}},    {9, 3.0f, {0.0f, 0.0f, 100.0f}},
    };
    for (const Case& c : cases) {
        math::Vec3 position;
        math::Quat rotation;
        track.NoteTransform(0, f.song, c.type, c.height, beats, position, rotation);
        ExpectNear(position, c.expected, 0.02f, ("type " + std::to_string(c.type)).c_str());
    }
    // The lane middle of the note's difficulty shifts it sideways.
    track.m_TrackMiddle[2].m_Timeline.SetValue(Position(0.0f), 2.666f, 0);
    math::Vec3 position;
    math::Quat rotation;
    track.NoteTransform(2, f.song, 3, 0.0f, beats, position, rotation);
    EXPECT_NEAR(position.x, -(3.999f + 2.666f), 1e-3f);
    track.NoteTransform(1, f.song, 3, 0.0f, beats, position, rotation);
    EXPECT_NEAR(position.x, -3.999f, 1e-3f);
    game->m_FlatTrackEnabled = true;
    track.NoteTransform(2, f.song, 3, 0.0f, beats, position, rotation);
    EXPECT_NEAR(position.x, -3.999f, 1e-3f) << "no lane middle on a flat track";
}

TEST(TrackFrames, CylinderBend) {
    math::Vec3 bent = BendOntoCylinderBySpan(16.0f, math::Vec2(4.0f, 0.0f), 1.0f);
    ExpectNear(bent, math::Vec3(2.5465f, 2.5465f, 1.5708f), 1e-4f);
    ExpectNear(BendOntoCylinder(8.0f, -8.0f, math::Vec2(4.0f, 0.0f), 1.0f), bent, 0.0f);
    // Height moves towards the axis for a positive cylinder, away for a negative one.
    ExpectNear(BendOntoCylinderBySpan(16.0f, math::Vec2(0.0f, 1.0f), 1.0f), math::Vec3(0.0f, 1.0f, 0.0f), 1e-5f);
    ExpectNear(BendOntoCylinderBySpan(16.0f, math::Vec2(0.0f, 1.0f), -1.0f), math::Vec3(0.0f, 1.0f, 0.0f), 1e-5f);
    // A negative cylinder rolls the other way: the sides hang below the centre.
    ExpectNear(BendOntoCylinderBySpan(16.0f, math::Vec2(4.0f, 0.0f), -1.0f), math::Vec3(2.5465f, -2.5465f, -1.5708f),
               1e-4f);
    // Below 0.001 nothing bends; 0.005 already does.
    ExpectNear(BendOntoCylinderBySpan(16.0f, math::Vec2(4.0f, 2.0f), 0.0005f), math::Vec3(4.0f, 2.0f, 0.0f), 0.0f);
    EXPECT_NE(BendOntoCylinderBySpan(16.0f, math::Vec2(4.0f, 0.0f), 0.005f).z, 0.0f);
    // Walls on top of each other leave the offset alone.
    ExpectNear(BendOntoCylinderBySpan(0.0f, math::Vec2(4.0f, 2.0f), 1.0f), math::Vec3(4.0f, 2.0f, 0.0f), 0.0f);

    Track track;
    EXPECT_NEAR(track.WallPositionAt(true, 3.0f, 1.0f), -12.566f, 1e-3f);
    EXPECT_NEAR(track.WallPositionAt(false, 3.0f, 0.5f), 8.0f * (1.0f + 0.5f * (1.5707964f - 1.0f)), 1e-4f);
    EXPECT_EQ(track.WallPositionAt(true, 3.0f, 0.0f), -8.0f);

    SongFixture f;
    const math::Vec2 offset(4.0f, 0.0f);
    track.m_Cylinder.m_Timeline.SetValue(Position(0.0f), 0.005f, 0);
    Transform flatFrame = track.FrameAtSongPosition(f.song, 2.0, offset);
    ExpectNear(flatFrame.position, math::Vec3(4.0f, 0.0f, 100.0f), 0.02f, "0.005 bends nothing here");
    EXPECT_NEAR(std::fabs(glm::dot(flatFrame.rotation, math::IdentityQuat())), 1.0f, 1e-6f);

    track.m_Cylinder.m_Timeline.m_Nodes.clear();
    track.m_Cylinder.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
    Transform tube = track.FrameAtSongPosition(f.song, 2.0, offset);
    // Walls at -8 and 8 grow to a span of 8 pi: circumference 25.13, R = 4.
    const double R = 16.0 * 1.5707964 / (2.0 * 3.14159265358979);
    const double theta = 4.0 / R;
    ExpectNear(tube.position, math::Vec3(static_cast<float>(R * std::sin(theta)),
                                         static_cast<float>(R - R * std::cos(theta)), 100.0f), 0.02f, "on the tube");
    // The frame turns with the tube: its up points at the axis.
    math::Vec3 up = math::Rotate(tube.rotation, math::Vec3(0.0f, 1.0f, 0.0f));
    math::Vec3 towardsAxis = math::SafeNormalize(math::Vec3(0.0f, static_cast<float>(R), tube.position.z) - tube.position);
    ExpectNear(up, towardsAxis, 1e-3f, "up points at the axis");
    EXPECT_NEAR(Local(track.FrameAtSongPosition(f.song, 2.0, math::Vec2(0.0f)), tube.position).z, 0.0f, 1e-3f);
}

TEST(TrackFrames, CurvatureOfAStraightSong) {
    ScopedGame game;
    Track track;
    SongFixture f;
    f.EndAtBeat(*game, 16.0);  // 8 s: 800 units, past the track's end
    track.m_Curvature.SetValue(Position(3.0f), Track::Curvature_PlusX, 0);
    track.RefillCurvature(f.song);
    ASSERT_EQ(track.m_Curvature.m_Nodes.size(), 1u);
    EXPECT_EQ(track.m_Curvature.m_Nodes[0].m_Value, Track::Curvature_Straight);
    // The end of the track: 396 units, 3.96 s, beat 7.92 at 120 BPM.
    EXPECT_NEAR(track.m_Curvature.m_Nodes[0].m_Position.value, 7.92f, 0.02f);
    EXPECT_EQ(track.m_MeanBend, 0.0f);

    // A song of no length takes no sample: no bend rather than 0 / 0.
    game->m_SongEndSample = 0;
    track.m_MeanBend = 5.0f;
    track.RefillCurvature(f.song);
    EXPECT_EQ(track.m_MeanBend, 0.0f);
    EXPECT_EQ(track.m_Curvature.m_Nodes.size(), 1u);
}

TEST(TrackFrames, CurvatureFollowsTheBends) {
    ScopedGame game;
    Track track;
    track.m_ControlPoints = WindingPoints(16);
    track.RebuildSpline();
    SongFixture f;
    f.EndAtBeat(*game, 2.0 * track.Tables().m_Length / 100.0);
    track.RefillCurvature(f.song);
    EXPECT_GT(track.m_MeanBend, 0.0025f);
    int left = 0;
    int right = 0;
    for (const auto& node : track.m_Curvature.m_Nodes) {
        left += node.m_Value == Track::Curvature_PlusX;
        right += node.m_Value == Track::Curvature_MinusX;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_EQ(track.m_Curvature.m_Nodes.back().m_Value, Track::Curvature_Straight);
    for (size_t i = 1; i < track.m_Curvature.m_Nodes.size(); ++i)
        EXPECT_GT(track.m_Curvature.m_Nodes[i].m_Position.value, track.m_Curvature.m_Nodes[i - 1].m_Position.value);

    // A bend to the +x side (left of travel) reads positive.
    Track bend;
    bend.m_ControlPoints = {Point(0, 0, 0), Point(0, 0, 100), Point(50, 0, 200), Point(150, 0, 250)};
    bend.RebuildSpline();
    EXPECT_GT(bend.BendAngleAt(0.5f), 0.0f);
}

TEST(TrackFrames, TimelineSlope) {
    SongFixture f;  // 120 BPM: two beats a second
    Timeline<float, Position, true> timeline;
    EXPECT_EQ(TimelineSlopeAt(f.song, timeline, 1.0f), 0.0f) << "no node";
    timeline.SetValue(Position(2.0f), 0.0f, Interpolation_Linear);
    timeline.SetValue(Position(6.0f), 200.0f, Interpolation_Linear);  // 200 up over 2 s = 200 units
    const double a = std::atan(1.0);
    struct Case {
        int kind;
        float beats;
        double expected;
    };
    const Case cases[] = {
        {Interpolation_Linear, 3.0f, a},
        {Interpolation_Cosine, 4.0f, a * 1.570796326795},
        {Interpolation_EaseIn, 3.0f, 0.25 * a * 1.570796326795},
        {Interpolation_EaseOut, 3.0f, 0.75 * a * 1.570796326795},
        {Interpolation_None, 3.0f, 0.0},
        {Interpolation_Linear, 1.0f, 0.0},  // before the first node
        {Interpolation_Linear, 6.0f, 0.0},  // at the last node
    };
    for (const Case& c : cases) {
        timeline.m_Nodes[0].m_InterpolationType = c.kind;
        EXPECT_NEAR(TimelineSlopeAt(f.song, timeline, c.beats), c.expected, 1e-5) << c.kind << " at " << c.beats;
    }
    // Kind 0 takes the timeline's default.
    timeline.m_Nodes[0].m_InterpolationType = 0;
    timeline.m_DefaultInterpolation = Interpolation_None;
    EXPECT_EQ(TimelineSlopeAt(f.song, timeline, 3.0f), 0.0f);
}

TEST(TrackFrames, CountScaledBars) {
    SongFixture f(120.0f);  // scroll factor 1 at difficulty 2
    ASSERT_EQ(ScrollMultiplier(120.0, 2), 1.0);
    EXPECT_EQ(CountScaledBars(f.song, 16.0f), 5);
    EXPECT_EQ(CountScaledBars(f.song, 3.0f), 1);
    Song empty;
    EXPECT_EQ(CountScaledBars(empty, 16.0f), 0);
    // A second section at 60 BPM scrolls at half the rate: 8 beats count as 16.
    SongFixture two(120.0f);
    two.entry.m_BPMChanges.m_Timeline.SetValue(Position(16.0f), 60.0f, 0);
    two.song.RebuildTempoMap();
    ASSERT_EQ(ScrollMultiplier(60.0, 2), 0.5);
    EXPECT_EQ(CountScaledBars(two.song, 24.0f), (16 / 4 + 1) + (16 / 4 + 1));
}

TEST(TrackFrames, PlaceNoteTransforms) {
    ScopedGame game;
    game->m_PlayerCars[0].m_RigLevel = 3;
    Track track;
    track.m_TrackMiddle[3].m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
    SongFixture f;
    auto command = std::make_unique<SongCommand>(f.song.PositionToSamples(4.0), Position(4.0f));
    SongNote column;
    column.m_ButtonType = 2;
    SongNote music;
    music.m_ButtonType = -1;
    auto kept = std::make_shared<Transform>();
    music.m_Transform = kept;
    command->m_Notes = {column, music};
    f.song.m_PlayerCommands[0].push_back(std::move(command));

    track.PlaceNoteTransforms(0, f.song);
    const auto& notes = f.song.m_PlayerCommands[0][0]->m_Notes;
    ASSERT_TRUE(notes[0].m_Transform);
    ExpectNear(notes[0].m_Transform.load()->position, math::Vec3(-(1.0f + 1.333f), 0.0f, 200.0f), 0.02f);
    EXPECT_EQ(notes[1].m_Transform, kept) << "music notes keep their placement";
    // Placing again hands each note a fresh transform.
    auto first = notes[0].m_Transform.load();
    track.PlaceNoteTransforms(0, f.song);
    EXPECT_NE(notes[0].m_Transform, first);
}

// The renderer copies a note's placement while the track places the notes again:
// it always sees a whole placement, the old one kept alive while it holds it (the
// thread sanitizer build checks the handover).
TEST(TrackFrames, PlacementsReplacedWhileAReaderCopiesThem) {
    Track track;
    SongFixture f;
    auto command = std::make_unique<SongCommand>(f.song.PositionToSamples(4.0), Position(4.0f));
    SongNote column;
    column.m_ButtonType = 2;
    command->m_Notes = {column};
    f.song.m_PlayerCommands[0].push_back(std::move(command));
    track.PlaceNoteTransforms(0, f.song);
    const SongNote& note = f.song.m_PlayerCommands[0][0]->m_Notes[0];
    const math::Vec3 where = note.m_Transform.load()->position;

    std::atomic<bool> done{false};
    int wrong = 0;
    std::thread reader([&] {
        while (!done.load()) {
            std::shared_ptr<Transform> held = note.m_Transform.load();
            if (!held || held->position != where) ++wrong;
        }
    });
    for (int i = 0; i < 2000; ++i) track.PlaceNoteTransforms(0, f.song);
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
}

/*
 * Checks the editing operations of the Track owned by the global Game: nudging and inserting
 * control points, and cycling the track type at a beat. The fixture starts each test with a
 * default track, a built spline and a song with tempo maps, which is not made the current song.
 * Inserting a point needs a current song to turn a sample into a place on the track, so that test
 * sets one itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Game.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/LogCapture.h"

namespace {

class TrackEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        // The Game has to be reachable before the song rebuilds its maps, since the rebuild reads
        // options from it.
        g_Game = m_Game.get();
        m_Song = std::make_unique<Song>(&m_Entry);
        m_Song->RebuildTempoMap();
        m_Game->m_Track->ResetToDefault();
        m_Game->m_Track->RebuildSpline();
    }
    void TearDown() override {
        // The global pointers are cleared before the objects they refer to are destroyed.
        t_CurrentSong = nullptr;
        m_Song.reset();
        g_Game = nullptr;
        m_Game.reset();
    }
    Track& track() { return *m_Game->m_Track; }

    std::unique_ptr<Game> m_Game;
    SongData m_Entry;
    std::unique_ptr<Song> m_Song;
};

TEST_F(TrackEditsTest, NudgesMoveAPointOrTurnItsUp) {
    struct Case {
        int axis;
        bool positive;
        math::Vec3 position, up;
    };
    // Point 1 starts at (0, 0, 100) with its up vector along y. Axes 0 and 1 move it by 2 units;
    // axis 3 turns only the up vector, with sin 0.1 = 0.0998 and cos 0.1 = 0.995; an unknown axis
    // changes nothing.
    const Case cases[] = {
        {1, true, {0.0f, 2.0f, 100.0f}, {0.0f, 1.0f, 0.0f}},
        {1, false, {0.0f, -2.0f, 100.0f}, {0.0f, 1.0f, 0.0f}},
        {0, true, {2.0f, 0.0f, 100.0f}, {0.0f, 1.0f, 0.0f}},
        // A right-handed turn of 0.1 rad about +z.
        {3, true, {0.0f, 0.0f, 100.0f}, {-0.0998f, 0.995f, 0.0f}},
        {3, false, {0.0f, 0.0f, 100.0f}, {0.0998f, 0.995f, 0.0f}},
        {7, true, {0.0f, 0.0f, 100.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << (c.positive ? " +" : " -"));
        // Without the reset, nudges would add up from one case to the next.
        track().ResetControlPoints();
        track().RebuildSpline();
        track().NudgeControlPoint(1, c.axis, c.positive);
        const TrackControlPoint& cp = track().m_ControlPoints[1];
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(cp.position[i], c.position[i], 1e-4f) << i;
            EXPECT_NEAR(cp.up[i], c.up[i], 1e-3f) << i;
        }
        EXPECT_EQ(track().m_MainSpline.ControlPoints().size(), 4u);
    }
    testsupport::LogCapture log;
    // The track has four points, so both indices are out of range and must be refused without a
    // crash.
    track().NudgeControlPoint(9, 1, true);
    track().NudgeControlPoint(-1, 1, true);
    EXPECT_NE(log.Text().find("no control point 9"), std::string::npos);
}

TEST_F(TrackEditsTest, CyclingSnapsToAQuarterBeatAndStepsTheType) {
    struct Case {
        float beat;
        float snapped;
        int type;
    };
    // The cases share one track, so their order matters: the first sets type 2 at beat 3, the
    // second steps on from it to 3 at beat 3.25, and the third steps beat 3 itself to 3. A beat
    // exactly between two quarters, such as 3.125, snaps upwards.
    const Case cases[] = {{3.1f, 3.0f, 2}, {3.125f, 3.25f, 3}, {3.0f, 3.0f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        Position at(c.beat);
        // The position is passed by reference and comes back snapped.
        track().CycleTrackTypeAt(at);
        EXPECT_FLOAT_EQ(at.value, c.snapped);
        EXPECT_EQ(track().TrackTypeAt(at, true), c.type);
    }
    track().m_TrackTypes.m_Nodes.clear();
    track().m_TrackTypes.SetValue(Position(8.0f), TrackType_Nine, 0);
    Position nine(8.0f);
    track().CycleTrackTypeAt(nine);
    // The type wraps round to the first one, and the node at beat 8 is changed in place, not
    // joined by a second.
    EXPECT_EQ(track().TrackTypeAt(nine, true), TrackType_Normal);
    EXPECT_EQ(track().m_TrackTypes.m_Nodes.size(), 1u);
}

TEST_F(TrackEditsTest, InsertionKeepsTheFirstPointFirst) {
    testsupport::LogCapture log;
    // The call fails with -1 and leaves the points as they were.
    EXPECT_EQ(track().InsertControlPointAtSample(0), -1) << "no current song";
    EXPECT_EQ(track().m_ControlPoints.size(), 4u);
    EXPECT_NE(log.Text().find("no current song"), std::string::npos);

    t_CurrentSong = m_Song.get();
    ASSERT_GE(track().m_ControlPointParams.size(), 2u);
    // A tenth of a second in: before the second point's parameter.
    const int index = track().InsertControlPointAtSample(4410);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(track().m_ControlPoints.size(), 5u);
    // The new point goes between the first two, so the track still starts at the origin.
    EXPECT_EQ(track().m_ControlPoints[0].position, math::Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(track().m_ControlPoints[1].position.z, 0.0f);
    EXPECT_LT(track().m_ControlPoints[1].position.z, 100.0f);

    track().ResetControlPoints();
    EXPECT_EQ(track().m_ControlPoints.size(), 4u);
}

}  // namespace

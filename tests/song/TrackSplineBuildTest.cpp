#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "song/TrackTestSupport.h"

using namespace tracktest;

namespace {

// Song positions and lane offsets the race frame asks the track for.
struct Probe {
    double beats;
    math::Vec2 offset;
};
const Probe kProbes[] = {{0.5, {0.0f, 0.0f}}, {3.0, {-4.0f, 0.0f}}, {6.5, {2.7f, 1.0f}}, {9.0, {0.0f, 0.0f}}};

// What the render thread reads of a track for those positions.
std::vector<float> Reads(const Track& track, const Song& song) {
    std::vector<float> out;
    for (const Probe& p : kProbes) {
        const Transform f = track.FrameAtSongPosition(song, p.beats, p.offset);
        const float x = track.SongPositionToParam(p.beats, song);
        const TrackFrame t = track.TangentAt(x, true);
        for (float v : {f.position.x, f.position.y, f.position.z, f.rotation.x, f.rotation.w, x, t.point.x, t.point.z})
            out.push_back(v);
    }
    return out;
}

}  // namespace

// The render thread reads the track all through a frame while the track editor
// rebuilds it on the main thread: each frame must see one whole track, the one
// before or the one after, and never the tables half rebuilt.
TEST(TrackSplineBuild, TheRenderThreadReadsWholeTracksWhileTheMainThreadRebuilds) {
    const SongFixture fixture(120.0f);
    const std::vector<TrackControlPoint> shapes[2] = {StraightPoints(6, 100.0f), WindingPoints(8)};
    std::vector<float> want[2];
    for (int s = 0; s < 2; ++s) {
        Track alone;
        alone.m_ControlPoints = shapes[s];
        alone.RebuildSpline();
        want[s] = Reads(alone, fixture.song);
    }
    ASSERT_NE(want[0], want[1]);

    Track track;
    track.m_ControlPoints = shapes[0];
    track.RebuildSpline();
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::atomic<int> torn{0};
    std::thread render([&] {
        while (!done.load()) {
            // As the render thread does for each frame.
            const Track::TablesPin pin(&track);
            const std::vector<float> got = Reads(track, fixture.song);
            if (got != want[0] && got != want[1]) torn.fetch_add(1);
            frames.fetch_add(1);
        }
    });
    while (frames.load() == 0) std::this_thread::yield();
    for (int i = 1; i <= 40; ++i) {
        track.m_ControlPoints = shapes[i % 2];
        track.RebuildSpline();
    }
    done.store(true);
    render.join();
    EXPECT_EQ(torn.load(), 0) << "of " << frames.load() << " frames";
    // The rebuilding thread reads what it published.
    EXPECT_EQ(Reads(track, fixture.song), want[0]);
}

// A pin keeps its tables through a rebuild, and a pin inside it of the same
// track keeps the outer one's. A pin of another track leaves this one's
// queries on the published tables.
TEST(TrackSplineBuild, APinKeepsItsTablesUntilItEnds) {
    Track track;
    track.m_ControlPoints = StraightPoints(6, 100.0f);
    track.RebuildSpline();
    const float before = track.Tables().m_Length;
    Track other;
    other.m_ControlPoints = WindingPoints(4);
    other.RebuildSpline();
    {
        const Track::TablesPin elsewhere(&other);
        EXPECT_EQ(track.Tables().m_Length, before);
    }
    {
        const Track::TablesPin pin(&track);
        track.m_ControlPoints = WindingPoints(8);
        track.RebuildSpline();
        EXPECT_EQ(track.Tables().m_Length, before);
        {
            const Track::TablesPin inner(&track);
            EXPECT_EQ(track.Tables().m_Length, before);
        }
        EXPECT_EQ(track.Tables().m_Length, before);
    }
    const float after = track.Tables().m_Length;
    EXPECT_NE(after, before);
    Track rebuilt;
    rebuilt.m_ControlPoints = WindingPoints(8);
    rebuilt.RebuildSpline();
    EXPECT_EQ(after, rebuilt.Tables().m_Length);
    // The control points were placed on the new spline, not the pinned one.
    EXPECT_EQ(track.m_ControlPointParams, rebuilt.m_ControlPointParams);
}

// The track editor's loop switch and start offset change on the main thread
// while the render thread's frame queries read them (the thread sanitizer
// watches the reads; the two settings must change what a frame reads).
TEST(TrackSplineBuild, TheLoopAndStartOffsetChangeWhileTheRenderThreadReads) {
    const SongFixture fixture(120.0f);
    Track track;
    track.m_ControlPoints = WindingPoints(8);
    track.RebuildSpline();
    std::vector<float> want[2];
    for (int s = 0; s < 2; ++s) {
        track.TrackLoop = s == 1;
        track.TrackStartOffset = s == 1 ? 250.0f : 0.0f;
        want[s] = Reads(track, fixture.song);
    }
    ASSERT_NE(want[0], want[1]);
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        while (!done.load()) {
            const Track::TablesPin pin(&track);
            (void)Reads(track, fixture.song);
            frames.fetch_add(1);
        }
    });
    while (frames.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        track.TrackLoop = i % 2 == 1;
        track.TrackStartOffset = i % 2 == 1 ? 250.0f : 0.0f;
    }
    done.store(true);
    render.join();
    EXPECT_EQ(Reads(track, fixture.song), want[1]);
}

#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/CoreTestSupport.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"

namespace tracktest {

// A song at one tempo (120 BPM unless told) whose end the Game knows.
struct SongFixture {
    SongData entry;
    Song song{&entry};

    explicit SongFixture(float bpm = 120.0f) {
        entry.m_BPMChanges.Clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), bpm, 0);
        song.RebuildTempoMap();
    }

    // Sets the Game's song end to a beat.
    void EndAtBeat(Game& game, double beats) const { game.m_SongEndSample = song.PositionToSamples(beats); }
};

inline TrackControlPoint Point(float x, float y, float z) {
    TrackControlPoint cp;
    cp.position = math::Vec3(x, y, z);
    cp.up = math::Vec3(0.0f, 1.0f, 0.0f);
    return cp;
}

// Control points every `spacing` units along +z.
inline std::vector<TrackControlPoint> StraightPoints(int count, float spacing) {
    std::vector<TrackControlPoint> points;
    for (int i = 0; i < count; ++i) points.push_back(Point(0.0f, 0.0f, spacing * static_cast<float>(i)));
    return points;
}

// A track that winds left and right with a gentle rise: `count` points 100 apart.
inline std::vector<TrackControlPoint> WindingPoints(int count) {
    std::vector<TrackControlPoint> points;
    for (int i = 0; i < count; ++i) {
        float x = (i % 4 == 1) ? 60.0f : (i % 4 == 3 ? -60.0f : 0.0f);
        points.push_back(Point(x, 2.0f * static_cast<float>(i), 100.0f * static_cast<float>(i)));
    }
    return points;
}

inline void ExpectNear(const math::Vec3& a, const math::Vec3& b, float tolerance, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

}  // namespace tracktest

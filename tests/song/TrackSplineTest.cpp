#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "song/TrackSpline.h"
#include "song/TrackTestSupport.h"
#include "support/LogCapture.h"

using namespace tracktest;

TEST(TrackSpline, EndsOfAnOpenTrack) {
    Track track;
    const float L = track.Tables().m_Length;
    // Past the end: along the end tangent from the last control point.
    ExpectNear(track.PointAt(1.5f, false, true).point, math::Vec3(0.0f, 0.0f, 400.0f + 0.5f * L), 1e-3f);
    ExpectNear(track.PointAt(-0.25f, false, true).point, math::Vec3(0.0f, 0.0f, -0.25f * L), 1e-3f);
    // The stored end derivative, not a unit vector: 3 (P3 - P2) for one cubic segment.
    ExpectNear(track.TangentAt(2.0f, true).point, math::Vec3(0.0f, 0.0f, 300.0f), 1e-3f);
    ExpectNear(track.TangentAt(-1.0f, true).point, math::Vec3(0.0f, 0.0f, 300.0f), 1e-3f);
    // Inside: interpolated samples and unit tangents.
    ExpectNear(track.PointAt(0.5f, false, true).point, math::Vec3(0.0f, 0.0f, 0.5f * L), 0.02f);
    ExpectNear(track.TangentAt(0.5f, true).point, math::Vec3(0.0f, 0.0f, 1.0f), 1e-5f);
}

TEST(TrackSpline, LoopedTrackWraps) {
    Track track;
    track.m_ControlPoints = WindingPoints(8);
    track.TrackLoop = true;
    track.RebuildSpline();
    struct Case {
        float x;
        float same;
    };
    const Case cases[] = {{1.5f, 0.5f}, {-0.25f, 0.75f}, {2.25f, 0.25f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        ExpectNear(track.PointAt(c.x, false, true).point, track.PointAt(c.same, false, true).point, 1e-3f, "point");
        ExpectNear(track.TangentAt(c.x, true).point, track.TangentAt(c.same, true).point, 1e-3f, "tangent");
    }
}

TEST(TrackSpline, AnchorsRemapTheTimingAxis) {
    Track track;
    track.m_ControlPoints = StraightPoints(11, 100.0f);
    // Without anchors nothing is remapped.
    track.RebuildSpline();
    for (float x : {0.0f, 0.3f, 0.9f}) {
        EXPECT_EQ(track.AnchorRemap(x), x);
        EXPECT_EQ(track.AnchorUnmap(x), x);
        EXPECT_EQ(track.AnchorRemapRatio(x), 1.0f);
    }

    const int j = 5;
    const float D = 600.0f;
    track.m_ControlPoints[j].IsAnchor = true;
    track.m_ControlPoints[j].AnchorDistance = D;
    track.RebuildSpline();
    const float L = track.Tables().m_Length;
    const float p = track.m_ControlPointParams[j];
    EXPECT_NEAR(p * L, 500.0f, 1.0f);
    const float S = L - (L * p - D);
    EXPECT_NEAR(track.Tables().m_TranslatedLength, S, 1e-3f);
    ASSERT_EQ(track.Tables().m_AnchorTable.size(), 2u);
    EXPECT_EQ(track.Tables().m_AnchorTable[1].controlPoint, j);
    EXPECT_NEAR(track.Tables().m_AnchorTable[0].ratio, p * S / D, 1e-5f);

    // Reaching the anchor's distance lands on the anchor.
    const float atAnchor = D / L;  // x' = D / S
    EXPECT_NEAR(track.AnchorRemap(atAnchor), p, 1e-5f);
    EXPECT_NEAR(track.AnchorRemap(0.5f * atAnchor), 0.5f * p, 1e-5f);
    // Beyond it the track runs at its own pace.
    const float later = (D + 100.0f) / L;
    EXPECT_NEAR(track.AnchorRemap(later), p + 100.0f / S, 1e-5f);
    EXPECT_NEAR(track.AnchorUnmap(p), D / S, 1e-5f);
    EXPECT_NEAR(track.AnchorRemapRatio(0.5f * p), p * S / D, 1e-5f);
    EXPECT_EQ(track.AnchorRemapRatio(0.9f), 1.0f);
    // The frame at the anchor's timing lies on the anchor's control point.
    ExpectNear(track.PointAt(atAnchor, false, true).point, track.m_ControlPoints[j].position, 1.0f);

    // An anchor on the first control point changes the table, not S.
    Track first;
    first.m_ControlPoints = StraightPoints(11, 100.0f);
    first.m_ControlPoints[0].IsAnchor = true;
    first.m_ControlPoints[0].AnchorDistance = 50.0f;
    first.RebuildSpline();
    EXPECT_EQ(first.Tables().m_TranslatedLength, first.Tables().m_Length);
    ASSERT_EQ(first.Tables().m_AnchorTable.size(), 2u);
    EXPECT_NEAR(first.Tables().m_AnchorTable[1].anchorDistance, 50.0f, 0.0f);
}

TEST(TrackSpline, FlatTrackIgnoresControlPointsAndAnchors) {
    ScopedGame game;
    game->m_FlatTrackEnabled = true;
    Track track;
    track.m_ControlPoints = WindingPoints(8);
    track.m_ControlPoints[3].IsAnchor = true;
    track.m_ControlPoints[3].AnchorDistance = 900.0f;
    track.TrackLoop = true;
    track.RebuildSpline();
    EXPECT_NEAR(track.Tables().m_Length, 396.0f, 0.01f);
    EXPECT_EQ(track.Tables().m_TranslatedLength, track.Tables().m_Length);
    EXPECT_EQ(track.AnchorRemap(0.4f), 0.4f);
    ExpectNear(track.PointAt(0.5f, false, true).point, math::Vec3(0.0f, 0.0f, 198.0f), 0.02f);
    // Not looped while flat.
    ExpectNear(track.PointAt(1.5f, false, true).point, math::Vec3(0.0f, 0.0f, 400.0f + 198.0f), 0.01f);
}

TEST(TrackSpline, RebuildsThatCannotSampleKeepThePreviousTrack) {
    struct Case {
        const char* what;
        std::vector<TrackControlPoint> points;
        bool logs;
    };
    const Case cases[] = {
        {"coincident control points", std::vector<TrackControlPoint>(5, Point(3.0f, 0.0f, 7.0f)), true},
        {"shorter than one sample step", StraightPoints(4, 0.5f), true},
        {"fewer than four control points", StraightPoints(3, 300.0f), false},
    };
    for (const Case& c : cases) {
        Track track;
        track.m_ControlPoints = WindingPoints(6);
        track.RebuildSpline();
        const float L = track.Tables().m_Length;
        const size_t samples = track.Tables().m_Samples.size();
        const math::Vec3 middle = track.PointAt(0.5f, false, true).point;

        testsupport::LogCapture log;
        track.m_ControlPoints = c.points;
        track.RebuildSpline();
        EXPECT_EQ(track.Tables().m_Length, L) << c.what;
        EXPECT_EQ(track.Tables().m_Samples.size(), samples) << c.what;
        ExpectNear(track.PointAt(0.5f, false, true).point, middle, 1e-4f, c.what);
        EXPECT_EQ(log.Text().find("keeping the previous track") != std::string::npos, c.logs) << c.what;
        // Queries stay inside the table whatever they are asked.
        for (float x : {-2.0f, 0.0f, 0.999f, 1.0f, 7.0f, NAN}) {
            TrackFrame f = track.PointAt(x, false, true);
            (void)f;
            TrackFrame t = track.TangentAt(x, true);
            (void)t;
        }
    }
}

TEST(TrackSpline, OlderVersionsUseTheResampledSpline) {
    ScopedGame game;
    Track track;
    track.SplineVersion = 0;
    track.m_ControlPoints = StraightPoints(5, 100.0f);
    track.RebuildSpline();
    // Points every 20 units along a 400-unit spline.
    EXPECT_EQ(track.Tables().m_ResampledControlPoints.size(), 21u);
    EXPECT_NEAR(track.Tables().m_Length, 400.0f, 0.5f);
    ExpectNear(track.PointAt(0.5f, false, false).point, math::Vec3(0.0f, 0.0f, 200.0f), 1.0f);
    // Beyond the 20-unit margins the point runs straight on from the margin.
    const float margin = 1.0f - 20.0f / track.Tables().m_Length;
    const math::Vec3 edge = track.Tables().m_ResampledSpline.PointAt(margin).point;
    ExpectNear(track.PointAt(1.25f, false, false).point, edge + math::Vec3(0.0f, 0.0f, (1.25f - margin) * track.Tables().m_Length),
               1e-2f);
    // Raw ends have no margin.
    ExpectNear(track.PointAt(1.25f, true, false).point, math::Vec3(0.0f, 0.0f, 400.0f + 0.25f * track.Tables().m_Length), 0.5f);
    ExpectNear(math::SafeNormalize(track.TangentAt(0.999f, false).point), math::Vec3(0.0f, 0.0f, 1.0f), 1e-3f);

    // Under 60 units there are not four resampled points.
    while (game->m_ScreenMessages.pop()) {
    }
    const float L = track.Tables().m_Length;
    track.m_ControlPoints = StraightPoints(4, 15.0f);
    track.RebuildSpline();
    std::unique_ptr<ScreenMessage> message;
    ASSERT_TRUE(game->m_ScreenMessages.try_dequeue(message));
    EXPECT_EQ(message->text, "fewer than 4 spline points!");
    EXPECT_NEAR(track.Tables().m_Length, L, 1e-3f) << "the previous resampled spline stays";
}

TEST(TrackSpline, NearestParameter) {
    Track track;
    track.m_ControlPoints = StraightPoints(21, 100.0f);  // 2000 units
    track.RebuildSpline();
    const float L = track.Tables().m_Length;
    const math::Vec3 target(5.0f, 0.0f, 1500.0f);
    // Hint 0 searches the whole track.
    EXPECT_NEAR(track.FindNearestParam(target, 0.0f) * L, 1500.0f, 1.0f);
    // A hint searches 600 units either side of it only.
    EXPECT_NEAR(track.FindNearestParam(target, 1400.0f / L) * L, 1500.0f, 1.0f);
    EXPECT_NEAR(track.FindNearestParam(target, 300.0f / L) * L, 900.0f, 1.0f);
    // Control points get parameters in order.
    ASSERT_EQ(track.m_ControlPointParams.size(), 21u);
    for (size_t j = 1; j < 21; ++j) EXPECT_GT(track.m_ControlPointParams[j], track.m_ControlPointParams[j - 1]);
}

// A hostile track block: points far out (the table would take gigabytes), beyond
// a float's squares (an endless advance) or, for the older spline, where a float
// step of 20 stops moving. Each rebuild returns at once and keeps the old track.
TEST(TrackSpline, HostileControlPointsKeepThePreviousTrack) {
    ScopedGame game;
    struct Case {
        const char* what;
        int version;
        float x;
        const char* log;
    };
    const Case cases[] = {
        {"1e8, sampled", 1, 1e8f, "lies beyond"},
        {"1e20, sampled", 1, 1e20f, "lies beyond"},
        {"1e9, resampled", 0, 1e9f, "lies beyond"},
        {"infinite", 1, INFINITY, "not finite"},
        {"not a number, resampled", 0, NAN, "not finite"},
    };
    for (const Case& c : cases) {
        Track track;
        track.SplineVersion = c.version;
        track.m_ControlPoints = WindingPoints(6);
        track.RebuildSpline();
        const float L = track.Tables().m_Length;
        const size_t samples = track.Tables().m_Samples.size();
        const size_t resampled = track.Tables().m_ResampledControlPoints.size();
        const math::Vec3 middle = track.PointAt(0.5f, false, true).point;

        testsupport::LogCapture log;
        track.m_ControlPoints[3].position.x = c.x;
        track.RebuildSpline();
        EXPECT_EQ(track.Tables().m_Length, L) << c.what;
        EXPECT_EQ(track.Tables().m_Samples.size(), samples) << c.what;
        EXPECT_EQ(track.Tables().m_ResampledControlPoints.size(), resampled) << c.what;
        ExpectNear(track.PointAt(0.5f, false, true).point, middle, 1e-4f, c.what);
        EXPECT_NE(log.Text().find(c.log), std::string::npos) << c.what << "\n" << log.Text();
        EXPECT_NE(log.Text().find("keeping the previous track"), std::string::npos) << c.what;
    }
}

namespace {

// A loop of 96 points on a circle `radius` units out, bunched at its start and
// ever wider apart, so the spline's speed varies many times over along it:
// about 6.2 times the radius long.
std::vector<TrackControlPoint> BunchedLoop(float radius) {
    std::vector<TrackControlPoint> points;
    for (int i = 0; i < 96; ++i) {
        const float f = static_cast<float>(i) / 95.0f;
        const float angle = 6.2f * f * f * f;
        points.push_back(Point(radius * std::cos(angle), 0.0f, radius * std::sin(angle)));
    }
    return points;
}

// Just inside the length bound of three million units.
std::vector<TrackControlPoint> LoopAtTheBound() { return BunchedLoop(4.7e5f); }

}  // namespace

// Points inside the extent that still make a track too long to table.
TEST(TrackSpline, ATrackTooLongToTableKeepsThePreviousTrack) {
    ScopedGame game;
    for (int version : {1, 0}) {
        Track track;
        track.SplineVersion = version;
        track.m_ControlPoints = WindingPoints(6);
        track.RebuildSpline();
        const float L = track.Tables().m_Length;

        std::vector<TrackControlPoint> zigzag;
        for (int i = 0; i < 40; ++i) zigzag.push_back(Point(i % 2 ? 9.0e5f : -9.0e5f, 0.0f, 1000.0f * static_cast<float>(i)));
        // A loop just inside the extent, about six million units round.
        for (const std::vector<TrackControlPoint>& points : {zigzag, BunchedLoop(9.5e5f)}) {
            testsupport::LogCapture log;
            track.m_ControlPoints = points;
            track.RebuildSpline();
            EXPECT_EQ(track.Tables().m_Length, L) << version;
            EXPECT_NE(log.Text().find("Track spline is too long to table; keeping the previous track"), std::string::npos) << version << log.Text();
        }
    }
}

// Such a track builds in either spline version, and the length table behind the
// resampled one stays within its bound however the points are spread.
TEST(TrackSpline, ATrackAtTheLengthBoundBuildsWithABoundedLengthTable) {
    ScopedGame game;
    const std::vector<TrackControlPoint> loop = LoopAtTheBound();
    for (int version : {0, 1}) {
        Track track;
        track.SplineVersion = version;
        track.m_ControlPoints = loop;
        testsupport::LogCapture log;
        track.RebuildSpline();
        EXPECT_GT(track.Tables().m_Length, 2.8e6f) << version;
        EXPECT_EQ(log.Text().find("keeping the previous track"), std::string::npos) << version << log.Text();
    }

    std::vector<TrackFrame> frames;
    for (const TrackControlPoint& cp : loop) frames.push_back({cp.position, cp.up});
    TrackSpline spline(4, TrackSpline::kKnotsClamped);
    spline.SetControlPoints(frames);
    const float estimate = spline.Length(1000);
    ASSERT_GT(estimate, 2.8e6f);
    ASSERT_LT(estimate, 3.0e6f);
    TrackSpline::ArcLengthTable table;
    const float total = spline.BuildArcLengthTable(table, 0.0f, 1.0f, 0.0f, estimate, false);
    EXPECT_NEAR(total, estimate, 0.01f * estimate);
    // No finer than a 65536th of the length, however bunched the points.
    EXPECT_LE(table.size(), 65536u);
}

// Out there a float point lies only to a few hundredths, so no chord measures
// to the near tolerance: the sampled track still places its samples a spacing
// apart, keeps no second table that long, and its tangents, worked out per
// query, still point along the track.
TEST(TrackSpline, ASampledTrackAtTheLengthBoundSpacesItsSamplesEvenly) {
    ScopedGame game;
    Track track;
    track.SplineVersion = 1;
    track.m_ControlPoints = LoopAtTheBound();
    track.RebuildSpline();
    ASSERT_GT(track.Tables().m_Length, 2.8e6f);
    ASSERT_GT(track.Tables().m_Samples.size(), 900'000u);
    EXPECT_LE(track.Tables().m_Samples.size(), static_cast<size_t>(track.Tables().m_Length / 3.0f) + 2);
    EXPECT_TRUE(track.Tables().m_SampleTangents.empty());
    // Two steps of a float near half a million are 0.0625: each sample lies
    // within that of its place, so each chord within twice that of the spacing.
    size_t uneven = 0;
    float worst = 0.0f;
    for (size_t i = 1; i < track.Tables().m_Samples.size(); ++i) {
        const float off = std::fabs(glm::length(track.Tables().m_Samples[i].point - track.Tables().m_Samples[i - 1].point) - 3.0f);
        worst = std::max(worst, off);
        uneven += off > 0.13f ? 1 : 0;
    }
    EXPECT_EQ(uneven, 0u) << "worst chord off by " << worst;
    // Each tangent comes from a chord of two spacings whose ends lie to a few
    // hundredths: its direction to about a hundredth.
    for (float x : {0.01f, 0.3f, 0.77f, 0.99f}) {
        const float d = 300.0f / track.Tables().m_Length;
        const math::Vec3 along = glm::normalize(track.PointAt(x + d, false, false).point - track.PointAt(x - d, false, false).point);
        ExpectNear(track.TangentAt(x, false).point, along, 0.03f, "tangent");
    }
}

namespace {

// De Boor's reduction as written out by hand: one division per weight, the
// frames blended in place from the left.
TrackFrame HandReduction(double t, const std::vector<TrackFrame>& points, int order, const std::vector<double>& knots) {
    const int n = static_cast<int>(points.size());
    int span = 0;
    while (span < n - order && knots[static_cast<size_t>(span + order)] < t) ++span;
    std::vector<TrackFrame> d(points.begin() + span, points.begin() + span + order);
    const double* u = knots.data() + span + 1;
    for (int m = order, first = 0; m > 1; --m, ++first) {
        for (int j = 0; j <= m - 2; ++j) {
            const double right = u[first + j + m - 1];
            const double left = u[first + j];
            if (right == left) continue;
            const float a = static_cast<float>((right - t) / (right - left));
            const float b = static_cast<float>((t - left) / (right - left));
            d[j].point = a * d[j].point + b * d[j + 1].point;
            d[j].up = a * d[j].up + b * d[j + 1].up;
        }
    }
    return d[0];
}

bool SameBits(const math::Vec3& a, const math::Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Every order, the track's own (4) included, gives the hand reduction's frame to
// the bit, at random parameters, on every knot and at both ends; the point and
// up queries give its halves.
TEST(TrackSpline, EvaluationIsTheHandReductionToTheBit) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::uniform_real_distribution<double> parameter(0.0, 1.0);
    for (int order : {2, 3, 4, 5}) {
        for (int count : {order, 9, 40}) {
            std::vector<TrackFrame> points(static_cast<size_t>(count));
            for (TrackFrame& f : points) {
                f.point = math::Vec3(coordinate(random), coordinate(random), coordinate(random));
                f.up = math::Vec3(coordinate(random), coordinate(random), coordinate(random)) / 500.0f;
            }
            TrackSpline spline(order, TrackSpline::kKnotsClamped);
            spline.SetControlPoints(points);
            std::vector<double> ts(spline.Knots().begin(), spline.Knots().end());
            for (int i = 0; i < 300; ++i) ts.push_back(parameter(random));
            int mismatches = 0;
            for (double t : ts) {
                const TrackFrame expected = HandReduction(t, points, order, spline.Knots());
                const TrackFrame frame = spline.PointAt(t);
                if (!SameBits(frame.point, expected.point) || !SameBits(frame.up, expected.up) ||
                    !SameBits(spline.PositionAt(t), expected.point) || !SameBits(spline.UpAt(t), expected.up))
                    ++mismatches;
            }
            EXPECT_EQ(mismatches, 0) << "order " << order << ", " << count << " points";
        }
    }
}

#pragma once
#include <cstdint>
#include <vector>

#include "song/TrackSpline.h"

// One entry of the anchor remapping between the timing axis (distance along
// the song) and the spline's own parameter.
struct TrackAnchorSegment {
    float timingStart = 0.0f;
    float splineStart = 0.0f;
    float offset = 0.0f;
    float anchorDistance = 0.0f;
    float splineDistance = 0.0f;
    float distanceOffset = 0.0f;
    float ratio = 1.0f;
    int32_t controlPoint = 0;
};

// Everything a rebuild of the track's spline makes and the frame queries read.
// A rebuild fills a new set aside and the track publishes it whole; a published
// set is never changed, so the render thread can read one while the main
// thread builds the next.
struct TrackSplineTables {
    // The spline version these tables were built for.
    int m_Version = 1;
    // Version 1: the sample table, a sample every 3 units.
    std::vector<TrackFrame> m_Samples;
    // SampleTangent of every sample, kept with the table so frame queries do
    // not normalise on every call; empty for a table too long to double and
    // after a rebuild that left it out (the tangents are then worked out per
    // query).
    std::vector<TrackFrame> m_SampleTangents;
    TrackFrame m_FrameAtStart;
    TrackFrame m_DerivativeAtStart;
    TrackFrame m_LastControlPoint;
    TrackFrame m_DerivativeAtEnd;
    double m_EndParam = 1.0;
    // Older versions: the main spline resampled every 20 units.
    std::vector<TrackFrame> m_ResampledControlPoints;
    TrackSpline m_ResampledSpline{4, TrackSpline::kKnotsClamped};
    std::vector<TrackAnchorSegment> m_AnchorTable;
    float m_Length = 0.0f;            // L
    float m_TranslatedLength = 0.0f;  // S
};

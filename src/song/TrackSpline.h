#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/MathKit.h"

// A point of the track with its up direction: the element of the sample table,
// of a spline's control points and of a spline evaluation (or, for tangents,
// the derivatives of both).
struct TrackFrame {
    math::Vec3 point{0.0f, 0.0f, 0.0f};
    math::Vec3 up{0.0f, 0.0f, 0.0f};
};

// A B-spline over [0, 1] of frames: point and up vector are interpolated alike.
// The track uses order 4 with clamped knots, so it starts at the first control
// point and ends at the last.
class TrackSpline {
public:
    static constexpr int kKnotsUniform = 0;
    static constexpr int kKnotsClamped = 1;
    // The largest order the evaluation keeps on the stack.
    static constexpr int kMaxOrder = 8;

    using ArcLengthTable = std::vector<std::pair<float, float>>;  // (parameter, length)

    TrackSpline(int order, int type);

    // Stores the points, builds the knots and the derivative points.
    void SetControlPoints(const std::vector<TrackFrame>& points);
    void BuildKnots();

    static TrackFrame DeBoor(double t, const std::vector<TrackFrame>& points, int order,
                             const std::vector<double>& knots, int knotOffset);

    // Point and up at t, clamped to [0, 1].
    TrackFrame PointAt(double t) const;
    // The point, or the up vector, of PointAt alone: the same values for less work.
    math::Vec3 PositionAt(double t) const;
    math::Vec3 UpAt(double t) const;
    // Derivatives of point and up at t, clamped to [0, 1].
    TrackFrame TangentAt(double t) const;
    // Arc length as a sum of n chords; 0 for n below 1.
    float Length(int steps) const;
    // Adaptive (parameter, length) pairs along the spline; returns the total.
    // The table splits an interval only while it is longer than a small share of
    // the whole, and at most kMaxArcLengthSplits times: past that it is given up
    // (emptied, infinity returned), so no curve costs more than that much work.
    float BuildArcLengthTable(ArcLengthTable& table, float t0, float t1, float length0, float length1,
                              bool pushEnd) const;
    static constexpr int kMaxArcLengthSplits = 1 << 18;

    const std::vector<TrackFrame>& ControlPoints() const { return m_ControlPoints; }
    const std::vector<double>& Knots() const { return m_Knots; }

    // PointAt for evaluations that walk along the spline, as the sample table's
    // search makes them: the span of one evaluation is where the next one looks
    // first, and the knots of the span are kept in the form the reduction takes
    // them. The frames are PointAt's to the bit. The spline must not change
    // while a walker reads it.
    class Walker {
    public:
        explicit Walker(const TrackSpline& spline);
        TrackFrame PointAt(double t);

        // An order-4 span's knots as its three four-lane divisions read them:
        // the numerators' knots d and e and the divisors d - e, and which of
        // the six interpolations has an empty span.
        struct alignas(32) SpanKnots {
            double d[3][4];
            double e[3][4];
            double de[3][4];
            bool empty[6];
        };

    private:
        const TrackFrame* m_Points;
        const double* m_Knots;
        int m_Order;
        int m_LastSpan = 0;
        bool m_Valid = false;
        bool m_Prepared = false;  // m_SpanKnots holds m_Span's
        bool m_Fast = false;      // order 4 on a processor with AVX
        int m_Span = 0;
        SpanKnots m_SpanKnots{};
    };

private:
    struct ArcLengthWork {
        float shortest = 0.0f;  // an interval no longer than this is not split
        int splits = 0;
    };
    void BuildArcLengthTableInner(ArcLengthTable& table, float t0, float t1, float length0, float length1,
                                  bool pushEnd, int depth, ArcLengthWork& work) const;

    int32_t m_Type = kKnotsClamped;
    int32_t m_Order = 4;
    std::vector<TrackFrame> m_ControlPoints;
    std::vector<TrackFrame> m_DerivativePoints;
    std::vector<double> m_Knots;
};

#include "song/TrackSpline.h"
#include "platform/CpuFeatures.h"
#include "platform/MathKit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_SPLINE_AVX 1
#endif

namespace {


// Deep enough for any real track; a bound against a curve that never settles.
constexpr int kMaxArcLengthDepth = 40;
// Intervals the length table need not split: shorter than this share of the
// whole (about 90 units on a track at the length bound, under one on a song's),
// so its size follows the length, not how unevenly the points are spread.
constexpr float kMaxArcLengthSpans = 65536.0f;

}  // namespace

TrackSpline::TrackSpline(int order, int type) : m_Type(type), m_Order(std::clamp(order, 1, kMaxOrder)) {
    m_ControlPoints.resize(static_cast<size_t>(m_Order));
    m_DerivativePoints.resize(static_cast<size_t>(m_Order - 1));
    m_Knots.assign(static_cast<size_t>(2 * m_Order), 0.0);
}

void TrackSpline::SetControlPoints(const std::vector<TrackFrame>& points) {
    if (&points != &m_ControlPoints) m_ControlPoints = points;
    const size_t n = m_ControlPoints.size();
    m_DerivativePoints.clear();
    if (n >= 2) {
        m_DerivativePoints.resize(n - 1);
        for (size_t j = 0; j + 1 < n; ++j) {
            m_DerivativePoints[j].point = m_ControlPoints[j + 1].point - m_ControlPoints[j].point;
            m_DerivativePoints[j].up = m_ControlPoints[j + 1].up - m_ControlPoints[j].up;
        }
    }
    BuildKnots();
    const size_t k = static_cast<size_t>(m_Order);
    for (size_t j = 0; j < m_DerivativePoints.size(); ++j) {
        if (j + k >= m_Knots.size()) break;
        float span = static_cast<float>(m_Knots[j + k] - m_Knots[j + 1]);
        if (span == 0.0f) continue;
        m_DerivativePoints[j].point /= span;
        m_DerivativePoints[j].up /= span;
    }
}

void TrackSpline::BuildKnots() {
    const int n = static_cast<int>(m_ControlPoints.size());
    const int k = m_Order;
    if (m_Type != kKnotsClamped && m_Type != kKnotsUniform) return;
    m_Knots.assign(static_cast<size_t>(n + k), 0.0);
    const double spans = static_cast<double>(n - k + 1);
    for (int i = 0; i < n + k; ++i) {
        double t;
        if (m_Type == kKnotsClamped) {
            if (i < k) t = 0.0;
            else if (i <= n) t = static_cast<double>(i - k + 1) / spans;
            else t = 1.0;
        } else {
            t = static_cast<double>(i - (k - 1)) / spans;
        }
        m_Knots[static_cast<size_t>(i)] = t;
    }
}

namespace {

// Which vectors of the frames an evaluation reduces: the sample search reads
// only the point of most evaluations, so it need not pay for the up vector.
enum class Reduce { kBoth, kPoint, kUp };

using DoublePair = double __attribute__((vector_size(16)));

// De Boor's reduction of `a` frames over the knots u[0 .. 2a - 3]. A fixed
// order unrolls into registers; the arithmetic is the same for every order and
// every choice of vectors, so a point alone equals the point of the whole frame.
template <int kFixedOrder, Reduce kWhat>
TrackFrame ReduceFrames(double t, const TrackFrame* points, const double* u, int a) {
    if constexpr (kFixedOrder > 0) a = kFixedOrder;
    math::Vec3 p[TrackSpline::kMaxOrder];
    math::Vec3 up[TrackSpline::kMaxOrder];
#pragma GCC unroll 8
    for (int j = 0; j < a; ++j) {
        if constexpr (kWhat != Reduce::kUp) p[j] = points[j].point;
        if constexpr (kWhat != Reduce::kPoint) up[j] = points[j].up;
    }
    int first = 0;  // the reduced knots are u[first .. first + 2m - 3]
#pragma GCC unroll 8
    for (int m = a; m > 1; --m, ++first) {
#pragma GCC unroll 8
        for (int j = 0; j <= m - 2; ++j) {
            const double d = u[first + j + m - 1];
            const double e = u[first + j];
            if (d == e) continue;  // a zero span keeps the left point
            // Both weights in one two-lane division: each lane rounds as its
            // own division would.
            const DoublePair w = DoublePair{d - t, t - e} / (d - e);
            const float wa = static_cast<float>(w[0]);
            const float wb = static_cast<float>(w[1]);
            if constexpr (kWhat != Reduce::kUp) p[j] = wa * p[j] + wb * p[j + 1];
            if constexpr (kWhat != Reduce::kPoint) up[j] = wa * up[j] + wb * up[j + 1];
        }
    }
    TrackFrame f;
    if constexpr (kWhat != Reduce::kUp) f.point = p[0];
    if constexpr (kWhat != Reduce::kPoint) f.up = up[0];
    return f;
}

#if defined(KORVANE_SPLINE_AVX)
// ReduceFrames<4> with AVX: the same twelve quotients in three four-lane
// divisions instead of six two-lane ones, and a frame's point and up in one
// register. Every lane does the scalar code's operations in its order (no
// fused multiply-add: the target has none), so the frames are equal to the bit.
// A track's search for its samples waits on one evaluation after another, and
// the divisions were most of each.
// The two quotients of pairs (d0, e0) and (d1, e1), as floats; de holds d - e.
__attribute__((target("avx"), always_inline)) inline __m128 PairQuotients(__m256d tt, __m256d d, __m256d e,
                                                                          __m256d de) {
    const __m256d num = _mm256_blend_pd(_mm256_sub_pd(d, tt), _mm256_sub_pd(tt, e), 0b1010);
    return _mm256_cvtpd_ps(_mm256_div_pd(num, de));
}

__attribute__((target("avx"), always_inline)) inline __m128 PairQuotients(__m256d tt, __m256d d, __m256d e) {
    return PairQuotients(tt, d, e, _mm256_sub_pd(d, e));
}

// f[j] := w[0] f[j] + w[1] f[j + 1], unless its knot span is empty: a zero
// span keeps the left frame.
__attribute__((target("avx"), always_inline)) inline void LerpFrames(__m256* f, int j, bool empty, const float* w) {
    if (empty) return;
    f[j] = _mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(w), f[j]), _mm256_mul_ps(_mm256_broadcast_ss(w + 1), f[j + 1]));
}

// The (d, e) knot pairs, level by level: (3, 0) (4, 1) (5, 2); (3, 1) (4, 2); (3, 2).
constexpr int kPairD[6] = {3, 4, 5, 3, 4, 3};
constexpr int kPairE[6] = {0, 1, 2, 1, 2, 2};

// The four frames from `points` reduced with the twelve weights w; empty[n]
// says the n-th pair's span is empty.
__attribute__((target("avx"), always_inline)) inline TrackFrame LerpLevels(const TrackFrame* points, const float* w,
                                                                           const bool* empty) {
    static_assert(sizeof(TrackFrame) == 6 * sizeof(float));
    const __m256i six = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    __m256 f[4];
    for (int j = 0; j < 4; ++j) f[j] = _mm256_maskload_ps(&points[j].point.x, six);
    LerpFrames(f, 0, empty[0], w);
    LerpFrames(f, 1, empty[1], w + 2);
    LerpFrames(f, 2, empty[2], w + 4);
    LerpFrames(f, 0, empty[3], w + 6);
    LerpFrames(f, 1, empty[4], w + 8);
    LerpFrames(f, 0, empty[5], w + 10);
    alignas(32) float out[8];
    _mm256_store_ps(out, f[0]);
    TrackFrame frame;
    frame.point = math::Vec3(out[0], out[1], out[2]);
    frame.up = math::Vec3(out[3], out[4], out[5]);
    return frame;
}

__attribute__((target("avx"))) TrackFrame ReduceOrderFourAvx(double t, const TrackFrame* points, const double* u) {
    const __m256d tt = _mm256_set1_pd(t);
    alignas(16) float w[12];
    _mm_store_ps(w, PairQuotients(tt, _mm256_setr_pd(u[3], u[3], u[4], u[4]), _mm256_setr_pd(u[0], u[0], u[1], u[1])));
    _mm_store_ps(w + 4,
                 PairQuotients(tt, _mm256_setr_pd(u[5], u[5], u[3], u[3]), _mm256_setr_pd(u[2], u[2], u[1], u[1])));
    _mm_store_ps(w + 8,
                 PairQuotients(tt, _mm256_setr_pd(u[4], u[4], u[3], u[3]), _mm256_setr_pd(u[2], u[2], u[2], u[2])));
    bool empty[6];
    for (int n = 0; n < 6; ++n) empty[n] = u[kPairD[n]] == u[kPairE[n]];
    return LerpLevels(points, w, empty);
}

// ReduceOrderFourAvx's knot vectors of one span, made once for the many
// evaluations a walk makes in it: the same values, so the same frames.
__attribute__((target("avx"))) void PrepareSpanKnots(const double* u, TrackSpline::Walker::SpanKnots& k) {
    for (int q = 0; q < 3; ++q) {
        for (int lane = 0; lane < 4; ++lane) {
            const int n = 2 * q + lane / 2;
            k.d[q][lane] = u[kPairD[n]];
            k.e[q][lane] = u[kPairE[n]];
        }
        _mm256_store_pd(k.de[q], _mm256_sub_pd(_mm256_load_pd(k.d[q]), _mm256_load_pd(k.e[q])));
    }
    for (int n = 0; n < 6; ++n) k.empty[n] = u[kPairD[n]] == u[kPairE[n]];
}

__attribute__((target("avx"))) TrackFrame ReducePreparedOrderFourAvx(double t, const TrackFrame* points,
                                                                     const TrackSpline::Walker::SpanKnots& k) {
    const __m256d tt = _mm256_set1_pd(t);
    alignas(16) float w[12];
#pragma GCC unroll 3
    for (int q = 0; q < 3; ++q)
        _mm_store_ps(w + 4 * q, PairQuotients(tt, _mm256_load_pd(k.d[q]), _mm256_load_pd(k.e[q]), _mm256_load_pd(k.de[q])));
    return LerpLevels(points, w, k.empty);
}
#endif

// The reduction of span i: the frames from points[i] and the knots from
// knots[knotOffset + i + 1].
template <Reduce kWhat>
TrackFrame ReduceSpan(double t, const TrackFrame* points, const double* knots, int knotOffset, int i, int a) {
    const TrackFrame* q = points + i;
    const double* u = knots + knotOffset + i + 1;
    // The track's order and its derivative's.
#if defined(KORVANE_SPLINE_AVX)
    if (a == 4 && platform::CpuHasAvx()) return ReduceOrderFourAvx(t, q, u);
#endif
    if (a == 4) return ReduceFrames<4, kWhat>(t, q, u, a);
    if (a == 3) return ReduceFrames<3, kWhat>(t, q, u, a);
    return ReduceFrames<0, kWhat>(t, q, u, a);
}

bool CanEvaluate(size_t points, int order, size_t knots, int knotOffset) {
    const int a = std::clamp(order, 1, TrackSpline::kMaxOrder);
    const int count = static_cast<int>(points);
    return count >= a && static_cast<int>(knots) >= knotOffset + count + a - 1;
}

template <Reduce kWhat>
TrackFrame Evaluate(double t, const std::vector<TrackFrame>& points, int order, const std::vector<double>& knots,
                    int knotOffset) {
    const int a = std::clamp(order, 1, TrackSpline::kMaxOrder);
    if (!CanEvaluate(points.size(), order, knots.size(), knotOffset)) return TrackFrame{};
    const int count = static_cast<int>(points.size());
    // The span: the first whose right knot is at or above t, never past the last.
    // Knots never decrease, so it is searched for: a resampled track has
    // hundreds of thousands of them.
    const int lastSpan = count - a;
    const auto rightKnots = knots.begin() + knotOffset + a;
    const int i = static_cast<int>(std::lower_bound(rightKnots, rightKnots + lastSpan, t) - rightKnots);
    return ReduceSpan<kWhat>(t, points.data(), knots.data(), knotOffset, i, a);
}

}  // namespace

TrackFrame TrackSpline::DeBoor(double t, const std::vector<TrackFrame>& points, int order,
                               const std::vector<double>& knots, int knotOffset) {
    return Evaluate<Reduce::kBoth>(t, points, order, knots, knotOffset);
}

TrackSpline::Walker::Walker(const TrackSpline& spline)
    : m_Points(spline.m_ControlPoints.data()), m_Knots(spline.m_Knots.data()), m_Order(spline.m_Order) {
    m_Valid = CanEvaluate(spline.m_ControlPoints.size(), spline.m_Order, spline.m_Knots.size(), 0);
    m_LastSpan = static_cast<int>(spline.m_ControlPoints.size()) - m_Order;
#if defined(KORVANE_SPLINE_AVX)
    m_Fast = m_Order == 4 && platform::CpuHasAvx();
#endif
}

TrackFrame TrackSpline::Walker::PointAt(double t) {
    if (!m_Valid) return TrackFrame{};
    t = std::clamp(t, 0.0, 1.0);
    // The span the search of Evaluate finds, walked to from the last one.
    const double* rightKnots = m_Knots + m_Order;
    int i = m_Span;
    while (i < m_LastSpan && rightKnots[i] < t) ++i;
    while (i > 0 && !(rightKnots[i - 1] < t)) --i;
    if (i != m_Span) m_Prepared = false;
    m_Span = i;
#if defined(KORVANE_SPLINE_AVX)
    if (m_Fast) {
        if (!m_Prepared) {
            PrepareSpanKnots(m_Knots + i + 1, m_SpanKnots);
            m_Prepared = true;
        }
        return ReducePreparedOrderFourAvx(t, m_Points + i, m_SpanKnots);
    }
#endif
    return ReduceSpan<Reduce::kBoth>(t, m_Points, m_Knots, 0, i, m_Order);
}

TrackFrame TrackSpline::PointAt(double t) const {
    return DeBoor(std::clamp(t, 0.0, 1.0), m_ControlPoints, m_Order, m_Knots, 0);
}

math::Vec3 TrackSpline::PositionAt(double t) const {
    return Evaluate<Reduce::kPoint>(std::clamp(t, 0.0, 1.0), m_ControlPoints, m_Order, m_Knots, 0).point;
}

math::Vec3 TrackSpline::UpAt(double t) const {
    return Evaluate<Reduce::kUp>(std::clamp(t, 0.0, 1.0), m_ControlPoints, m_Order, m_Knots, 0).up;
}

TrackFrame TrackSpline::TangentAt(double t) const {
    TrackFrame d = DeBoor(std::clamp(t, 0.0, 1.0), m_DerivativePoints, m_Order - 1, m_Knots, 1);
    const float scale = static_cast<float>(m_Order - 1);
    d.point *= scale;
    d.up *= scale;
    return d;
}

float TrackSpline::Length(int steps) const {
    const float step = 1.0f / static_cast<float>(steps);
    if (!(step <= 1.0f)) return 0.0f;
    float c = step;
    float sum = 0.0f;
    do {
        sum += glm::length(PositionAt(math::Clamp01(c)) - PositionAt(math::Clamp01(c - step)));
        c += step;
    } while (c <= 1.0f);
    return sum;
}

float TrackSpline::BuildArcLengthTable(ArcLengthTable& table, float t0, float t1, float length0, float length1,
                                       bool pushEnd) const {
    const bool top = table.empty();
    if (top) table.emplace_back(t0, length0);
    ArcLengthWork work;
    work.shortest = std::fabs(length1 - length0) / kMaxArcLengthSpans;
    BuildArcLengthTableInner(table, t0, t1, length0, length1, pushEnd, 0, work);
    if (work.splits > kMaxArcLengthSplits) {
        table.clear();
        return std::numeric_limits<float>::infinity();
    }
    if (!top) return table.back().second;
    table.emplace_back(t1, length1);
    for (size_t i = 1; i < table.size(); ++i) {
        float chord = glm::length(PositionAt(table[i].first) - PositionAt(table[i - 1].first));
        table[i].second = table[i - 1].second + chord;
    }
    return table.back().second;
}

void TrackSpline::BuildArcLengthTableInner(ArcLengthTable& table, float t0, float t1, float length0, float length1,
                                           bool pushEnd, int depth, ArcLengthWork& work) const {
    const float dl = length1 - length0;
    const float dt = t1 - t0;
    bool deviates = false;
    if (depth < kMaxArcLengthDepth && work.splits <= kMaxArcLengthSplits) {
        // Each fifth's end is the next one's start: six points, not ten.
        math::Vec3 from = PositionAt(math::Clamp01(t0));
        float measured = 0.0f;
        for (int i = 0; i < 5; ++i) {
            const math::Vec3 to = PositionAt(math::Clamp01(t0 + static_cast<float>(i + 1) * dt / 5.0f));
            const float chord = glm::length(to - from);
            from = to;
            measured += chord;
            deviates = deviates || std::fabs(chord - dl / 5.0f) > 5.0f;
        }
        deviates = deviates && measured > work.shortest;
    }
    if (deviates) {
        ++work.splits;
        BuildArcLengthTableInner(table, t0, t0 + dt / 2.0f, length0, length0 + dl / 2.0f, true, depth + 1, work);
        BuildArcLengthTableInner(table, t0 + dt / 2.0f, t1, length0 + dl / 2.0f, length1, false, depth + 1, work);
        return;
    }
    float p = pushEnd ? t1 : t0;
    if (table.empty() || table.back().first != p) table.emplace_back(p, 0.0f);
}

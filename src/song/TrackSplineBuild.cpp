// Rebuilding the track's spline data and the point and tangent queries on it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "song/Track.h"

namespace {

constexpr double kSampleSpacing = 3.0;
constexpr double kSampleTolerance = 0.01;
constexpr float kResampleSpacing = 20.0f;
// A nearest-point search halves its range each pass; far more passes than a
// float range can take mean the search cannot settle.
constexpr int kMaxNearestPasses = 200;
// Bounds on what one rebuild may do, so a hostile track block cannot hang the
// loading thread or eat the memory: no coordinate beyond this extent, no table
// longer than this many samples, and a budget of spline evaluations per sample
// for the search that places them. Filling the table's fresh memory is most of
// what a track at the bound costs, so its length bounds the work: three million
// units, fifty times a ten-minute song's track, builds well under a second.
constexpr float kMaxTrackExtent = 1.0e6f;
constexpr size_t kMaxTrackSamples = 1'000'000;
constexpr size_t kEvaluationsPerSample = 64;
// The longest track either spline version takes: the sample table's bound.
constexpr float kMaxTrackLength = static_cast<float>(kMaxTrackSamples) * static_cast<float>(kSampleSpacing);
// Tracks with more samples than this (1.5 million units) keep no tangent table:
// a second table that long would cost as much again to fill. Their tangents are
// worked out per query.
constexpr size_t kMaxTangentTableSamples = 500'000;

void LogTooLong() { Logger::Get() << "Track spline is too long to table; keeping the previous track\n"; }

bool Usable(const math::Vec3& v, float extent) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > extent) return false;
    return true;
}

// The first control point a rebuild cannot take, or -1.
int FirstUnusablePoint(const std::vector<TrackControlPoint>& points) {
    for (size_t i = 0; i < points.size(); ++i)
        if (!Usable(points[i].position, kMaxTrackExtent) || !Usable(points[i].up, kMaxTrackExtent))
            return static_cast<int>(i);
    return -1;
}

float Distance(const math::Vec3& a, const math::Vec3& b) { return glm::length(a - b); }

TrackFrame Lerp(const TrackFrame& a, const TrackFrame& b, float g) {
    TrackFrame f;
    f.point = a.point + (b.point - a.point) * g;
    f.up = a.up + (b.up - a.up) * g;
    return f;
}

// The tangent at sample i: the mean of its two chords, normalised.
TrackFrame ComputeTangentOfSamples(const std::vector<TrackFrame>& samples, int i) {
    const int count = static_cast<int>(samples.size());
    TrackFrame t;
    if (count < 2) return t;
    if (count == 2) {
        t.point = math::SafeNormalize(samples[1].point - samples[0].point);
        t.up = math::SafeNormalize(samples[1].up - samples[0].up);
        return t;
    }
    i = std::clamp(i, 1, count - 2);
    const TrackFrame& prev = samples[static_cast<size_t>(i - 1)];
    const TrackFrame& here = samples[static_cast<size_t>(i)];
    const TrackFrame& next = samples[static_cast<size_t>(i + 1)];
    t.point = math::SafeNormalize(((next.point - here.point) + (here.point - prev.point)) / 2.0f);
    t.up = math::SafeNormalize(((next.up - here.up) + (here.up - prev.up)) / 2.0f);
    return t;
}

}  // namespace

float Track::BuildSampleTable(std::vector<TrackFrame>& samples) const {
    const TrackSpline& spline = m_MainSpline;
    size_t* counter = nullptr;
    auto pointAt = [&](double t) {
        if (counter) ++*counter;
        return spline.PositionAt(std::clamp(t, 0.0, 1.0));
    };
    // The search's evaluations reduce the up vector beside the point: each waits
    // on the one before, so the second reduction runs in its shadow, and a kept
    // sample needs no evaluation of its own. They creep along the spline, a
    // span at a time: a walker finds each one's span from the last.
    TrackSpline::Walker walker(spline);
    auto frameAt = [&](double t) {
        ++*counter;
        return walker.PointAt(t);
    };

    double rough = 0.0;
    for (int i = 1; i <= 19; ++i) {
        float a = static_cast<float>(i) / 19.0f;
        float b = static_cast<float>(i - 1) / 19.0f;
        rough += Distance(pointAt(a), pointAt(b));
    }
    double step = kSampleSpacing / rough;
    samples.clear();
    // Too long to table: refused before anything is allocated. Nineteen chords
    // can cut across a winding track, so a finer measure of it decides too: a
    // track many times too long must not be sampled up to the bound first.
    if (!(rough / kSampleSpacing < static_cast<double>(kMaxTrackSamples)) || !(step > 0.0)) return -1.0f;
    // A spline is never longer than its control polygon, and chords between its
    // points are never longer than the spline: a polygon well inside the bound
    // needs no finer measure, which costs a thousand evaluations.
    double polygon = 0.0;
    const std::vector<TrackFrame>& corners = spline.ControlPoints();
    for (size_t i = 1; i < corners.size(); ++i) polygon += Distance(corners[i].point, corners[i - 1].point);
    double fine = polygon / kSampleSpacing;
    if (!(fine < 0.5 * static_cast<double>(kMaxTrackSamples))) {
        fine = spline.Length(1000) / kSampleSpacing;
        if (!(fine < static_cast<double>(kMaxTrackSamples))) return -1.0f;
        // Chords fall short of the arc, so a little more.
        fine *= 1.01;
    }
    // The whole table at once: grown by doubling, a long track's table would be
    // copied and its fresh memory touched about twice over. Untouched room
    // costs nothing.
    samples.reserve(std::min(kMaxTrackSamples, static_cast<size_t>(fine) + 16));
    size_t evaluations = 0;
    const size_t evaluationBudget = kMaxTrackSamples * kEvaluationsPerSample;
    // Far out (beyond about 65536 units) a float point lies only to a few
    // hundredths, so no chord there measures to the tolerance: the search would
    // end on its parameter step instead, which on a track that long spans units,
    // and place samples anywhere within a spacing. There the tolerance is two
    // steps of the coordinates, the search's finest bracket follows the track's
    // local speed, and the next guess is scaled by the chord just placed, so
    // most samples take one evaluation. Nearer tracks are sampled as before.
    float extent = 0.0f;
    for (const TrackFrame& f : spline.ControlPoints())
        for (int i = 0; i < 3; ++i) extent = std::max(extent, std::fabs(f.point[i]));
    const double resolution = 2.0 * static_cast<double>(std::nextafter(extent, std::numeric_limits<float>::infinity()) - extent);
    const bool coarse = resolution > kSampleTolerance;
    const double tolerance = coarse ? resolution : kSampleTolerance;

    TrackFrame last = spline.PointAt(0.0);
    samples.push_back(last);
    double lastParam = 0.0;
    double previousAccepted = 0.0;
    double dist = 0.0;
    int k = 1;
    double v = lastParam + step;

    auto accept = [&](double param, const TrackFrame& frame, double c) {
        last = frame;
        samples.push_back(last);
        lastParam = param;
        previousAccepted = param;
        dist = c;
    };

    counter = &evaluations;
    auto overBudget = [&] {
        return samples.size() >= kMaxTrackSamples || evaluations > evaluationBudget || !(step > 0.0);
    };
    while (v <= 1.0) {
        if (overBudget()) {
            samples.clear();
            return -1.0f;
        }
        const double target = kSampleSpacing * k;
        const TrackFrame at = frameAt(v);
        double c = dist + Distance(at.point, last.point);
        if (c >= target - tolerance && c <= target + tolerance) {
            accept(v, at, c);
        } else {
            double lo;
            double hi;
            if (c > target) {
                lo = lastParam;
                hi = v;
            } else {
                lo = v;
                bool finished = false;
                while (c < target) {
                    v += step;
                    if (overBudget()) {
                        samples.clear();
                        return -1.0f;
                    }
                    if (v > 1.0) {
                        finished = true;
                        break;
                    }
                    c = dist + Distance(frameAt(v).point, last.point);
                }
                if (finished) break;
                hi = v;
            }
            // Far out: a bracket spanning a quarter of the tolerance at the
            // track's local speed (a spacing per step).
            const double finestParam = coarse ? std::min(1e-6, step * tolerance / (4.0 * kSampleSpacing)) : 1e-6;
            while (true) {
                if (evaluations > evaluationBudget) {
                    samples.clear();
                    return -1.0f;
                }
                double mid = (lo + hi) * 0.5;
                const TrackFrame m = frameAt(mid);
                double cm = dist + Distance(m.point, last.point);
                if (std::fabs(cm - target) <= tolerance || std::fabs(lo - hi) < finestParam) {
                    step = mid - previousAccepted;
                    if (coarse && cm - dist > 0.0) step *= kSampleSpacing / (cm - dist);
                    accept(mid, m, cm);
                    break;
                }
                if (cm > target) hi = mid;
                else lo = mid;
            }
        }
        ++k;
        v = lastParam + step;
    }
    return static_cast<float>(dist);
}

// One slot a thread: a pin of another track hides the outer one until it ends
// (the game has one track).
constinit thread_local TrackTablesPinSlot t_TrackTablesPin;

namespace {

// The tables this thread's pins keep, innermost last. Kept by the thread, not
// by the pins: a crash the render thread's guard recovers from leaves its
// frame's pin behind, and the thread's end still frees what it kept.
thread_local std::vector<std::shared_ptr<const TrackSplineTables>> t_PinnedTables;

}  // namespace

Track::TablesPin::TablesPin(const Track* track) : m_Previous(t_TrackTablesPin) {
    if (!track || m_Previous.track == track) return;
    std::shared_ptr<const TrackSplineTables> tables;
    {
        std::lock_guard<std::mutex> lock(track->m_TablesMutex);
        tables = track->m_Tables;
    }
    t_TrackTablesPin = {track, tables.get()};
    t_PinnedTables.push_back(std::move(tables));
    m_Owns = true;
}

Track::TablesPin::TablesPin(const Track* track, std::shared_ptr<const TrackSplineTables> tables)
    : m_Previous(t_TrackTablesPin), m_Owns(true) {
    t_TrackTablesPin = {track, tables.get()};
    t_PinnedTables.push_back(std::move(tables));
}

Track::TablesPin::~TablesPin() {
    t_TrackTablesPin = m_Previous;
    if (m_Owns) t_PinnedTables.pop_back();
}

void Track::PublishTables(std::shared_ptr<const TrackSplineTables> tables) {
    std::shared_ptr<const TrackSplineTables> previous;
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        previous = std::move(m_Tables);
        m_Tables = std::move(tables);
    }
    // A long track's tables are megabytes: freed outside the lock (or by the
    // last pin that holds them).
}

bool Track::BuildSampledTables(TrackSplineTables& next, const std::vector<TrackFrame>& list, TangentTable tangents) {
    std::vector<TrackFrame> samples;
    const float length = BuildSampleTable(samples);
    if (length < 0.0f) {
        LogTooLong();
        return false;
    }
    if (samples.size() < 2 || !(length > 0.0f)) {
        Logger::Get() << "Track spline too short to sample (" << static_cast<int>(samples.size())
                      << " samples); keeping the previous track\n";
        return false;
    }
    next.m_Samples = std::move(samples);
    if (tangents == TangentTable::kBuild && next.m_Samples.size() <= kMaxTangentTableSamples) {
        next.m_SampleTangents.reserve(next.m_Samples.size());
        for (size_t i = 0; i < next.m_Samples.size(); ++i)
            next.m_SampleTangents.push_back(ComputeTangentOfSamples(next.m_Samples, static_cast<int>(i)));
    }
    next.m_FrameAtStart = m_MainSpline.PointAt(0.0);
    next.m_DerivativeAtStart = m_MainSpline.TangentAt(0.0);
    next.m_LastControlPoint = list.empty() ? TrackFrame{} : list.back();
    next.m_DerivativeAtEnd = m_MainSpline.TangentAt(1.0);
    next.m_EndParam = 1.0;
    next.m_Length = length;
    return true;
}

bool Track::BuildResampledTables(TrackSplineTables& next, const TrackSplineTables& current) {
    const float mainLength = m_MainSpline.Length(1000);
    // The length table below splits the spline down to a few units: check
    // its size first.
    if (!(mainLength <= kMaxTrackLength)) {
        LogTooLong();
        return false;
    }
    TrackSpline::ArcLengthTable table;
    const float total = m_MainSpline.BuildArcLengthTable(table, 0.0f, 1.0f, 0.0f, mainLength, false);
    if (!(total <= kMaxTrackLength)) {
        LogTooLong();
        return false;
    }
    std::vector<TrackFrame> points;
    points.reserve(static_cast<size_t>(total / kResampleSpacing) + 2);
    points.push_back(m_MainSpline.PointAt(0.0));
    // Counted, not summed: a float sum stops moving on a long enough track.
    for (size_t step = 1; static_cast<float>(step) * kResampleSpacing <= total; ++step) {
        const float u = static_cast<float>(step) * kResampleSpacing;
        float param;
        if (u >= table.back().second) {
            param = 1.0f;
        } else {
            size_t lo = 0;
            size_t hi = table.size() - 1;
            while (hi - lo > 1) {
                size_t mid = lo + (hi - lo) / 2;
                if (table[mid].second <= u) lo = mid;
                else hi = mid;
            }
            float span = table[lo + 1].second - table[lo].second;
            float f = span > 0.0f ? std::clamp((u - table[lo].second) / span, 0.0f, 1.0f) : 0.0f;
            param = table[lo].first + (table[lo + 1].first - table[lo].first) * f;
        }
        points.push_back(m_MainSpline.PointAt(param));
    }
    if (points.size() >= 4) {
        next.m_ResampledSpline.SetControlPoints(points);
        next.m_ResampledControlPoints = std::move(points);
    } else {
        // Too few: the previous resampled spline stays.
        GetScreenChannel() << "fewer than 4 spline points!";
        next.m_ResampledSpline = current.m_ResampledSpline;
        next.m_ResampledControlPoints = current.m_ResampledControlPoints;
    }
    const float length = next.m_ResampledSpline.Length(1000);
    if (!(length > 0.0f)) {
        Logger::Get() << "Track spline has no length; keeping the previous track\n";
        return false;
    }
    next.m_Length = length;
    return true;
}

void Track::RebuildSpline(TangentTable tangents) {
    std::lock_guard<std::recursive_mutex> lock(m_SplineMutex);
    const bool flat = FlatTrack();

    // What a failed rebuild goes back to.
    const TrackSpline previousMain = m_MainSpline;

    const std::vector<TrackControlPoint> defaults = flat ? MakeDefaultControlPoints() : std::vector<TrackControlPoint>{};
    const std::vector<TrackControlPoint>& source = flat ? defaults : m_ControlPoints;
    if (const int bad = FirstUnusablePoint(source); bad >= 0) {
        const math::Vec3& at = source[static_cast<size_t>(bad)].position;
        Logger::Get() << "Track control point " << bad << " at (" << at.x << ", " << at.y << ", " << at.z
                      << ") is not finite or lies beyond " << kMaxTrackExtent << "; keeping the previous track\n";
        return;
    }
    std::vector<TrackFrame> list;
    list.reserve(source.size());
    for (const TrackControlPoint& cp : source) list.push_back({cp.position, cp.up});
    if (list.size() >= 4) m_MainSpline.SetControlPoints(list);

    // The new tables are built aside; the published ones stay whole until the
    // swap. The other version's tables are carried over as they were.
    const TrackSplineTables& current = *m_Tables;
    auto next = std::make_shared<TrackSplineTables>();
    next->m_Version = SplineVersion;
    bool built;
    if (SplineVersion == 1) {
        next->m_ResampledControlPoints = current.m_ResampledControlPoints;
        next->m_ResampledSpline = current.m_ResampledSpline;
        built = BuildSampledTables(*next, list, tangents);
    } else {
        next->m_Samples = current.m_Samples;
        next->m_SampleTangents = current.m_SampleTangents;
        next->m_FrameAtStart = current.m_FrameAtStart;
        next->m_DerivativeAtStart = current.m_DerivativeAtStart;
        next->m_LastControlPoint = current.m_LastControlPoint;
        next->m_DerivativeAtEnd = current.m_DerivativeAtEnd;
        next->m_EndParam = current.m_EndParam;
        built = BuildResampledTables(*next, current);
    }
    if (!built) {
        m_MainSpline = previousMain;
        return;
    }
    const float length = next->m_Length;

    {
        // The control points' parameters are searched on the new spline.
        TablesPin building(this, next);
        ComputeControlPointParams();
    }

    float translated = length;
    if (!flat) {
        for (size_t j = 1; j < m_ControlPoints.size() && j < m_ControlPointParams.size(); ++j) {
            const TrackControlPoint& cp = m_ControlPoints[j];
            if (cp.IsAnchor) translated -= length * m_ControlPointParams[j] - cp.AnchorDistance;
        }
    }
    next->m_TranslatedLength = translated;
    GetDebugChannel() << "spline length: " << length << "\n" << "translated: " << translated << "\n";

    std::vector<TrackAnchorSegment>& anchorTable = next->m_AnchorTable;
    size_t anchors = 0;
    for (const TrackControlPoint& cp : m_ControlPoints)
        if (cp.IsAnchor) ++anchors;
    anchorTable.resize(anchors + 1);
    if (!flat) {
        size_t k = 1;
        for (size_t j = 0; j < m_ControlPoints.size() && j < m_ControlPointParams.size(); ++j) {
            const TrackControlPoint& cp = m_ControlPoints[j];
            if (!cp.IsAnchor) continue;
            const float p = m_ControlPointParams[j];
            const float d = cp.AnchorDistance;
            TrackAnchorSegment& e = anchorTable[k++];
            e.timingStart = d / translated;
            e.splineStart = p;
            e.offset = d / translated - p;
            e.anchorDistance = d;
            e.splineDistance = p * length;
            e.distanceOffset = d - p * length;
            e.ratio = 1.0f;
            e.controlPoint = static_cast<int32_t>(j);
        }
    }
    for (size_t i = 0; i + 1 < anchorTable.size(); ++i) {
        float span = anchorTable[i + 1].timingStart - anchorTable[i].timingStart;
        // Two anchors at one distance (or the zero entries of a flat track)
        // have no ratio; keep 1 rather than dividing by nothing.
        anchorTable[i].ratio = span != 0.0f ? (anchorTable[i + 1].splineStart - anchorTable[i].splineStart) / span : 1.0f;
    }

    GetDebugChannel() << "spline length: " << length << "\n" << "translated: " << translated << "\n";
    for (size_t n = 0; n < anchorTable.size(); ++n) {
        const TrackAnchorSegment& e = anchorTable[n];
        GetDebugChannel() << "anchor " << static_cast<int>(n) << "\n" << "\tactual pc " << e.timingStart << "\n"
                          << "\ttransl pc " << e.splineStart << "\n" << "\tratio     " << e.ratio << "\n";
    }
    PublishTables(std::move(next));
}

void Track::UpdateSplineFromControlPoints() {
    std::vector<TrackFrame> list;
    list.reserve(m_ControlPoints.size());
    for (const TrackControlPoint& cp : m_ControlPoints) list.push_back({cp.position, cp.up});
    if (list.size() >= 4) m_MainSpline.SetControlPoints(list);
    else GetScreenChannel() << "fewer than 4 spline points!";
}

float Track::FindNearestParam(const math::Vec3& point, float hint) const {
    const float length = Tables().m_Length;
    if (!(length > 0.0f)) return 0.0f;
    float x;
    float window;
    if (hint == 0.0f) {
        x = 0.0f;
        float best = std::numeric_limits<float>::infinity();
        for (float b = 0.0f; b <= length; b += 50.0f) {
            float candidate = b / length;
            float d = Distance(point, RawPointAt(candidate).point);
            if (d < best) {
                best = d;
                x = candidate;
            }
        }
        window = 50.0f;
    } else {
        x = hint;
        window = 600.0f;
    }
    float lo = std::max(x - window / length, 0.0f);
    float hi = std::min(x + window / length, 1.0f);
    float mid = lo + (hi - lo) / 2.0f;
    for (int pass = 0; pass < kMaxNearestPasses; ++pass) {
        mid = lo + (hi - lo) / 2.0f;
        float q1 = lo + (mid - lo) / 2.0f;
        float q3 = mid + (hi - mid) / 2.0f;
        float f = Distance(point, RawPointAt(q1).point);
        float g = Distance(point, RawPointAt(q3).point);
        if (std::fabs(f - g) < 0.01f) break;
        if (f <= g) hi = mid;
        else lo = mid;
    }
    return mid;
}

void Track::ComputeControlPointParams() {
    const size_t n = m_ControlPoints.size();
    m_ControlPointParams.assign(n, 0.0f);
    if (n == 0) return;
    float total = 0.0f;
    for (size_t j = 1; j < n; ++j) total += Distance(m_ControlPoints[j].position, m_ControlPoints[j - 1].position);
    float along = 0.0f;
    for (size_t j = 0; j < n; ++j) {
        if (j > 0) along += Distance(m_ControlPoints[j].position, m_ControlPoints[j - 1].position);
        float guess = j == 0 || !(total > 0.0f) ? 0.0f : along / total;
        m_ControlPointParams[j] = FindNearestParam(m_ControlPoints[j].position, guess);
    }

    std::vector<std::pair<float, size_t>> sorted(n);
    auto recompute = [&](size_t index) {
        m_ControlPointParams[index] = FindNearestParam(m_ControlPoints[index].position, 0.0f);
    };
    for (int pass = 0; pass < 5; ++pass) {
        for (size_t j = 0; j < n; ++j) sorted[j] = {m_ControlPointParams[j], j};
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        bool changed = false;
        for (size_t m = 0; m < n; ++m) {
            if (m > 0 && sorted[m].second < sorted[m - 1].second) {
                recompute(sorted[m].second);
                recompute(sorted[m - 1].second);
                changed = true;
            } else if (m + 1 < n && sorted[m + 1].second < sorted[m].second) {
                recompute(sorted[m].second);
                recompute(sorted[m + 1].second);
                changed = true;
            }
        }
        if (!changed) break;
    }
}

float Track::AnchorRemap(float x) const {
    const TrackSplineTables& tables = Tables();
    const std::vector<TrackAnchorSegment>& anchors = tables.m_AnchorTable;
    if (x < 0.0f || anchors.size() < 2) return x;
    const float xt = (x * tables.m_Length + TrackStartOffset) / tables.m_TranslatedLength;
    for (size_t i = 1; i < anchors.size(); ++i) {
        if (xt < anchors[i].timingStart) {
            const TrackAnchorSegment& s = anchors[i - 1];
            return (xt - s.timingStart) * s.ratio + s.splineStart;
        }
    }
    return xt - anchors.back().offset;
}

float Track::AnchorUnmap(float x) const {
    const std::vector<TrackAnchorSegment>& anchors = Tables().m_AnchorTable;
    if (x < 0.0f || anchors.size() < 2) return x;
    for (size_t i = 1; i < anchors.size(); ++i) {
        if (x < anchors[i].splineStart) {
            const TrackAnchorSegment& s = anchors[i - 1];
            return (x - s.splineStart) / s.ratio + s.timingStart;
        }
    }
    return x + anchors.back().offset;
}

float Track::AnchorRemapRatio(float x) const {
    const std::vector<TrackAnchorSegment>& anchors = Tables().m_AnchorTable;
    if (x < 0.0f || x > 1.0f || anchors.size() < 2) return 1.0f;
    for (size_t i = 1; i < anchors.size(); ++i)
        if (x < anchors[i].splineStart) return anchors[i - 1].ratio;
    return anchors.back().ratio;
}

TrackFrame Track::PointAt(float x, bool rawEnds, bool remap) const {
    const TrackSplineTables& t = Tables();
    if (t.m_Version == 1) {
        if (remap) x = AnchorRemap(x);
        if (TrackLoop && !FlatTrack()) {
            if (x >= 1.0f || x < 0.0f) x = static_cast<float>(std::fmod(std::fmod(static_cast<double>(x), 1.0) + 1.0, 1.0));
        } else if (x >= static_cast<float>(t.m_EndParam)) {
            TrackFrame f;
            math::Vec3 u = math::SafeNormalize(t.m_DerivativeAtEnd.point);
            f.point = t.m_LastControlPoint.point + u * ((x - 1.0f) * t.m_Length);
            f.up = t.m_LastControlPoint.up;
            return f;
        } else if (x < 0.0f) {
            TrackFrame f;
            math::Vec3 u = math::SafeNormalize(t.m_DerivativeAtStart.point);
            f.point = t.m_FrameAtStart.point + u * (x * t.m_Length);
            f.up = t.m_FrameAtStart.up;
            return f;
        }
        if (std::isnan(x)) x = 0.0f;
        const std::vector<TrackFrame>& samples = t.m_Samples;
        const int count = static_cast<int>(samples.size());
        if (count < 2) return count == 1 ? samples[0] : TrackFrame{};
        const float e = static_cast<float>(count - 1);
        int f = std::max(0, static_cast<int>(e * x));
        if (f + 1 >= count) f = count - 2;
        const float a = static_cast<float>(f) / e;
        const float b = static_cast<float>(f + 1) / e;
        const float g = (x - a) / (b - a);
        return Lerp(samples[static_cast<size_t>(f)], samples[static_cast<size_t>(f + 1)], g);
    }

    const float c = rawEnds ? 0.0f : kResampleSpacing / t.m_Length;
    if (remap) x = AnchorRemap(x);
    if (x > 1.0f - c || x < c) {
        const float edge = x > 1.0f - c ? 1.0f - c : c;
        TrackFrame p = t.m_ResampledSpline.PointAt(edge);
        math::Vec3 u = math::SafeNormalize(t.m_ResampledSpline.TangentAt(edge).point);
        p.point = p.point + u * ((x - edge) * t.m_Length);
        return p;
    }
    return t.m_ResampledSpline.PointAt(x);
}

namespace {

TrackFrame TableTangent(const TrackSplineTables& t, int i) {
    const int count = static_cast<int>(t.m_SampleTangents.size());
    if (count == 0) return ComputeTangentOfSamples(t.m_Samples, i);
    return t.m_SampleTangents[static_cast<size_t>(std::clamp(i, 0, count - 1))];
}

}  // namespace

TrackFrame Track::SampleTangent(int i) const { return TableTangent(Tables(), i); }

TrackFrame Track::TangentAt(float x, bool remap) const {
    const TrackSplineTables& t = Tables();
    if (t.m_Version == 1) {
        if (remap) x = AnchorRemap(x);
        if (TrackLoop && !FlatTrack()) {
            if (x >= 1.0f || x < 0.0f) x = static_cast<float>(std::fmod(std::fmod(static_cast<double>(x), 1.0) + 1.0, 1.0));
        } else if (x >= 1.0f) {
            return t.m_DerivativeAtEnd;
        } else if (x < 0.0f) {
            return t.m_DerivativeAtStart;
        }
        if (std::isnan(x)) x = 0.0f;
        const int count = static_cast<int>(t.m_Samples.size());
        if (count < 3) return TableTangent(t, 0);
        const float e = static_cast<float>(count - 1);
        int d = std::max(1, static_cast<int>(e * x));
        if (d + 1 >= count) d = count - 2;
        const float a = static_cast<float>(d) / e;
        const float b = static_cast<float>(d + 1) / e;
        const float g = (x - a) / (b - a);
        return Lerp(TableTangent(t, d), TableTangent(t, d + 1), g);
    }
    const float c = kResampleSpacing / t.m_Length;
    if (remap) x = AnchorRemap(x);
    x = std::clamp(std::min(std::max(x, c), 1.0f - c), 0.0f, 1.0f);
    return t.m_ResampledSpline.TangentAt(x);
}

TrackFrame Track::RawPointAt(float x) const {
    const TrackSplineTables& t = Tables();
    if (t.m_Version == 0) return t.m_ResampledSpline.PointAt(x);
    return PointAt(x, false, false);
}

TrackFrame Track::RawTangentAt(float x) const {
    const TrackSplineTables& t = Tables();
    if (t.m_Version == 0) return t.m_ResampledSpline.TangentAt(x);
    return TangentAt(x, false);
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "core/Game.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// A winding track of `count` points `spacing` units apart, rising and falling.
std::vector<TrackControlPoint> Winding(int count, float spacing) {
    std::vector<TrackControlPoint> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        float t = static_cast<float>(i);
        points[static_cast<size_t>(i)].position =
            math::Vec3(80.0f * std::sin(t * 0.7f), 20.0f * std::sin(t * 0.3f), spacing * t);
        points[static_cast<size_t>(i)].up = math::Vec3(0.1f * std::sin(t * 0.5f), 1.0f, 0.0f);
    }
    return points;
}

}  // namespace

// A 10-minute track: 200 control points, about 60000 units, sampled every 3 units.
static void BM_Song_TrackRebuildSpline10Minutes(benchmark::State& state) {
    auto track = std::make_unique<Track>();
    track->m_ControlPoints = Winding(200, 300.0f);
    for (auto _ : state) {
        track->RebuildSpline();
        benchmark::DoNotOptimize(track->Tables().m_Samples.data());
    }
    state.counters["length"] = track->Tables().m_Length;
    state.counters["samples"] = static_cast<double>(track->Tables().m_Samples.size());
}
BENCHMARK(BM_Song_TrackRebuildSpline10Minutes)->Unit(benchmark::kMillisecond);

// A loop just inside the length bound, about 2.9 million units round, its points
// bunched at the start and ever wider apart. Argument: the spline version (0
// resampled through the length table, 1 sampled every 3 units). A track block
// is read on the loading thread: this must stay well under a second.
static void BM_Song_TrackRebuildSplineAtTheBound(benchmark::State& state) {
    auto track = std::make_unique<Track>();
    track->SplineVersion = static_cast<int>(state.range(0));
    track->m_ControlPoints.clear();
    for (int i = 0; i < 96; ++i) {
        const float f = static_cast<float>(i) / 95.0f;
        const float angle = 6.2f * f * f * f;
        TrackControlPoint cp;
        cp.position = math::Vec3(4.7e5f * std::cos(angle), 0.0f, 4.7e5f * std::sin(angle));
        cp.up = math::Vec3(0.0f, 1.0f, 0.0f);
        track->m_ControlPoints.push_back(cp);
    }
    for (auto _ : state) {
        track->RebuildSpline();
        benchmark::DoNotOptimize(track->Tables().m_Length);
    }
    state.counters["length"] = track->Tables().m_Length;
    state.counters["points"] = static_cast<double>(track->Tables().m_ResampledControlPoints.size() + track->Tables().m_Samples.size());
    state.counters["tangents"] = static_cast<double>(track->Tables().m_SampleTangents.size());
}
BENCHMARK(BM_Song_TrackRebuildSplineAtTheBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Song_TrackFrameAt(benchmark::State& state) {
    auto track = std::make_unique<Track>();
    track->m_ControlPoints = Winding(200, 300.0f);
    track->RebuildSpline();
    std::vector<float> queries;
    for (int i = 0; i < 4096; ++i) queries.push_back(static_cast<float>((i * 2654435761u) % 100000u) / 100000.0f);
    size_t i = 0;
    math::Vec3 point;
    math::Quat rotation;
    for (auto _ : state) {
        track->FrameAt(queries[i], point, rotation, nullptr, true);
        benchmark::DoNotOptimize(point);
        benchmark::DoNotOptimize(rotation);
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_Song_TrackFrameAt);

// Surface pieces of a 5-minute song at 120 BPM: 600 beats, 150 segments.
static void BM_Song_TrackGenerateVertices5Minutes(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    SongData entry;
    entry.m_BPMChanges.Clear();
    entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
    Song song(&entry);
    song.RebuildTempoMap();
    game->m_SongEndSample = song.PositionToSamples(600.0);
    Track& track = *game->m_Track;
    track.m_ControlPoints = Winding(110, 300.0f);
    track.RebuildSpline();
    for (int b = 0; b < 600; b += 6) track.m_TrackTypes.SetValue(Position(static_cast<float>(b)), static_cast<TrackType>(1 + (b / 6) % 4), 0);
    for (auto _ : state) {
        track.GenerateTrackVertices(&song);
        benchmark::DoNotOptimize(track.m_SurfacePieces.data());
    }
    state.counters["pieces"] = static_cast<double>(track.m_SurfacePieces.size());
    g_Game = nullptr;
}
BENCHMARK(BM_Song_TrackGenerateVertices5Minutes)->Unit(benchmark::kMillisecond);

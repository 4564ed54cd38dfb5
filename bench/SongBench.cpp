/*
 * Times timeline lookup, timeline loading from JSON and the conversion of audio time to track
 * time. The timeline benchmarks share one node shape: 5000 nodes a quarter beat apart, built
 * directly for lookups and as JSON for loading. Inputs are prepared before each timing loop, which
 * leaves the measured call and a little index arithmetic inside it.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "library/SongData.h"
#include "platform/Random.h"
#include "song/Song.h"
#include "song/Timeline.h"

namespace {

// 5000 float nodes a quarter beat apart.
Timeline<float, Position, true> FiveThousandNodes() {
    Timeline<float, Position, true> t;
    for (int i = 0; i < 5000; ++i)
        t.m_Nodes.emplace_back(Position(static_cast<float>(i) * 0.25f), static_cast<float>(i % 17), 1 + i % 5, false);
    return t;
}

nlohmann::json FiveThousandNodeJson(bool shuffled) {
    nlohmann::json j = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i) j.push_back({{"p", i * 0.25}, {"v", i % 17}, {"i", 1 + i % 5}});
    if (shuffled) {
        // The fixed seed gives the shuffle the same starting state whenever this JSON is built.
        platform::Srand(5);
        for (size_t i = j.size() - 1; i > 0; --i) {
            size_t k = static_cast<size_t>(platform::Rand()) % (i + 1);
            std::swap(j[i], j[k]);
        }
    }
    return j;
}

}  // namespace

static void BM_Song_TimelineValueAt5000Nodes(benchmark::State& state) {
    auto t = FiveThousandNodes();
    // Callers hold positions already; the queries are made beforehand.
    std::vector<Position> queries;
    // The unsigned product wraps and scatters the queries between beats 0 and 1249.99, while the
    // last node lies at 4999 * 0.25 = 1249.75.
    for (int i = 0; i < 4096; ++i) queries.emplace_back(static_cast<float>((i * 2654435761u) % 125000u) / 100.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.ValueAt(queries[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_Song_TimelineValueAt5000Nodes);

static void BM_Song_TimelineFromJson5000Nodes(benchmark::State& state) {
    nlohmann::json j = FiveThousandNodeJson(state.range(0) != 0);
    Timeline<float, Position, true> t;
    for (auto _ : state) {
        t.FromJson(j);
        benchmark::DoNotOptimize(t.m_Nodes.data());
    }
    state.SetLabel(state.range(0) ? "shuffled" : "in order");
}
BENCHMARK(BM_Song_TimelineFromJson5000Nodes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_Song_AudioToTrackSeconds100Speeds20Pauses(benchmark::State& state) {
    SongData entry;
    entry.m_BPMChanges.Clear();
    entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
    entry.m_GameSpeedChanges.Clear();
    // Speeds cycle through 0.5, 1.0, 1.5 and 2.0 every four beats, up to beat 396.
    for (int i = 0; i < 100; ++i)
        entry.m_GameSpeedChanges.m_Timeline.SetValue(Position(static_cast<float>(i * 4)), 0.5f + (i % 4) * 0.5f, 0);
    for (int i = 0; i < 20; ++i) entry.m_Pauses.m_Timeline.SetValue(Position(static_cast<float>(i * 20 + 2)), 1.0f, 0);
    Song song(&entry);
    song.RebuildTempoMap();
    double audio = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(song.AudioToTrackSeconds(audio));
        audio += 1.37;
        // Step 146 reaches 200.02 and wraps to 0.02, so the next lap asks for slightly different
        // times.
        if (audio > 200.0) audio -= 200.0;
    }
}
BENCHMARK(BM_Song_AudioToTrackSeconds100Speeds20Pauses);

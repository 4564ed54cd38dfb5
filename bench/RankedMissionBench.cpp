// What a mission adds to loading a song and to the start-up: the sanity pickups
// put on the track, the lane shuffle of the generated notes and the ranked
// ladder of a ranked mission.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchGame.h"
#include "campaign/MissionNode.h"
#include "core/ProtectedObjectAccess.h"
#include "library/SongData.h"
#include "platform/Time.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

namespace {

// 3,000 notes over all lanes, four to a beat.
void FillBenchNotes(std::vector<std::unique_ptr<SongCommand>>& commands) {
    commands.clear();
    for (int i = 0; i < 3000; ++i) {
        commands.push_back(std::make_unique<SongCommand>(int64_t{i} * 5512, Position(static_cast<float>(i) * 0.25f)));
        SongNote note;
        note.m_ButtonType = i % 9;
        commands.back()->m_Notes.push_back(note);
    }
}

}  // namespace

// The song-loading thread puts a pickup at every note of a sanity mission's
// song, one lock of the lane objects per pickup (the render thread waits on it).
static void BM_Campaign_SetUpTrackObjectsSanity3000(benchmark::State& state) {
    BenchGame bench;
    SongData entry;
    entry.m_Key = "Bench";
    Song song(&entry);
    FillBenchNotes(song.m_PlayerCommands[0]);
    Track track;
    MissionNode mission;
    mission.m_SanityMeter = true;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
            lanes->m_Nodes.clear();
        }
        state.ResumeTiming();
        mission.SetUpTrackObjects(&song, &track);
    }
    ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
    state.counters["pickups"] = static_cast<double>(lanes->m_Nodes.size());
}
BENCHMARK(BM_Campaign_SetUpTrackObjectsSanity3000)->Unit(benchmark::kMillisecond);

// "Shuffled Notes" with the swap of zig-zag and column notes over 3,000 generated commands.
static void BM_Campaign_ShuffleLanes3000(benchmark::State& state) {
    platform::FakeClock clock;
    platform::ScopedClockSource scoped(&clock);
    std::vector<std::unique_ptr<SongCommand>> commands;
    FillBenchNotes(commands);
    MissionNode mission;
    mission.m_Modifiers = {14, 15};
    for (auto _ : state) {
        clock.AdvanceMs(17);
        MissionNode::ShuffleLanes(&mission, commands);
        benchmark::DoNotOptimize(commands.front()->m_Notes.front().m_ButtonType);
    }
}
BENCHMARK(BM_Campaign_ShuffleLanes3000)->Unit(benchmark::kMicrosecond);

// The ladder a ranked mission builds when the missions load.
static void BM_Campaign_GenerateRankedRivals(benchmark::State& state) {
    BenchGame bench;
    MissionNode mission;
    mission.m_RankedRivals = true;
    for (auto _ : state) {
        mission.GenerateRankedRivals();
        benchmark::DoNotOptimize(mission.m_RankedEntries.back().rating);
    }
}
BENCHMARK(BM_Campaign_GenerateRankedRivals)->Unit(benchmark::kMicrosecond);

// The mission objectives' per-frame work: the tier's judgement every main-loop
// iteration and frame, the checkpoint barriers placed while the song loads, and
// the section accuracy the checkpoint gauge reads every frame.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGame.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/requirements/CheckpointAccuracyRequirement.h"
#include "campaign/requirements/CheckpointMissesRequirement.h"
#include "core/ProtectedObjectAccess.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "song/LaneObject.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

using nlohmann::json;

namespace {

// n steps a beat apart, each of one to three judged column notes.
void FillSteps(Song& song, int n) {
    // Replaces the first player's steps, so whatever the song held there before is dropped.
    auto& steps = song.m_PlayerCommands[0];
    steps.clear();
    for (int i = 0; i < n; ++i) {
        auto step = std::make_unique<SongCommand>(int64_t{i} * 22050, Position(static_cast<float>(i)));
        // Steps 0, 1 and 2 get one, two and three notes, then the pattern repeats: 3000 steps
        // carry 6000 notes.
        for (int k = 0; k <= i % 3; ++k) {
            SongNote note;
            note.m_ButtonType = k;
            // Judgements cycle through 1 to 5 and are never 0: step 4 has two notes, judged 5 and
            // 1.
            note.m_Judgement = 1 + (i + k) % 5;
            step->m_Notes.push_back(note);
        }
        // The count is stored apart from the vector, so it is set once the notes are in.
        step->m_NoteCount = static_cast<int32_t>(step->m_Notes.size());
        steps.push_back(std::move(step));
    }
}

}  // namespace

static void BM_Campaign_EvaluateTenMixedRequirements(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    Campaign campaign;
    campaign.m_MissionDifficulty = 1;
    // The campaign, song and mission are locals reached through global or thread-local pointers,
    // which must be cleared before these objects go out of scope.
    game.m_CurrentCampaign = &campaign;
    t_ThreadRole = 1;
    SongData entry;
    entry.m_LengthSamples = 44100 * 120;
    Song song(&entry);
    t_CurrentSong = &song;
    MissionNode mission;
    mission.m_Song = &entry;
    t_CurrentMission = &mission;
    // The JSON library turns a list of pairs that start with a string into an object, while
    // json::array keeps the outer list an array, giving ten objects.
    const json tier = json::array({{{"type", "time"}},
                                   {{"type", "accuracy"}, {"accuracy", 80}},
                                   {{"type", "missFewerThan"}, {"count", 20}},
                                   {{"type", "combo"}, {"combo", 10}},
                                   {{"type", "CheckpointMissesRequirement"}},
                                   {{"type", "speedThreshold"}, {"speed", 50}},
                                   {{"type", "noCollisions"}, {"bots", true}},
                                   {{"type", "damageTaken"}, {"damage", 100}},
                                   {{"type", "checkpoints"}},
                                   {{"type", "boostCount"}, {"count", 2}}});
    mission.AddRequirements(1, tier, mission.m_Requirements[1], false);
    game.m_SongEndSample = 44100 * 120;
    // Thirty seconds into a two-minute song, so the tier is judged mid-song and not at its end.
    game.m_SongTime = 44100 * 30;
    Car& rig = game.m_PlayerRigs[0];
    rig.SetRaceClock(0, 44100, 0);
    rig.m_Judgements.m_Notes = 100;
    rig.m_Judgements.m_Sync = 90;
    // One evaluation ahead of the loop keeps any first-call work out of both the time and the
    // allocation count.
    mission.Evaluate(rig);
    long allocations = 0;
    for (auto _ : state) {
        // Counting is on only around the call, so the benchmark library's own allocations stay
        // out; each iteration's count is added to the sum.
        t_Allocations = 0;
        t_CountAllocations = true;
        benchmark::DoNotOptimize(mission.Evaluate(rig));
        t_CountAllocations = false;
        allocations += t_Allocations;
    }
    // kAvgIterations divides the sum by the iterations, so the figure shown is allocations per
    // evaluation.
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    t_CurrentMission = nullptr;
    t_CurrentSong = nullptr;
    game.m_CurrentCampaign = nullptr;
}
BENCHMARK(BM_Campaign_EvaluateTenMixedRequirements);

static void BM_Campaign_CheckpointSetUpTrack3000Steps(benchmark::State& state) {
    BenchGame bench;
    SongData entry;
    Song song(&entry);
    FillSteps(song, 3000);
    Track track;
    CheckpointMissesRequirement checkpoints;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // 500 objects along the song, a third of them barriers the set-up removes.
            ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
            // The set-up alters this list, so it is rebuilt untimed for every iteration; otherwise
            // later iterations would find the barriers already gone. The inner braces end the lane
            // access before SetUpTrack runs.
            lanes->m_Nodes.clear();
            for (int i = 0; i < 500; ++i) {
                LaneObject object;
                object.m_Type = i % 3 == 0 ? 3 : i % 3 == 1 ? 5 : 7;
                // Positions run from 0.5 to 2994.5, within the steps' range, and the half beat
                // keeps objects off the steps, which sit on whole beats.
                lanes->SetValue(Position(static_cast<float>(i) * 6.0f + 0.5f), object, 0);
            }
        }
        state.ResumeTiming();
        checkpoints.SetUpTrack(&song, &track, nullptr);
    }
}
BENCHMARK(BM_Campaign_CheckpointSetUpTrack3000Steps)->Unit(benchmark::kMillisecond);

static void BM_Campaign_SectionAccuracy300Steps(benchmark::State& state) {
    BenchGame bench;
    SongData entry;
    Song song(&entry);
    FillSteps(song, 300);
    t_CurrentSong = &song;
    CheckpointAccuracyRequirement accuracy;
    // A single section whose end equals the number of steps, 300; index 0 below asks for it.
    accuracy.m_SectionEnds = {300};
    for (auto _ : state) benchmark::DoNotOptimize(accuracy.SectionAccuracy(0));
    // The song is a local, so the thread's pointer to it is dropped before it is destroyed.
    t_CurrentSong = nullptr;
}
BENCHMARK(BM_Campaign_SectionAccuracy300Steps)->Unit(benchmark::kMicrosecond);

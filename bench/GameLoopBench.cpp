/*
 * Times three things the game does all the time: reading the song position, running one main loop
 * iteration, and posting a screen message. Each case installs its own BenchGame. The loop case
 * also swaps in a fake clock, and the message case empties the queue itself because no render
 * thread is running.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/AudioPositionRecord.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "platform/Time.h"
#include "BenchGame.h"

namespace {

// A Game installed as the global one for the benchmark's lifetime.
}  // namespace

static void BM_Core_GetSongTimeSamples(benchmark::State& state) {
    BenchGame bench;
    static AudioPositionRecord record;
    record = {441000, bench.game->GetClockMicroseconds() + 1};
    // The release store makes the record's fields visible to a thread that loads the pointer with
    // acquire, so they are filled in first.
    g_NewestPlaybackPosition.store(&record, std::memory_order_release);
    for (auto _ : state) benchmark::DoNotOptimize(bench.game->GetSongTimeSamples());
    g_NewestPlaybackPosition.store(nullptr);
}
BENCHMARK(BM_Core_GetSongTimeSamples);

static void BM_Core_MenuLoopIteration(benchmark::State& state) {
    platform::FakeClock clock(1'000'000);  // records the Sleep(0) instead of yielding
    // Installed before the game is built, so the game's whole lifetime runs on the fake clock.
    platform::ScopedClockSource guard(&clock);
    BenchGame bench;
    MainLoopState loop;
    for (auto _ : state) benchmark::DoNotOptimize(RunMainLoopIteration(*bench.game, loop));
}
BENCHMARK(BM_Core_MenuLoopIteration);

static void BM_Core_PostScreenMessage(benchmark::State& state) {
    BenchGame bench;
    std::unique_ptr<ScreenMessage> drained;
    int64_t posted = 0;
    for (auto _ : state) {
        bench.game->PostScreenMessage("bloom on", false);
        // Draining after every 4,096 posts keeps the queue from growing without limit over a long
        // run.
        if (++posted % 4096 == 0) {
            // The render thread's side, kept out of the measurement.
            state.PauseTiming();
            while (bench.game->m_ScreenMessages.try_dequeue(drained)) {
            }
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Core_PostScreenMessage);

/*
 * Times a log write, a watchdog step, a whole Game lifetime and a read of a shared transform. The
 * log and transform cases also run with several threads, which then work on one common object. The
 * other two keep their objects local to the run.
 */
#include <benchmark/benchmark.h>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/SharedTransform.h"

static void BM_Core_LoggerLogOneValue(benchmark::State& state) {
    Logger& log = Logger::Get();
    for (auto _ : state) log << 12345;
}
BENCHMARK(BM_Core_LoggerLogOneValue)->Threads(1)->Threads(4);

static void BM_Core_WatchdogLabelAndTick(benchmark::State& state) {
    LoopWatchdog watchdog("bench");
    for (auto _ : state) {
        watchdog.Tick();
        watchdog.SetState("bench step");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Core_WatchdogLabelAndTick);

static void BM_Core_GameConstructAndInitialize(benchmark::State& state) {
    for (auto _ : state) {
        auto* game = new Game();
        game->Initialize(nullptr);
        delete game;
    }
}
BENCHMARK(BM_Core_GameConstructAndInitialize)->Unit(benchmark::kMillisecond);

// The renderer's copy of a placement while the race thread replaces it: one thread
// reads, and with Threads(2) a second one keeps storing fresh placements.
static void BM_Core_SharedTransformReadWhileReplaced(benchmark::State& state) {
    static SharedTransform shared(std::make_shared<Transform>());
    static std::shared_ptr<Transform> fresh[2] = {std::make_shared<Transform>(), std::make_shared<Transform>()};
    int i = 0;
    for (auto _ : state) {
        if (state.thread_index() == 1) {
            // The pre-increment stores fresh[1] first, then fresh[0], and so on, so a store
            // replaces the other placement without allocating. With Threads(1) the sole index is
            // 0, so nothing is stored and the read runs uncontended.
            shared.store(fresh[++i & 1]);
        } else {
            std::shared_ptr<Transform> held = shared.load();
            benchmark::DoNotOptimize(held->position);
        }
    }
}
BENCHMARK(BM_Core_SharedTransformReadWhileReplaced)->Threads(1)->Threads(2);

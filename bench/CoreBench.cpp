#include <benchmark/benchmark.h>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"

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

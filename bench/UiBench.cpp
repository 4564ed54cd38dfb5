#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "platform/RecordingSpeech.h"
#include "platform/X11Connection.h"
#include "render/RenderThread.h"
#include "ui/Narrator.h"
#include "ui/Screen.h"

namespace {

// The recording voice, telling the benchmark when a text has reached it.
class SignallingSpeech : public platform::RecordingSpeech {
public:
    void Speak(const std::string& utf8, bool purge, int rateStep, int volume) override {
        RecordingSpeech::Speak(utf8, purge, rateStep, volume);
        spokenAt.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
        count.fetch_add(1, std::memory_order_release);
    }
    std::atomic<int> count{0};
    std::atomic<int64_t> spokenAt{0};
};

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[index];
}

class UiBlankScreen : public Screen {
public:
    const char* GetName() const override { return "UiBlankScreen"; }
};

}  // namespace

// Narrator::Narrate on the main thread to the voice's speak call on the narrator
// thread, which wakes every 100 ms: at most one wake-up plus the hand-over.
static void BM_UI_NarrateToSpeak(benchmark::State& state) {
    g_Game = new Game();
    g_Game->m_Narration = 1;
    Narrator narrator;
    Narrator::SetInstance(&narrator);
    auto speech = std::make_unique<SignallingSpeech>();
    SignallingSpeech* voice = speech.get();
    narrator.SetUp(std::move(speech));
    std::vector<double> latenciesMs;
    int expected = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        narrator.Narrate("selected SOUND checkbox, not checked", false, true, false);
        ++expected;
        while (voice->count.load(std::memory_order_acquire) < expected) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto end = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(voice->spokenAt.load(std::memory_order_acquire)));
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        latenciesMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // Land at a different point of the thread's 100 ms rest each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 + static_cast<int>(latenciesMs.size() * 13 % 37)));
    }
    state.counters["p95_ms"] = Percentile(latenciesMs, 0.95);
    state.counters["median_ms"] = Percentile(latenciesMs, 0.5);
    state.counters["max_ms"] = Percentile(latenciesMs, 1.0);
    narrator.Shutdown();
    Narrator::SetInstance(nullptr);
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_UI_NarrateToSpeak)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Game::GoToScreen with the real render thread drawing a blank screen at
// 1280 x 720 without bloom: how long a switch holds the main thread.
static void BM_UI_GoToScreen(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    g_Game = new Game();
    Game& game = *g_Game;
    game.m_VerticalSync = false;
    game.m_Bloom = false;
    game.m_WindowW = 1280;
    game.m_WindowH = 720;
    game.SetUpScreen();
    game.StartRenderer();
    game.GoToScreen(std::make_unique<UiBlankScreen>());
    for (auto _ : state) {
        game.GoToScreen(std::make_unique<UiBlankScreen>());
        state.PauseTiming();
        DeleteQueuedScreens();
        // The game switches from a screen it has been showing: the render thread
        // draws it for a while, and the switch lands somewhere in one of its frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + state.iterations() % 7));
        state.ResumeTiming();
    }
    // The frame time the switch is held against: frames of the blank screen
    // alone. The rate the loop leaves behind counts the paused turns of the
    // render thread during the switches, which draw nothing.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.counters["frame_ms"] = 1000.0 / static_cast<double>(g_FramesPerSecond.load());
    game.GoToScreen(nullptr);
    DeleteQueuedScreens();
    game.DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
    game.KillRenderer();
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_UI_GoToScreen)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true);

#include <benchmark/benchmark.h>

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Window.hpp>

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCount.h"
#include "BenchNoteSong.h"
#include "BenchWindow.h"
#include "contentgen/DemoNoteAssets.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "render/RaceFrame.h"
#include "render/ScreenStuff.h"
#include "support/XKeys.h"
#include "ui/Screen.h"
#include "platform/Gamepads.h"
#include "platform/Keyboard.h"
#include "platform/MousePosition.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "BenchGame.h"

// Allocations made by the thread that switched counting on: a poll with
// nothing new must make none.
thread_local bool t_CountAllocations = false;
thread_local long t_Allocations = 0;
thread_local long long t_AllocatedBytes = 0;
thread_local bool t_CountFreedBytes = false;
thread_local long long t_FreedBytes = 0;

void* operator new(std::size_t size) {
    if (t_CountAllocations) {
        ++t_Allocations;
        t_AllocatedBytes += static_cast<long long>(size);
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (t_CountFreedBytes && p) t_FreedBytes += static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Four pads holding still: connected, sticks off centre, motor writes dropped.
class SteadyPads : public platform::GamepadSource {
public:
    void Poll() override {}
    uint32_t GetState(int slot, platform::PadState& state) override {
        if (slot < 0 || slot >= platform::kMaxPads) return platform::kPadNotConnected;
        state.buttons = platform::kPadA;
        state.leftTrigger = 40;
        state.thumbLX = 12000;
        state.thumbRY = -9000;
        return platform::kPadConnected;
    }
    uint32_t SetMotors(int, uint16_t strong, uint16_t weak) override {
        benchmark::DoNotOptimize(strong + weak);
        return platform::kPadConnected;
    }
    void Shutdown() override {}
};

}  // namespace

// One poll of the input thread on fake sources: 101 keys (two of them held, past
// their repeats), four pads and the motor fade of each.
static void BM_Input_PollFakeSources(benchmark::State& state) {
    platform::FakeKeyboard keyboard;
    SteadyPads pads;
    platform::FakeMousePosition mouse;
    platform::SetKeyboardSource(&keyboard);
    platform::SetGamepadSource(&pads);
    platform::SetMousePositionSource(&mouse);
    {
        BenchGame bench;
        Game& game = *bench.game;
        game.m_KeyRepeatEnabled = false;  // a race: no repeats
        keyboard.Hold(sf::Keyboard::D, true);
        keyboard.Hold(sf::Keyboard::LShift, true);
        Game::InputPollState poll;
        game.InputPoll(poll);  // the first poll sees the pads and keys go down
        for (TimedKeyEvent e; game.m_KeyboardEvents.try_dequeue(e);) {
        }
        for (TimedControllerEvent e; game.m_ControllerEvents.try_dequeue(e);) {
        }
        for (int pad = 0; pad < platform::kMaxPads; ++pad) {
            game.m_Controller.Rumble(pad, true, 3600.0f);
            game.m_Controller.Rumble(pad, false, 3600.0f);
        }
        t_Allocations = 0;
        t_CountAllocations = true;
        for (auto _ : state) game.InputPoll(poll);
        t_CountAllocations = false;
        state.counters["allocs_per_poll"] =
            benchmark::Counter(static_cast<double>(t_Allocations), benchmark::Counter::kAvgIterations);
        state.counters["queued"] = static_cast<double>(game.m_KeyboardEvents.size_approx() +
                                                       game.m_ControllerEvents.size_approx());
    }
    platform::SetKeyboardSource(nullptr);
    platform::SetGamepadSource(nullptr);
    platform::SetMousePositionSource(nullptr);
}
BENCHMARK(BM_Input_PollFakeSources);

// The real keyboard scan: one keymap query for all 101 codes (needs a display).
static void BM_Input_KeymapScan(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    platform::KeyboardState keys;
    for (auto _ : state) benchmark::DoNotOptimize(platform::KeyboardSnapshot(keys));
}
BENCHMARK(BM_Input_KeymapScan)->Unit(benchmark::kMicrosecond);

// What the scan replaces: SFML's own query, one round trip per key.
static void BM_Input_SfmlIsKeyPressed101(benchmark::State& state) {
    // SFML ends the process when it finds no display.
    if (!platform::HasDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    // With a window open SFML keeps its connection, as in the game; without one
    // every query would open and close a connection of its own.
    sf::Window window(sf::VideoMode(64, 64), "korvane bench");
    for (auto _ : state) {
        int down = 0;
        for (int key = 0; key < platform::kKeyCount; ++key)
            down += sf::Keyboard::isKeyPressed(static_cast<sf::Keyboard::Key>(key)) ? 1 : 0;
        benchmark::DoNotOptimize(down);
    }
}
BENCHMARK(BM_Input_SfmlIsKeyPressed101)->Unit(benchmark::kMicrosecond);

// From a key press's own time to its handler on the main loop: XTest taps of
// 30 ms at random gaps through the X server, the input thread, its queue and a
// main loop that rests 1 ms an iteration as in a race, while another thread
// draws race frames (1280 x 720, bloom and motion blur) as the render thread
// does. Median and 99th percentile in milliseconds; the 99th is to stay within
// one frame (16.7 ms).
static void BM_Input_PressToHandler(benchmark::State& state) {
    testsupport::XKeys keys;
    if (!platform::HasDisplay() || !keys.Ready()) {
        state.SkipWithError("no X display or no XTest");
        return;
    }
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("korvane_press_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    contentgen::WriteNoteAssets(folder.string());
    g_Game = new Game();
    Game& game = *g_Game;
    game.m_AssetFolder = folder.string() + "/";
    game.m_KeyRepeatEnabled = false;
    g_QuitInputThread = false;

    // The drawing thread owns the GL context from its window to its end.
    std::atomic<bool> stop{false}, drawing{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        OpenBenchWindow(game, 1280, 720);
        game.m_ScreenStuff.CreateTargets(1280, 720);
        game.m_Bloom = true;
        game.m_MotionBlur = true;
        game.m_NumPlayers = 1;
        game.m_Paused = true;
        game.LoadNoteAssets();
        {
            NoteSong song(game, 600, 60);
            song.BuildAll(game, 1);
            game.m_Track->PlaceNoteTransforms(0, song.song);
            game.m_StoredSongPosition = 44100 * 10;
            RaceFrameState frameState;
            drawing = true;
            while (!stop.load()) {
                game.m_ScreenStuff.ClearScreen();
                game.DrawRaceFrame(frameState);
                game.m_ScreenStuff.BloomAndComposite();
                game.m_Window->display();
                glFinish();
                ++frames;
            }
            game.m_ZigZagModels[0].clear();
            game.m_HoldRibbons[0].clear();
            game.m_MagicLines[0].clear();
            game.m_Button4Models[0].clear();
        }
        game.m_ScreenStuff.ReleaseTargets();
        GraphicsBase::ReleaseMatching(nullptr);
        game.m_Window->setActive(false);
    });
    while (!drawing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // Keys go to a window of the sender's own that has the focus.
    platform::ListenForKeys(keys.OpenFocusedWindow());
    std::thread input(&Game::InputPollingThread, &game);

    struct Watcher : Screen {
        const char* GetName() const override { return "PressWatcher"; }
        explicit Watcher(MainLoopState& loop) : m_Loop(loop) { m_FastInput = 1; }
        void Update() override {
            const int64_t now = Game::Get()->GetClockMicroseconds();
            for (const TimedKeyEvent& record : m_Loop.keyboardRecords)
                if (record.event.type == sf::Event::KeyPressed) latencies.push_back(now - record.clockUs);
        }
        MainLoopState& m_Loop;
        std::vector<int64_t> latencies;
    };
    MainLoopState loop;
    auto watcherOwned = std::make_unique<Watcher>(loop);
    Watcher& watcher = *watcherOwned;
    game.m_CurrentScreen = std::move(watcherOwned);

    constexpr int kTaps = 200;
    std::vector<int64_t> all;
    for (auto _ : state) {
        watcher.latencies.clear();
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            std::mt19937 random(3);
            for (int i = 0; i < kTaps; ++i) {
                keys.Key("j", true);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                keys.Key("j", false);
                std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 30));
            }
            sent = true;
        });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((!sent.load() || watcher.latencies.size() < kTaps) && std::chrono::steady_clock::now() < giveUp) {
            RunMainLoopIteration(game, loop);
            platform::SleepMs(1);  // a race iteration's rest
        }
        sender.join();
        all.insert(all.end(), watcher.latencies.begin(), watcher.latencies.end());
    }
    g_QuitInputThread = true;
    input.join();
    g_QuitInputThread = false;
    platform::StopListeningForKeys();
    stop = true;
    render.join();
    game.m_CurrentScreen.reset();
    delete g_Game;
    g_Game = nullptr;

    if (all.empty()) {
        state.SkipWithError("no press reached the main loop");
        return;
    }
    std::sort(all.begin(), all.end());
    auto at = [&](double q) { return static_cast<double>(all[static_cast<size_t>(q * static_cast<double>(all.size() - 1))]) / 1000.0; };
    state.counters["presses"] = static_cast<double>(all.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["frames"] = frames.load();
    // The figures stay readable when the limit is missed.
    if (at(0.99) > 16.7) {
        static std::string why;
        why = "99th percentile " + std::to_string(at(0.99)) + " ms (median " + std::to_string(at(0.5)) +
              " ms, max " + std::to_string(at(1.0)) + " ms) above one frame (16.7 ms)";
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_Input_PressToHandler)->Iterations(1)->Unit(benchmark::kMillisecond);

#include <benchmark/benchmark.h>

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Window.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "AllocationCount.h"
#include "core/Game.h"
#include "platform/Gamepads.h"
#include "platform/Keyboard.h"
#include "platform/MousePosition.h"
#include "platform/X11Connection.h"
#include "BenchGame.h"

// Allocations made by the thread that switched counting on: a poll with
// nothing new must make none.
thread_local bool t_CountAllocations = false;
thread_local long t_Allocations = 0;

void* operator new(std::size_t size) {
    if (t_CountAllocations) ++t_Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
        keyboard.keys.down[sf::Keyboard::D] = true;
        keyboard.keys.down[sf::Keyboard::LShift] = true;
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

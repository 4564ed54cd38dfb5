/*
 * Times two pieces of the dialog UI without opening a window: typing into a text box and laying
 * out a row of corner buttons. Each benchmark builds its own Game, installs it in g_Game for the
 * widgets and clears that pointer before the Game is destroyed. Input comes from a prepared list
 * of events, and the layout case also counts allocations.
 */
#include <benchmark/benchmark.h>

#include <SFML/Window/Event.hpp>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "core/Game.h"
#include "ui/RecordingNarrator.h"
#include "ui/TextBox.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

namespace {

sf::Event KeyPress(sf::Keyboard::Key code) {
    sf::Event e{};
    e.type = sf::Event::KeyPressed;
    e.key.code = code;
    return e;
}

}  // namespace

// One frame of ten typed keys into a 200-character text, each narrated (to a
// recording narrator). The text is put back outside the timing.
static void BM_UI_TextBoxTenKeys(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    game->m_Narration = 1;
    RecordingNarrator narrator;
    TextBox box;
    const std::string text(200, 'k');
    const sf::Keyboard::Key keys[10] = {sf::Keyboard::A,    sf::Keyboard::B,     sf::Keyboard::Left,
                                        sf::Keyboard::C,    sf::Keyboard::Num1,  sf::Keyboard::Backspace,
                                        sf::Keyboard::Right, sf::Keyboard::Space, sf::Keyboard::Delete,
                                        sf::Keyboard::Z};
    // The queue is filled once and never drained inside the loop, so each HandleInput call meets
    // the same ten presses.
    for (sf::Keyboard::Key key : keys) game->m_FrameEvents.push_back(KeyPress(key));
    for (auto _ : state) {
        state.PauseTiming();
        box.SetText(text);
        // Cursor 100 is the middle of the 200 characters, so Left, Right, Backspace and Delete all
        // have text to work on.
        box.SetCursor(100);
        narrator.requests.clear();
        state.ResumeTiming();
        box.HandleInput();
        benchmark::DoNotOptimize(box.GetCursor());
    }
    game->m_FrameEvents.clear();
    g_Game = nullptr;
}
BENCHMARK(BM_UI_TextBoxTenKeys);

// The corner layout of eight buttons whose labels did not change: every draw
// runs it, so it must not allocate.
static void BM_UI_CornerLayoutEightButtons(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    game->m_windowWidth = 1600;
    game->m_windowHeight = 800;
    game->m_LayoutWidth = 1280;
    game->m_LastInputDevice = 0;
    std::vector<std::unique_ptr<UIButton>> buttons;
    UIButtonCornerLayout layout;
    for (int i = 0; i < 8; ++i) {
        auto button = std::make_unique<UIButton>();
        // Label and key differ per button: i = 3 gives "BUTTON 3" on the D key.
        button->Init({0, 0, 0.3f, 0.03f}, &game->m_FontRajdhaniBold, "BUTTON " + std::to_string(i), 2,
                     KeyBinding{sf::Keyboard::A + i}, i, nullptr);
        layout.AddWidget(button.get());
        buttons.push_back(std::move(button));
    }
    // An untimed first pass takes the one-off work, leaving the loop with the repeated, unchanged
    // layout.
    layout.Layout();
    long allocations = 0;
    for (auto _ : state) {
        // Counting is on just around Layout, so allocations by the benchmark library stay out of
        // the total.
        t_Allocations = 0;
        t_CountAllocations = true;
        layout.Layout();
        t_CountAllocations = false;
        allocations += t_Allocations;
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // The buttons go while g_Game still points at a live Game.
    buttons.clear();
    g_Game = nullptr;
}
BENCHMARK(BM_UI_CornerLayoutEightButtons);

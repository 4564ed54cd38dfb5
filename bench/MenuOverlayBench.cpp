// The editor menu bar's idle input and the race frame's overlays with the
// practice-mode pause menu under llvmpipe.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "BenchWindow.h"
#include "core/Game.h"
#include "graphics/GraphicsBase.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "render/RenderThreadResources.h"
#include "song/Song.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "ui/UIBase.h"

namespace {

// The source tree's content folder, where the fonts are.
std::string ContentFolder() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "content").string() + "/";
}

}  // namespace

// A bar of three drop-downs of 5, 5 and 10 commands with shortcuts, no events:
// what the main loop pays every frame while a user track is paused.
static void BM_UI_MenuBarIdleInput(benchmark::State& state) {
    g_Game = new Game();
    Game& game = *g_Game;
    {
        MenuBar bar;
        std::shared_ptr<Menu> menus[3] = {MakeMenu(0.018f, 2), MakeMenu(0.018f, 2), MakeMenu(0.018f, 2)};
        std::vector<std::unique_ptr<MenuCommand>> rows;
        const int counts[3] = {5, 5, 10};
        const sf::Keyboard::Key keys[3] = {sf::Keyboard::F, sf::Keyboard::V, sf::Keyboard::P};
        for (int m = 0; m < 3; ++m) {
            for (int i = 0; i < counts[m]; ++i) {
                rows.push_back(std::make_unique<MenuCommand>());
                KeyBinding shortcut;
                shortcut.key = sf::Keyboard::F1 + i;
                shortcut.ctrl = m == 1;
                rows.back()->InitAndAdd(menus[m].get(), "Row " + std::to_string(i), "", shortcut, [] {});
            }
            KeyBinding access;
            access.key = keys[m];
            access.alt = true;
            bar.AddMenu(menus[m], m == 0 ? "File" : m == 1 ? "View" : "Play", access);
        }
        game.m_FrameEvents.clear();
        for (auto _ : state) {
            ForgetPointerRead();
            bar.HandleInput();
            benchmark::DoNotOptimize(bar.OpenIndex());
        }
    }
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_UI_MenuBarIdleInput)->Unit(benchmark::kMicrosecond);

// The overlay pass of a paused practice race at 1280 x 720: the dark cover, the
// panel, the eight pause rows, the prompts, the timeline with its ring and
// restart dot, and the frame rate.
static void BM_Render_RaceOverlaysPracticePause(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    // A race 40 s old whose song started 10 s in: its fade-in is long over (a
    // song start of 0 reads as "not started" and keeps the window black).
    platform::FakeClock clock{10'000'000};
    platform::ScopedClockSource clockGuard{&clock};
    g_Game = new Game();
    Game& game = *g_Game;
    clock.AdvanceMs(40'000);
    game.m_SongStartMs = game.GetClockMilliseconds() - 30'000;
    game.m_AssetFolder = ContentFolder();
    OpenBenchWindow(game, 1280, 720);
    game.m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
    game.m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
    game.m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
    game.m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
    game.m_LastInputDevice = 0;
    {
        auto resources = std::make_unique<RenderThreadResources>();
        resources->CreateBeforeTargets(game);
        resources->CreateAfterTargets(game);
        Song song;
        t_CurrentSong = &song;
        game.m_SongEndSample = 44100 * 120;
        game.m_SongSamplePosition = 44100 * 30;
        game.FillPauseMenu();
        game.m_PracticeMode = true;
        game.PracticeModeLabel();
        game.m_RestartPoint = Position(16.0f);
        game.m_RestartPointSet = true;
        game.m_Paused = true;
        g_ShowFps = true;
        g_FramesPerSecond = 59.94f;
        for (auto _ : state) {
            glClear(GL_COLOR_BUFFER_BIT);
            game.DrawRaceOverlays(*resources);
            game.m_Window->display();
            glFinish();
        }
        // What the frame holds besides the pass: the pass alone (with the GL work
        // it queues), the clear and display alone, and the pixels the pass lights
        // (the pause menu is drawn, not skipped).
        const auto msOf = [](const std::function<void()>& part) {
            constexpr int kRuns = 20;
            glFinish();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRuns; ++i) {
                part();
                glFinish();
            }
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
        };
        glClear(GL_COLOR_BUFFER_BIT);
        state.counters["pass_ms"] = msOf([&] { game.DrawRaceOverlays(*resources); });
        state.counters["clear_display_ms"] = msOf([&] {
            glClear(GL_COLOR_BUFFER_BIT);
            game.m_Window->display();
        });
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        game.DrawRaceOverlays(*resources);
        glFinish();
        std::vector<unsigned char> pixels(1280u * 720u * 4u);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        state.counters["lit_pixels"] = lit;
        g_ShowFps = false;
        t_CurrentSong = nullptr;
    }
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_RaceOverlaysPracticePause)->Unit(benchmark::kMillisecond)->MinTime(2.0);

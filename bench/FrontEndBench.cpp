// Frames of the title screen and of the credits with every line typed, at
// 1280 x 720 with "bloom" and "motionBlur" off: compare with
// BM_Render_EmptyFrame1280x720Plain of the same run.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "BenchWindow.h"
#include "core/Game.h"
#include "graphics/GraphicsBase.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "render/ScreenStuff.h"
#include "screens/CreditsScreen.h"
#include "screens/TitleScreen.h"
#include "ui/LoadingScreen.h"

namespace fs = std::filesystem;

namespace {

fs::path FrontEndRunFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "run";
}

// A game in the run folder with a window, its targets, fonts and start-up
// pictures; `frames` draws with it, on a clock the caller may move.
void FrontEndFrames(benchmark::State& state, const std::function<void(Game&, platform::FakeClock&)>& frames) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    if (!fs::is_directory(FrontEndRunFolder() / "Sounds")) {
        state.SkipWithError("build/run is not laid out (scripts/test lays it out)");
        return;
    }
    const fs::path before = fs::current_path();
    fs::current_path(FrontEndRunFolder());
    platform::FakeClock clock{10000000};
    platform::ScopedClockSource clockGuard{&clock};
    g_Game = new Game();
    Game& game = *g_Game;
    OpenBenchWindow(game, 1280, 720);
    game.m_ScreenStuff.CreateTargets(1280, 720);
    game.m_Bloom = false;
    game.m_MotionBlur = false;
    game.m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
    game.m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
    game.m_FontRajdhaniBold2.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
    game.m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
    game.m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
    LoadingScreen::LoadBitmapsAndFonts(game);
    game.InitGameModels();
    game.m_LastInputDevice = 0;
    frames(game, clock);
    game.ClearTerminalTexts();
    game.m_ScreenStuff.ReleaseTargets();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
    fs::current_path(before);
}

void FrontEndDrawFrame(Game& game, Screen& screen) {
    game.m_ScreenStuff.ClearScreen();
    screen.Draw();
    game.m_ScreenStuff.ApplyMotionBlur(0.5f);
    game.m_ScreenStuff.BloomAndComposite();
    game.m_Window->display();
    glFinish();
}

// Milliseconds `part` takes with the GL work it queues, over `frames` runs:
// where a frame's time goes, reported beside the frame itself. Parts that draw
// models clear first: a depth buffer left from the last run would hide them.
double PartMs(int frames, const std::function<void()>& part) {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        part();
        glFinish();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// The empty frame's share: clear, composite and display.
double CompositeMs(Game& game) {
    return PartMs(5, [&] {
        game.m_ScreenStuff.ClearScreen();
        game.m_ScreenStuff.ApplyMotionBlur(0.5f);
        game.m_ScreenStuff.BloomAndComposite();
        game.m_Window->display();
    });
}

}  // namespace

static void BM_Render_TitleFrame1280x720(benchmark::State& state) {
    FrontEndFrames(state, [&](Game& game, platform::FakeClock& clock) {
        TitleScreen title;
        title.SetUp();
        clock.AdvanceMs(1000);
        FrontEndDrawFrame(game, title);
        for (auto _ : state) FrontEndDrawFrame(game, title);
        state.counters["waveform_ms"] = PartMs(5, [&] { game.DrawWaveformBackground(); });
        state.counters["screen_draw_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            title.Draw();
        });
        state.counters["composite_ms"] = CompositeMs(game);
        game.StopTitleMusic();
    });
}
BENCHMARK(BM_Render_TitleFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// All 25 lines typed: the terminal target, the room and the scan lines.
static void BM_Render_CreditsFrame1280x720(benchmark::State& state) {
    FrontEndFrames(state, [&](Game& game, platform::FakeClock& clock) {
        CreditsScreen credits;
        credits.SetUp();
        // A second of the clock a frame: every line is typed before the count.
        for (int i = 0; i < 80 && credits.m_NextLine.load() < 25; ++i) {
            clock.AdvanceMs(1000);
            FrontEndDrawFrame(game, credits);
        }
        for (int i = 0; i < 3; ++i) {
            clock.AdvanceMs(1000);
            FrontEndDrawFrame(game, credits);
        }
        state.counters["lines"] = credits.m_NextLine.load();
        for (auto _ : state) FrontEndDrawFrame(game, credits);
        state.counters["waveform_ms"] = PartMs(5, [&] { game.DrawWaveformBackground(); });
        state.counters["screen_draw_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            credits.Draw();
        });
        state.counters["room_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            game.DrawTerminalRoom();
        });
        state.counters["terminal_texts_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.BindTerminalFramebuffer(0);
            game.UpdateTerminalTexts();
            game.m_ScreenStuff.BindFramebuffer();
        });
        state.counters["composite_ms"] = CompositeMs(game);
    });
}
BENCHMARK(BM_Render_CreditsFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

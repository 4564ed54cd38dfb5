#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "BenchWindow.h"
#include "core/Game.h"
#include "graphics/Shader.h"
#include "platform/X11Connection.h"
#include "render/RenderThread.h"
#include "render/ScreenStuff.h"
#include "ui/Screen.h"

namespace {

// A Game with a 1280 x 720 window whose context this thread holds, the programs
// and the render targets built: what an empty frame needs.
struct FrameRig {
    FrameRig() {
        if (!platform::HasDisplay()) return;
        g_Game = new Game();
        game = g_Game;
        OpenBenchWindow(*game, 1280, 720);
        game->m_ScreenStuff.CreateTargets(1280, 720);
        ok = true;
    }
    ~FrameRig() {
        if (!game) return;
        game->m_ScreenStuff.ReleaseTargets();
        GraphicsBase::ReleaseMatching(nullptr);
        game->m_Window->setActive(false);
        delete game;
        g_Game = nullptr;
    }
    Game* game = nullptr;
    bool ok = false;
};

void EmptyFrame(benchmark::State& state, bool bloom, bool motionBlur) {
    FrameRig rig;
    if (!rig.ok) {
        state.SkipWithError("no display");
        return;
    }
    Game& game = *rig.game;
    game.m_Bloom = bloom;
    game.m_MotionBlur = motionBlur;
    game.m_NumPlayers = 1;
    for (auto _ : state) {
        game.m_ScreenStuff.ClearScreen();
        game.m_ScreenStuff.ApplyMotionBlur(0.5f);
        game.m_ScreenStuff.BloomAndComposite();
        game.m_Window->display();
        glFinish();
    }
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

class BlankScreen : public Screen {
public:
    const char* GetName() const override { return "BlankScreen"; }
};

}  // namespace

// ClearScreen, motion blur, bloom and composite, display: the floor of every frame.
static void BM_Render_EmptyFrame1280x720BloomAndMotionBlur(benchmark::State& state) { EmptyFrame(state, true, true); }
BENCHMARK(BM_Render_EmptyFrame1280x720BloomAndMotionBlur)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The default settings' frame: "bloom" on, "motionBlur" off.
static void BM_Render_EmptyFrame1280x720Bloom(benchmark::State& state) { EmptyFrame(state, true, false); }
BENCHMARK(BM_Render_EmptyFrame1280x720Bloom)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame with "bloom" and "motionBlur" off: one copy to the window.
static void BM_Render_EmptyFrame1280x720Plain(benchmark::State& state) { EmptyFrame(state, false, false); }
BENCHMARK(BM_Render_EmptyFrame1280x720Plain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A waited render event through the real render thread drawing an empty screen:
// how long a screen switch holds the main thread.
static void BM_Render_WaitedEventRoundTrip(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    g_Game = new Game();
    Game& game = *g_Game;
    game.m_VerticalSync = false;
    game.m_WindowW = 1280;
    game.m_WindowH = 720;
    game.SetUpScreen();
    game.StartRenderer();
    std::unique_ptr<Screen> screen = std::make_unique<BlankScreen>();
    game.SetCurrentScreen(screen);
    bool flag = true;
    for (auto _ : state) {
        flag = !flag;
        game.DoRendererEvent(RenderEvent_SetDrawGame, flag ? &game : nullptr, true);
    }
    state.counters["frame_ms"] = 1000.0 / static_cast<double>(g_FramesPerSecond.load());
    game.DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
    game.KillRenderer();
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_WaitedEventRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

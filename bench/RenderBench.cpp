#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <thread>

#include "BenchContent.h"
#include "BenchWindow.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "contentgen/DemoStartupAssets.h"
#include "story/DialogScreen.h"
#include "story/TerminalText.h"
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
    // With an asset folder, the monitor room's models load from it.
    explicit FrameRig(const std::string& assetFolder = "") {
        if (!platform::HasDisplay()) return;
        g_Game = new Game();
        game = g_Game;
        if (!assetFolder.empty()) game->m_AssetFolder = assetFolder;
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

namespace {

// The story screen's frame in a folder of generated content: the room, the
// three monitors drawn into their framebuffers, a typed line in the box.
void StoryFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("korvane-story-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    contentgen::WriteStartupAssets(folder.string());
    LinkGameShaders(folder);
    {
        FrameRig rig(folder.string() + "/");
        if (!rig.ok) {
            state.SkipWithError("no display");
        } else {
            Game& game = *rig.game;
            game.m_Bloom = false;
            game.m_MotionBlur = false;
            game.m_NumPlayers = 1;
            game.m_PlayEpilog = true;
            MissionNode mission;
            mission.m_Name = "BenchMission";
            t_CurrentMission = &mission;
            (*game.m_DialogData)["Default"] = nlohmann::json::parse(R"({"missions": [{"name": "BenchMission",
                "epilog": [{"speaker": "drevik", "text": "The signal is clean tonight. Keep your rig on the line and watch the gauge.", "speed": 1000}]}]})");
            game.AddTerminalText(std::make_unique<TerminalText>("LINK ESTABLISHED", &game.m_FontVT323, 0.035f));
            DialogScreen screen(false);
            screen.SetUp();
            for (auto _ : state) {
                game.m_ScreenStuff.ClearScreen();
                screen.Draw();
                game.m_ScreenStuff.ApplyMotionBlur(0.5f);
                game.m_ScreenStuff.BloomAndComposite();
                game.m_Window->display();
                glFinish();
            }
            game.ClearTerminalTexts();
            t_CurrentMission = nullptr;
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace

// Against BM_Render_EmptyFrame1280x720Plain in the same run: at most 3 times it.
static void BM_Render_StoryFrame1280x720(benchmark::State& state) { StoryFrame(state); }
BENCHMARK(BM_Render_StoryFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

namespace {

// The mission grid's frame in a folder of generated content: 30 nodes in rows
// of six, each after up to two of the row above, every third holding gold.
void MissionFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("korvane-mission-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    contentgen::WriteStartupAssets(folder.string());
    LinkGameShaders(folder);
    {
        FrameRig rig(folder.string() + "/");
        if (!rig.ok) {
            state.SkipWithError("no display");
        } else {
            Game& game = *rig.game;
            game.m_Bloom = false;
            game.m_MotionBlur = false;
            game.m_NumPlayers = 1;
            MissionList& missions = GetCampaignMissions();
            missions.clear();
            for (int i = 0; i < 30; ++i) {
                auto mission = std::make_shared<MissionNode>();
                mission->m_Name = "M" + std::to_string(i);
                mission->m_Title = "Mission " + std::to_string(i);
                mission->m_Coordinates[0] = static_cast<float>(2 * (i % 6));
                mission->m_Coordinates[1] = static_cast<float>(3 * (i / 6));
                mission->m_States[1] = i % 3 == 0 ? 2 : -1;
                mission->m_AvailableByDefault = true;
                mission->m_Optional = false;
                for (int p = 1; p <= 2 && i - 6 * p >= 0; ++p)
                    mission->m_Prerequisites.push_back(missions[static_cast<size_t>(i - 6 * p)].get());
                missions.push_back(std::move(mission));
            }
            {
                MissionScreen screen(false);
                screen.SetUp();
                screen.SelectedIndex() = 14;
                for (auto _ : state) {
                    game.m_ScreenStuff.ClearScreen();
                    // The render thread clears the window too before a screen draws.
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    game.m_ScreenStuff.BindFramebuffer();
                    screen.Draw();
                    game.m_ScreenStuff.ApplyMotionBlur(0.5f);
                    game.m_ScreenStuff.BloomAndComposite();
                    game.m_Window->display();
                    glFinish();
                }
            }
            std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
            g_MissionGrid.clear();
            missions.clear();
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace

// Against BM_Render_EmptyFrame1280x720Plain in the same run: at most 2 times it.
static void BM_Render_MissionScreenFrame1280x720(benchmark::State& state) { MissionFrame(state); }
BENCHMARK(BM_Render_MissionScreenFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The rig's drawing and the picture service's main-thread costs.
#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "BenchWindow.h"
#include "core/Game.h"
#include "graphics/BackgroundImages.h"
#include "graphics/GraphicsBase.h"
#include "graphics/Model.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "race/Car.h"
#include "render/RigAppearance.h"
#include "ui/RigPart.h"

namespace fs = std::filesystem;

namespace {

fs::path RigBenchRunFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "run";
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

// One rig's DrawRig and DrawTrail a frame (the first rig's five parts, the
// thruster and boost flames, a held boost, heat sparks), GL on llvmpipe; the
// time is the harness thread's CPU time.
static void BM_Render_DrawRigAndTrail(benchmark::State& state) {
    if (!platform::HasDisplay() || !fs::is_directory(RigBenchRunFolder() / "Objects")) {
        state.SkipWithError("needs a display and build/run laid out");
        return;
    }
    g_Game = new Game();
    Game& game = *g_Game;
    game.m_AssetFolder = RigBenchRunFolder().string() + "/";
    OpenBenchWindow(game, 640, 360);
    std::vector<RigPart> parts(5);
    const char* suffixes[5] = {"-body", "-stripes", "-wings", "-accents", "-extras"};
    for (int p = 0; p < 5; ++p) {
        parts[p].m_Model = std::make_unique<Model>(4);
        parts[p].m_Model->Load(std::string("Objects\\Car\\ruzezi") + suffixes[p] + ".obj", 1, nullptr, false);
    }
    game.m_ThrusterFlameModel = std::make_unique<Model>(4);
    game.m_ThrusterFlameModel->Load("Objects\\Car\\carThrusterFlame.obj", 1, nullptr, false);
    game.m_BoostFlameModel = std::make_unique<Model>(4);
    game.m_BoostFlameModel->Load("Objects\\Car\\carBoostFlame", 20, nullptr, false);
    RigAppearance look;
    look.m_Parts = &parts;
    {
        Car rig;
        rig.m_PlayerIndex = 1;
        rig.m_RigAppearance = &look;
        rig.m_BoostHeld = true;
        rig.m_Heat = 40.0f;
        int64_t t = 44100;
        double cpu = 0.0;
        for (auto _ : state) {
            const double start = ThreadCpuSeconds();
            rig.DrawRig(t, t, 735);
            rig.DrawTrail(t, 0.8f);
            glFinish();
            const double spent = ThreadCpuSeconds() - start;
            cpu += spent;
            state.SetIterationTime(spent);
            t += 735;
        }
        state.counters["cpu_ms_per_rig"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    }
    parts.clear();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_DrawRigAndTrail)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {

// A song folder and a three-entry generic folder on disk; the worker threads
// the service starts load the small pictures.
struct PictureBenchFolder {
    PictureBenchFolder() {
        root = fs::temp_directory_path() / ("korvane-pictures-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "UI_Backgrounds");
        sf::Image image;
        image.create(16, 9, sf::Color(30, 60, 90));
        for (const char* name : {"a.png", "b.png", "c.jpg"}) image.saveToFile((root / "UI_Backgrounds" / name).string());
        g_Game = new Game();
        g_Game->m_AssetFolder = root.string() + "/";
        song.m_Key = "NoPictures";
        song.m_Name = "No Pictures";
    }
    ~PictureBenchFolder() {
        delete g_Game;
        g_Game = nullptr;
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    SongData song;
};

}  // namespace

// The main thread's share of acting on a request: the file tests, the listing
// of three generic pictures and one thread start.
static void BM_Graphics_BackgroundImagesActOnRequest(benchmark::State& state) {
    PictureBenchFolder folder;
    int32_t now = 0;
    {
        BackgroundImages images;
        images.m_Clock = [&now] { return now; };
        for (auto _ : state) {
            images.Request(&folder.song);
            now += 151;
            images.Update();
            state.PauseTiming();
            images.Shutdown();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Graphics_BackgroundImagesActOnRequest)->Unit(benchmark::kMicrosecond);

// An update with nothing pending and nothing to reap.
static void BM_Graphics_BackgroundImagesIdleUpdate(benchmark::State& state) {
    BackgroundImages images;
    images.m_Clock = [] { return 1000; };
    images.m_StartThread = [](std::function<void()>) { return std::thread(); };
    images.Update();  // acts on the initial request
    for (auto _ : state) images.Update();
}
BENCHMARK(BM_Graphics_BackgroundImagesIdleUpdate)->Unit(benchmark::kNanosecond);

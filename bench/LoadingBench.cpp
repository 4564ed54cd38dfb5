// The start-up loading over the demo content, a song load of the largest demo
// song, and one frame of the start-up loading screen.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchWindow.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "platform/X11Connection.h"
#include "render/RenderThread.h"
#include "render/ScreenStuff.h"
#include "song/Song.h"
#include "ui/LoadingScreen.h"
#include "ui/SongLoadingScreen.h"

namespace fs = std::filesystem;

namespace {

// build/run, beside the benchmark's own folder.
fs::path RunFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "run";
}

bool HaveRunFolder(benchmark::State& state) {
    if (fs::is_directory(RunFolder() / "Sounds")) return true;
    state.SkipWithError("build/run is not laid out (scripts/test lays it out)");
    return false;
}

// The largest song folder of the demo content, by bytes.
std::string LargestDemoSong() {
    std::string best;
    uintmax_t bestSize = 0;
    std::error_code ec;
    for (const auto& song : fs::directory_iterator(RunFolder() / "Songs", ec)) {
        if (!song.is_directory()) continue;
        uintmax_t size = 0;
        for (const auto& file : fs::recursive_directory_iterator(song.path(), ec))
            if (file.is_regular_file()) size += file.file_size();
        if (size > bestSize) bestSize = size, best = song.path().filename().string();
    }
    return best;
}

}  // namespace

// "dig up dlc list" to "loading thread done" over the demo content; each step's
// time in milliseconds as a counter.
static void BM_UI_StartupLoading(benchmark::State& state) {
    if (!HaveRunFolder(state)) return;
    g_Game = new Game();
    g_Game->m_AssetFolder = RunFolder().string() + "/";
    std::vector<double> totals(11, 0.0);
    for (auto _ : state) {
        std::vector<double> steps;
        LoadingScreen::RunLoadingSteps(*g_Game, &steps);
        for (size_t i = 0; i < steps.size() && i < totals.size(); ++i) totals[i] += steps[i];
        state.PauseTiming();
        ClearSongLibrary();
        state.ResumeTiming();
    }
    const char* names[11] = {"dlc_ms",       "particles_ms", "announcers_ms", "bitmaps_ms", "songs_ms", "campaigns_ms",
                             "items_ms",     "courses_ms",   "missions_ms",   "dialog_ms",  "sounds_ms"};
    for (int i = 0; i < 11; ++i) state.counters[names[i]] = totals[i] / static_cast<double>(state.iterations());
    ClearSongLibrary();
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_UI_StartupLoading)->Unit(benchmark::kMillisecond)->Iterations(3);

// SongLoadingScreen set-up to done for the largest demo song (no render or
// audio thread: their waits return at once).
static void BM_UI_SongLoadingLargestDemoSong(benchmark::State& state) {
    if (!HaveRunFolder(state)) return;
    g_Game = new Game();
    Game& game = *g_Game;
    game.m_AssetFolder = RunFolder().string() + "/";
    DigUpSongDataForAllProducts();
    const std::string key = LargestDemoSong();
    SongData* entry = FindSongByKey(key);
    if (!entry) {
        state.SkipWithError(("no catalogue entry for " + key).c_str());
    } else {
        for (auto _ : state) {
            auto screen = std::make_unique<SongLoadingScreen>(entry, nullptr, 4, 0);
            screen->SetUp();
            while (!screen->IsDoneLoading()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            screen.reset();
            // The next set-up deletes it as the previous song.
            t_CurrentSong = g_LoadedSong.exchange(nullptr);
        }
        state.SetLabel(key);
    }
    delete t_CurrentSong;
    t_CurrentSong = nullptr;
    ClearSongLibrary();
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_UI_SongLoadingLargestDemoSong)->Unit(benchmark::kMillisecond)->Iterations(5);

// One frame of the start-up loading screen ("bloom" and "motionBlur" off):
// compare with BM_Render_EmptyFrame1280x720Plain of the same run.
static void BM_Render_LoadingScreenFrame1280x720(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    if (!HaveRunFolder(state)) return;
    const fs::path before = fs::current_path();
    fs::current_path(RunFolder());
    g_Game = new Game();
    Game* game = g_Game;
    OpenBenchWindow(*game, 1280, 720);
    game->m_ScreenStuff.CreateTargets(1280, 720);
    game->m_Bloom = false;
    game->m_MotionBlur = false;
    game->m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
    game->m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
    game->m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
    {
        LoadingScreen screen;
        screen.SetUpTexts();
        for (auto _ : state) {
            game->m_ScreenStuff.ClearScreen();
            screen.Draw();
            game->m_ScreenStuff.ApplyMotionBlur(0.5f);
            game->m_ScreenStuff.BloomAndComposite();
            game->m_Window->display();
            glFinish();
        }
    }
    game->m_ScreenStuff.ReleaseTargets();
    GraphicsBase::ReleaseMatching(nullptr);
    game->m_Window->setActive(false);
    delete game;
    g_Game = nullptr;
    fs::current_path(before);
}
BENCHMARK(BM_Render_LoadingScreenFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

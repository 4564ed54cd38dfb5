#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchCatalogue.h"
#include "BenchGame.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "audio/Announcer.h"
#include "audio/Mixer.h"
#include "screens/AccessibilityScreen.h"
#include "screens/AudioCuesScreen.h"
#include "screens/GameSettingsMenu.h"
#include "screens/ButtonMappingScreen.h"
#include "screens/MouseScreen.h"
#include "screens/ScoreScreen.h"
#include "screens/SettingsScreen.h"
#include "song/Song.h"
#include "song/SongNote.h"

namespace {

// A fresh working folder for the saves a results screen writes.
struct ScreensBenchFolder {
    ScreensBenchFolder() {
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-screens-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        std::filesystem::current_path(path);
    }
    ~ScreensBenchFolder() {
        std::filesystem::current_path(previous);
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path previous, path;
};

}  // namespace

// The results screen's set-up on a catalogue of 2,000 songs, 500 holding records:
// the evaluation, the play log, the verdict and the scores save (the progress
// save needs an unlock and does not run). The save's share is measured apart
// and reported as "save_ms".
static void BM_Screens_ScoreScreenSetUp(benchmark::State& state) {
    ScreensBenchFolder folder;
    BenchGame bench;
    BenchCatalogue catalogue(*bench.game, 2000);
    double saveSeconds = 0.0;
    int64_t saves = 0;
    for (auto _ : state) {
        ScoreScreen screen(false);
        screen.SetUp();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        SaveScores();
        saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++saves;
        state.ResumeTiming();
    }
    state.counters["save_ms"] = saves ? saveSeconds * 1000.0 / static_cast<double>(saves) : 0.0;
}
BENCHMARK(BM_Screens_ScoreScreenSetUp)->Unit(benchmark::kMillisecond);

// The play log of a race with 10,000 input poll intervals (the ten largest kept).
static void BM_Screens_PlayLog10000InputTimes(benchmark::State& state) {
    ScreensBenchFolder folder;
    BenchGame bench;
    BenchCatalogue catalogue(*bench.game, 1);
    Game& game = *bench.game;
    game.m_InputPollIntervals.clear();
    for (int i = 0; i < 10000; ++i) game.m_InputPollIntervals.push_back((i * 7919) % 4410 + 1);
    ScoreScreen screen(false);
    for (auto _ : state) benchmark::DoNotOptimize(screen.WritePlayLog());
}
BENCHMARK(BM_Screens_PlayLog10000InputTimes)->Unit(benchmark::kMillisecond);

// The pop-up's list laid out afresh from the game's values (at every opening and
// GAME MODE change), under the lock the render thread's draw waits on.
static void BM_Screens_GameSettingsMenuRebuildItems(benchmark::State& state) {
    BenchGame bench;
    GameSettingsMenu menu;
    menu.SetUp();
    int mode = 0;
    for (auto _ : state) {
        bench.game->m_GameMode = mode = (mode + 1) % 3;
        menu.RebuildItems();
        benchmark::DoNotOptimize(menu.m_Items.data());
    }
}
BENCHMARK(BM_Screens_GameSettingsMenuRebuildItems)->Unit(benchmark::kMicrosecond);

// Construction and set-up of the accessibility options: 29 rows, 39 speeds and
// 7 x 14 colours.
static void BM_Screens_AccessibilityScreenSetUp(benchmark::State& state) {
    BenchGame bench;
    for (auto _ : state) {
        AccessibilityScreen screen(0);
        screen.SetUp();
        benchmark::DoNotOptimize(screen.m_Menu.m_Items.data());
    }
}
BENCHMARK(BM_Screens_AccessibilityScreenSetUp)->Unit(benchmark::kMicrosecond);

// One frame of the audible cues options with a selection move and a change of
// input device: the settings applied, a cue preview queued and the ten help
// texts rewritten.
static void BM_Screens_AudioCuesScreenUpdate(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    game.LoadCueSounds();
    AudioCuesScreen screen;
    screen.SetUp();
    const int first = screen.m_CueSoundItems[0].m_Index;
    int step = 0;
    SongNote note;
    for (auto _ : state) {
        ++step;
        game.m_LastInputDevice = step % 2;
        screen.m_Menu.SetSelected(first + step % 19, false);
        screen.Update();
        while (g_NoteQueue.try_dequeue(note)) {
        }
    }
}
BENCHMARK(BM_Screens_AudioCuesScreenUpdate)->Unit(benchmark::kMicrosecond);

// The options screen's set-up with 40 fullscreen modes (two colour depths of 20
// sizes) and 10 announcer packs: every row, the resolution labels and the
// announcer choices.
static void BM_Screens_SettingsScreenSetUp(benchmark::State& state) {
    ScreensBenchFolder folder;
    BenchGame bench;
    std::vector<sf::VideoMode> modes;
    for (unsigned i = 0; i < 20; ++i)
        for (unsigned depth : {32u, 16u}) modes.emplace_back(3840 - i * 128, 2160 - i * 72, depth);
    auto savedModes = SettingsScreen::s_FullscreenModesSource;
    SettingsScreen::s_FullscreenModesSource = [&modes] { return modes; };
    for (int i = 0; i < 10; ++i) {
        const std::string name = "BenchPack" + std::to_string(i);
        g_Announcers[name] = std::make_unique<Announcer>(name);
    }
    for (auto _ : state) {
        SettingsScreen screen(-1);
        screen.SetUp();
        benchmark::DoNotOptimize(screen.m_Menu.m_Items.data());
    }
    for (int i = 0; i < 10; ++i) g_Announcers.erase("BenchPack" + std::to_string(i));
    SettingsScreen::s_FullscreenModesSource = savedModes;
}
BENCHMARK(BM_Screens_SettingsScreenSetUp)->Unit(benchmark::kMillisecond);
// The keyboard binding page built and set up: 34 rows from the Game's bindings.
static void BM_Screens_ButtonMappingScreenSetUp(benchmark::State& state) {
    BenchGame bench;
    bench.game->ResetKeyboardBindings();
    for (auto _ : state) {
        ButtonMappingScreen screen(1);
        screen.SetUp();
        benchmark::DoNotOptimize(screen.m_Menu.m_Items.size());
    }
}
BENCHMARK(BM_Screens_ButtonMappingScreenSetUp)->Unit(benchmark::kMicrosecond);

// One update of the arcade-controller page without input: every value and the
// 16 mouse bindings into the Game, and the joystick switch.
static void BM_Screens_MouseScreenUpdate(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    MouseScreen screen;
    screen.SetUp();
    game.m_FrameEvents.clear();
    game.m_FrameControllerEvents.clear();
    game.m_MouseEvents.clear();
    for (auto _ : state) {
        screen.Update();
        benchmark::DoNotOptimize(game.m_MouseBindings[0]);
    }
    game.m_TitleMusicPlayer.m_WantedPath.clear();
}
BENCHMARK(BM_Screens_MouseScreenUpdate)->Unit(benchmark::kNanosecond);

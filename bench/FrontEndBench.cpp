// Frames of the title screen, of the credits with every line typed and of the
// results, at 1280 x 720 with "bloom" and "motionBlur" off: compare with
// BM_Render_EmptyFrame1280x720Plain of the same run. Without bloom the title
// draws on the window, so the composite copies nothing. The title again with the
// default settings ("bloom" on): compare with BM_Render_EmptyFrame1280x720Bloom.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "BenchCatalogue.h"
#include "BenchWindow.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsBase.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "render/TerminalRoomCache.h"
#include "render/ScreenStuff.h"
#include "screens/CreditsScreen.h"
#include "screens/ScoreScreen.h"
#include "screens/TitleScreen.h"
#include "song/Song.h"
#include "ui/LoadingScreen.h"

namespace fs = std::filesystem;

namespace {

fs::path FrontEndRunFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "run";
}

// A game in the run folder with a window, its targets, fonts and start-up
// pictures, "motionBlur" off and "bloom" as asked; `frames` draws with it, on a
// clock the caller may move.
void FrontEndFrames(benchmark::State& state, bool bloom, const std::function<void(Game&, platform::FakeClock&)>& frames) {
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
    game.m_Bloom = bloom;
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

// FNV-1a over both colour outputs of the scene target after `screen` draws, or
// over the window when the screen drew its frame there: the same picture gives
// the same number.
double SceneHash(Game& game, Screen& screen) {
    game.m_ScreenStuff.ClearScreen();
    screen.Draw();
    glFinish();
    const int w = game.m_ScreenStuff.m_Width, h = game.m_ScreenStuff.m_Height;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3u);
    uint32_t hash = 2166136261u;
    const bool onWindow = game.m_ScreenStuff.m_SceneOnWindow;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, onWindow ? 0u : game.m_ScreenStuff.m_Framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const std::vector<GLenum> buffers = onWindow ? std::vector<GLenum>{GL_BACK}
                                                 : std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    for (GLenum buffer : buffers) {
        glReadBuffer(buffer);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        for (unsigned char byte : pixels) hash = (hash ^ byte) * 16777619u;
    }
    return static_cast<double>(hash);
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

// One catalogue song raced to its end by player one, with records to beat: what
// the results screen reports. Its saves go to a folder of their own, away from
// the run folder's assets.
struct ResultsBenchRace {
    explicit ResultsBenchRace(Game& game) : catalogue(game, 1, "Mirevane") {
        game.m_NumPlayers = 1;
        std::string pattern = (fs::temp_directory_path() / "korvane-results-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) saves = pattern;
    }
    ~ResultsBenchRace() {
        std::error_code error;
        if (!saves.empty()) fs::remove_all(saves, error);
    }
    // The screen's set-up, which saves the scores, run in the saves folder.
    void SetUp(Screen& screen) const {
        const fs::path assets = fs::current_path();
        if (!saves.empty()) fs::current_path(saves);
        screen.SetUp();
        fs::current_path(assets);
    }
    BenchCatalogue catalogue;
    fs::path saves;
};

void TitleFrames(benchmark::State& state, bool bloom) {
    FrontEndFrames(state, bloom, [&](Game& game, platform::FakeClock& clock) {
        TitleScreen title;
        title.SetUp();
        clock.AdvanceMs(1000);
        FrontEndDrawFrame(game, title);
        for (auto _ : state) FrontEndDrawFrame(game, title);
        state.counters["frame_hash"] = SceneHash(game, title);
        state.counters["waveform_ms"] = PartMs(5, [&] { game.DrawWaveformBackground(); });
        state.counters["screen_draw_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            title.Draw();
        });
        state.counters["composite_ms"] = CompositeMs(game);
        game.StopTitleMusic();
    });
}

}  // namespace

static void BM_Render_TitleFrame1280x720(benchmark::State& state) { TitleFrames(state, false); }
BENCHMARK(BM_Render_TitleFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_Render_TitleFrame1280x720Bloom(benchmark::State& state) { TitleFrames(state, true); }
BENCHMARK(BM_Render_TitleFrame1280x720Bloom)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// All 25 lines typed: the terminal target, the room and the scan lines (the
// terminal screen is kept from the frame that typed the last line).
static void BM_Render_CreditsFrame1280x720(benchmark::State& state) {
    FrontEndFrames(state, false, [&](Game& game, platform::FakeClock& clock) {
        // The credits open well after start-up: a set-up time of 0 reads as
        // unset, and the black cover would never fade in.
        clock.AdvanceMs(1000);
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
        const int builds = game.m_ScreenStuff.m_TerminalRoomCache.m_Builds;
        for (auto _ : state) FrontEndDrawFrame(game, credits);
        // The still room is drawn once, not each frame.
        state.counters["room_builds"] = game.m_ScreenStuff.m_TerminalRoomCache.m_Builds - builds;
        state.counters["frame_hash"] = SceneHash(game, credits);
        state.counters["waveform_ms"] = PartMs(5, [&] { game.DrawWaveformBackground(); });
        state.counters["screen_draw_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            credits.Draw();
        });
        // The frame with the terminal screen drawn again, as while a line is typed.
        state.counters["terminal_redrawn_ms"] = PartMs(5, [&] {
            credits.m_StillTerminalTargets = -1;
            FrontEndDrawFrame(game, credits);
        });
        state.counters["room_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            game.DrawTerminalRoom();
        });
        // The same room drawn in full each time, as before it was kept.
        game.m_ScreenStuff.m_TerminalRoomCache.m_Enabled = false;
        state.counters["room_drawn_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            game.DrawTerminalRoom();
        });
        game.m_ScreenStuff.m_TerminalRoomCache.m_Enabled = true;
        // The grain and vignette laid over the whole window after the room.
        state.counters["grain_vignette_ms"] = PartMs(5, [&] {
            if (game.m_GrainBitmap) game.m_GrainBitmap->Draw({0.0f, 0.0f, 1.0f, 1.0f}, 0.4f, 0, 3);
            if (game.m_VignetteBitmap) game.m_VignetteBitmap->Draw({0.0f, 0.0f, 1.0f, 1.0f}, 0.4f, 0, 3);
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

// The results table after a won race, faded in: heading, rows, values, the
// credits line and CONTINUE over the waveform background.
static void BM_Render_ResultsFrame1280x720(benchmark::State& state) {
    FrontEndFrames(state, false, [&](Game& game, platform::FakeClock& clock) {
        ResultsBenchRace race(game);
        ScoreScreen results(false);
        race.SetUp(results);
        clock.AdvanceMs(1000);
        FrontEndDrawFrame(game, results);
        for (auto _ : state) FrontEndDrawFrame(game, results);
        state.counters["frame_hash"] = SceneHash(game, results);
        state.counters["waveform_ms"] = PartMs(5, [&] { game.DrawWaveformBackground(); });
        state.counters["screen_draw_ms"] = PartMs(5, [&] {
            game.m_ScreenStuff.ClearScreen();
            results.Draw();
        });
        state.counters["composite_ms"] = CompositeMs(game);
    });
}
BENCHMARK(BM_Render_ResultsFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

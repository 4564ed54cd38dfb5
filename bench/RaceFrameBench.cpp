// The race frame: whole frames under llvmpipe, the note-model builders of a long
// song, and one camera set-up without GL.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "BenchContent.h"
#include "BenchNoteSong.h"
#include "BenchWindow.h"
#include "contentgen/DemoNoteAssets.h"
#include "core/Game.h"
#include "graphics/Shader.h"
#include "library/SongData.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/ParticleKinds.h"
#include "render/RaceFrame.h"
#include "render/RenderThread.h"
#include "render/RenderThreadResources.h"
#include "render/ScreenStuff.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// The HUD's fonts and bar models beside the note assets: the fonts from the
// source tree, the bars from the laid-out run folder (when there is one).
void LinkHudFiles(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path source = fs::path(__FILE__).parent_path().parent_path();
    if (!fs::exists(folder / "Fonts", ec)) fs::create_directory_symlink(source / "content" / "Fonts", folder / "Fonts", ec);
    const fs::path run = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "run" / "Objects";
    for (const char* name : {"healthbarbackground.obj", "healthbarbar.obj", "boostbarbackground.obj", "boostbarbar.obj"})
        fs::copy_file(run / name, folder / "Objects" / name, fs::copy_options::overwrite_existing, ec);
    for (const char* name : {"buttonbackground.png", "buttonbackgroundglow.png", "speedometer.png"})
        fs::copy_file(run.parent_path() / "Images" / name, folder / "Images" / name, fs::copy_options::overwrite_existing, ec);
}

// The HUD benchmarks' frame: the rigs at the same level and the HUD's fonts,
// bars and pictures loaded in both, the HUD pass drawn or not.
enum class HudPass { None, Off, On };

void RaceFrame1280x720(benchmark::State& state, int players, int particles = 0, HudPass hudPass = HudPass::None) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    namespace fs = std::filesystem;
    // A folder of this run's own: two runs at once must not write and link each
    // other's note models, fonts and bars (a run from another checkout least of all).
    const fs::path folder = fs::temp_directory_path() / ("korvane_race_frame_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    contentgen::WriteNoteAssets(folder.string());
    // The game's shader files: without them the track, rigs and particles
    // would not draw at all.
    if (!LinkGameShaders(folder)) {
        state.SkipWithError("cannot link the shader files");
        return;
    }

    g_Game = new Game();
    Game& game = *g_Game;
    game.m_AssetFolder = folder.string() + "/";
    OpenBenchWindow(game, 1280, 720);
    game.m_ScreenStuff.CreateTargets(1280, 720);
    game.m_Bloom = true;
    game.m_MotionBlur = true;
    game.m_NumPlayers = players;
    game.m_Paused = true;  // the song time stands where it is set
    const bool hud = hudPass != HudPass::None;
    for (Car& car : game.m_PlayerCars) car.m_RigLevel = hud ? 0 : 4;
    game.LoadNoteAssets();
    // The race spawns the game's own kinds (a held note's glow) whatever the
    // bench adds.
    if (!LoadGameParticleKinds(folder)) state.SkipWithError("cannot link particles.json");
    std::unique_ptr<RenderThreadResources> resources;
    if (hud) {
        LinkHudFiles(folder);
        game.m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        game.m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
        game.m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
        game.m_FontRobotoMonoLightItalic.Load("Fonts/RobotoMono-LightItalic.ttf", 1.0f);
        game.m_ButtonBackgroundBitmap = std::make_unique<Bitmap>();
        game.m_ButtonBackgroundBitmap->SetSource("Images\\buttonbackground.png", false);
        game.m_ButtonBackgroundGlowBitmap = std::make_unique<Bitmap>();
        game.m_ButtonBackgroundGlowBitmap->SetSource("Images\\buttonbackgroundglow.png", false);
        game.m_SpeedometerBitmap = std::make_unique<Bitmap>();
        game.m_SpeedometerBitmap->SetSource("Images\\speedometer.png", false);
        resources = std::make_unique<RenderThreadResources>();
        resources->CreateBeforeTargets(game);
        resources->CreateAfterTargets(game);
        game.m_LastInputDevice = 0;
    }
    {
        NoteSong song(game, 600, 60);
        song.BuildAll(game, players);
        for (int p = 0; p < players; ++p) game.m_Track->PlaceNoteTransforms(p, song.song);
        game.m_StoredSongPosition = 44100 * 10;
        if (particles > 0) {
            // The game's looping swirls, 8 glow quads each, following player
            // 1's lane frame, spread over the track ahead.
            if (!GameParticleKind("ZigZagSwirl", 8)) state.SkipWithError("particles.json has no ZigZagSwirl");
            for (int i = 0; i < particles; ++i) {
                Transform start;
                start.position = math::Vec3(static_cast<float>(i % 5) * 2.666f - 5.3f, 1.0f, static_cast<float>(i / 5) * 2.0f);
                start.scale = math::Vec3(2.0f);
                AddParticle(new NewParticle("ZigZagSwirl", true, game.m_ViewTransforms[0], start, Transform{}));
            }
        }
        RaceFrameState frameState;
        frameState.hud = hudPass == HudPass::On ? resources.get() : nullptr;
        for (auto _ : state) {
            game.m_ScreenStuff.ClearScreen();
            game.DrawRaceFrame(frameState);
            game.m_ScreenStuff.BloomAndComposite();
            if (hudPass == HudPass::On) game.DrawRaceHud(*resources, frameState.lastFrame);
            game.m_Window->display();
            glFinish();
        }
        state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
        ClearParticles();
        ClearParticleInfos();
        for (int p = 0; p < 2; ++p) {
            game.m_ZigZagModels[p].clear();
            game.m_HoldRibbons[p].clear();
            game.m_MagicLines[p].clear();
            game.m_Button4Models[p].clear();
        }
    }
    resources.reset();
    game.m_ScreenStuff.ReleaseTargets();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace

// The race HUD's cost: one player at difficulty 0 (training wheels on), 1280 x
// 720, the same rigs, level and loaded HUD assets with and without the HUD pass.
static void BM_Render_RaceFrameWithoutHud(benchmark::State& state) { RaceFrame1280x720(state, 1, 0, HudPass::Off); }
BENCHMARK(BM_Render_RaceFrameWithoutHud)->Unit(benchmark::kMillisecond)->MinTime(2.0);
static void BM_Render_RaceFrameWithHud(benchmark::State& state) { RaceFrame1280x720(state, 1, 0, HudPass::On); }
BENCHMARK(BM_Render_RaceFrameWithHud)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 600 live messages (60 a second for 10 s) drawn each frame. The game's clock
// stands still, so that a slow run (under callgrind, say) keeps all 600 alive.
static void BM_Render_ScreenMessages600(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    platform::FakeClock stillClock(10'000'000);
    platform::ScopedClockSource stillClockGuard(&stillClock);
    g_Game = new Game();
    Game& game = *g_Game;
    OpenBenchWindow(game, 1280, 720);
    const std::filesystem::path fonts = std::filesystem::path(__FILE__).parent_path().parent_path() / "content";
    game.m_AssetFolder = fonts.string() + "/";
    game.m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
    for (int i = 0; i < 600; ++i) game.PostScreenMessage("message " + std::to_string(i) + " of the flood", false);
    game.DrawScreenMessages();
    for (auto _ : state) {
        game.DrawScreenMessages();
        glFinish();
    }
    state.counters["messages"] = static_cast<double>(game.m_ShownScreenMessages.size());
    game.FreeScreenMessages();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_ScreenMessages600)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A demo-like song at expert with every note type, one player, bloom and
// motion blur on: compare with BM_Render_EmptyFrame1280x720BloomAndMotionBlur.
static void BM_Render_RaceFrame1280x720OnePlayer(benchmark::State& state) { RaceFrame1280x720(state, 1); }
BENCHMARK(BM_Render_RaceFrame1280x720OnePlayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with two players: every pass twice, each in half the window.
static void BM_Render_RaceFrame1280x720TwoPlayers(benchmark::State& state) { RaceFrame1280x720(state, 2); }
BENCHMARK(BM_Render_RaceFrame1280x720TwoPlayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same one-player frame with 200 live particles (8 quads each) in the
// world pass, against the same frame without any: the particles' own cost.
static void BM_Render_RaceFrameNoParticles(benchmark::State& state) { RaceFrame1280x720(state, 1, 0); }
BENCHMARK(BM_Render_RaceFrameNoParticles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
static void BM_Render_RaceFrame200Particles(benchmark::State& state) { RaceFrame1280x720(state, 1, 200); }
BENCHMARK(BM_Render_RaceFrame200Particles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The four builders of one player for a 5-minute song of 2000 notes (they run
// at every unpause).
static void BM_Render_NoteModelsFiveMinutes2000Notes(benchmark::State& state) {
    g_Game = new Game();
    {
        NoteSong song(*g_Game, 2000, 300);
        g_Game->m_PlayerCars[0].m_RigLevel = 4;
        for (auto _ : state) song.BuildAll(*g_Game, 1);
    }
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_NoteModelsFiveMinutes2000Notes)->Unit(benchmark::kMillisecond);

// One player's chase camera without GL.
static void BM_Render_RaceCameraSetUp(benchmark::State& state) {
    g_Game = new Game();
    {
        NoteSong song(*g_Game, 100, 60);
        g_Game->m_windowWidth = 1280;
        g_Game->m_windowHeight = 720;
        RaceFrame frame;
        frame.drawTime = 44100 * 10;
        frame.trackTime = song.song.AudioToTrackSamples(frame.drawTime);
        frame.beat = song.song.SamplesToPosition(frame.drawTime);
        frame.frameStep = frame.trackStep = 735;
        for (auto _ : state) {
            frame.steeringTarget = g_Game->m_PlayerCars[0].SteeringTargetAt(frame.drawTime);
            g_Game->ComputeRaceCamera(0, frame);
            benchmark::DoNotOptimize(g_Game->m_ViewTransform.m_ViewMatrix);
        }
    }
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_RaceCameraSetUp)->Unit(benchmark::kMicrosecond);

// The race frame: whole frames under llvmpipe, the note-model builders of a long
// song, and one camera set-up without GL.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "BenchWindow.h"
#include "contentgen/DemoNoteAssets.h"
#include "core/Game.h"
#include "graphics/Shader.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/ParticleKinds.h"
#include "render/RaceFrame.h"
#include "render/RenderThread.h"
#include "render/ScreenStuff.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// A song of `notes` notes over `seconds`, every note type among them, on a
// long winding track; current on this thread.
struct NoteSong {
    NoteSong(Game& game, int notes, int seconds) {
        entry.m_GameVersion = 2;
        song.m_SongData = &entry;
        song.RebuildTempoMap();
        t_CurrentSong = &song;
        Track& track = *game.m_Track;
        track.m_ControlPoints.clear();
        const int points = seconds / 4 + 4;
        for (int i = 0; i < points; ++i) {
            TrackControlPoint point;
            point.position = math::Vec3(30.0f * std::sin(static_cast<float>(i) * 0.7f), 0.0f, 400.0f * static_cast<float>(i));
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            track.m_ControlPoints.push_back(point);
        }
        track.RebuildSpline();
        const int64_t step = static_cast<int64_t>(seconds) * 44100 / notes;
        for (int i = 0; i < notes; ++i) {
            const int64_t time = 44100 + step * i;
            auto command = std::make_unique<SongCommand>(time, Position(static_cast<float>(song.SamplesToPosition(time))));
            SongNote& note = command->m_Notes.emplace_back();
            note.m_ButtonType = i % 10;
            note.m_HoldLength = i % 3 == 0 ? step / 2 : 0;
            note.m_NoteTime = time;
            note.m_StartOfZigZag = i % 20 == 5 || i % 20 == 7;
            note.m_EndOfZigZag = i % 20 == 15 || i % 20 == 17;
            note.m_PlayerBlock[0] = -2.0f;
            note.m_PlayerBlock[1] = 2.0f;
            song.m_PlayerCommands[0].push_back(std::move(command));
            auto copy = std::make_unique<SongCommand>(*song.m_PlayerCommands[0].back());
            song.m_PlayerCommands[1].push_back(std::move(copy));
        }
        game.m_SongEndSample = 44100 + step * notes;
        game.m_MusicEndSample = game.m_SongEndSample + 44100;
    }
    ~NoteSong() { t_CurrentSong = nullptr; }
    void BuildAll(Game& game, int players) {
        for (int p = 0; p < players; ++p) {
            game.BuildZigZagModels(p);
            game.BuildHoldRibbons(p);
            game.BuildMagicLineModels(p);
            CreateButton4Models(p);
        }
    }
    SongData entry;
    Song song;
};

void RaceFrame1280x720(benchmark::State& state, int players, int particles = 0) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "korvane_race_frame_bench";
    fs::create_directories(folder);
    contentgen::WriteNoteAssets(folder.string());

    g_Game = new Game();
    Game& game = *g_Game;
    game.m_AssetFolder = folder.string() + "/";
    OpenBenchWindow(game, 1280, 720);
    game.m_ScreenStuff.CreateTargets(1280, 720);
    game.m_Bloom = true;
    game.m_MotionBlur = true;
    game.m_NumPlayers = players;
    game.m_Paused = true;  // the song time stands where it is set
    for (Car& car : game.m_PlayerCars) car.m_RigLevel = 4;
    game.LoadNoteAssets();
    {
        NoteSong song(game, 600, 60);
        song.BuildAll(game, players);
        for (int p = 0; p < players; ++p) game.m_Track->PlaceNoteTransforms(p, song.song);
        game.m_StoredSongPosition = 44100 * 10;
        if (particles > 0) {
            // Looping bursts of 8 quads following player 1's lane frame, spread
            // over the track ahead.
            LoadParticlesJsonText(R"({"particles": [{"name": "BenchGlow", "duration": 1, "models": [
                {"model": "Objects\\Particles\\quad.obj", "count": 8, "emissiveColor": [1, 0.8, 0.4, 1],
                 "states": [{"time": 0, "setTranslationRange": [[-1, 0, -1], [1, 1, 1]]}, {"time": 1, "alpha": 0.5}]}]}]})");
            for (int i = 0; i < particles; ++i) {
                Transform start;
                start.position = math::Vec3(static_cast<float>(i % 5) * 2.666f - 5.3f, 1.0f, static_cast<float>(i / 5) * 2.0f);
                start.scale = math::Vec3(2.0f);
                AddParticle(new NewParticle("BenchGlow", true, game.m_ViewTransforms[0], start, Transform{}));
            }
        }
        RaceFrameState frameState;
        for (auto _ : state) {
            game.m_ScreenStuff.ClearScreen();
            game.DrawRaceFrame(frameState);
            game.m_ScreenStuff.BloomAndComposite();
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
    game.m_ScreenStuff.ReleaseTargets();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
}

}  // namespace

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
            g_Game->ComputeRaceCamera(0, frame);
            benchmark::DoNotOptimize(g_Game->m_ViewTransform.m_ViewMatrix);
        }
    }
    delete g_Game;
    g_Game = nullptr;
}
BENCHMARK(BM_Render_RaceCameraSetUp)->Unit(benchmark::kMicrosecond);

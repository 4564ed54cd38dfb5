#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchGame.h"
#include "BenchRace.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "library/SongData.h"
#include "platform/X11Connection.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "render/Particle.h"
#include "render/RenderThread.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// Mirevane at difficulty 2, current on the calling thread, set up for a speed
// race of one player and five arcade rivals.
struct StartBenchRace {
    explicit StartBenchRace(Game& game) : song(AtLevelTwo(game, "Mirevane")) {
        game.m_Track->GenerateTrackVertices(&song.Get());
        game.m_NumPlayers = 1;
        game.m_RaceMode = 2;
        game.m_ArcadeRivalCount = 5;
    }
    // The level picks the note set the song generates, so it comes first.
    static const char* AtLevelTwo(Game& game, const char* key) {
        for (Car& rig : game.m_PlayerRigs) rig.m_RigLevel = 2;
        return key;
    }
    RaceBenchSong song;
};

void ClearRaceLeftovers(Game& game) {
    DropQueuedEffects();
    DestroyComputerRigs(game);
}

}  // namespace

// The race start of a demo song with five arcade rivals: note models, lane
// objects, the start position, the rig resets and the rivals, with the render
// thread drawing (1280 x 720, default settings) and the audio thread mixing on
// the null device, as in the game: its waits (two render acknowledgements, the
// mixer's echoes) are part of the time.
static void BM_Race_StartSongFiveRivals(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    // No sound card is needed, and none is played through.
    setenv("KORVANE_AUDIO", "null", 0);
    BenchGame bench;
    Game& game = *bench.game;
    StartBenchRace race(game);
    game.m_VerticalSync = false;
    game.m_WindowW = 1280;
    game.m_WindowH = 720;
    game.SetUpScreen();
    game.StartRenderer();
    game.SetUpAudio();
    Song* song = t_CurrentSong;
    game.SetCurrentSong(song);
    if (!game.m_AudioRunning.load()) state.SkipWithError("the audio thread is not running");
    for (auto _ : state) {
        game.StartSong();
        state.PauseTiming();
        // Last start's rivals go through the entity pass, as the next tick would.
        Entity::UpdateAll();
        DropQueuedEffects();
        state.ResumeTiming();
    }
    state.counters["frame_ms"] = 1000.0 / static_cast<double>(g_FramesPerSecond.load());
    game.DoRendererEvent(RenderEvent_SetDrawGame, nullptr, true);
    game.SetCurrentSong(nullptr);
    t_CurrentSong = song;
    game.TearDownAudio();
    game.DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
    game.KillRenderer();
    ClearRaceLeftovers(game);
}
BENCHMARK(BM_Race_StartSongFiveRivals)->Unit(benchmark::kMillisecond)->Iterations(20);

// "60hz updates" after a 2 s stall: 120 ticks at once for one player and five
// rivals, 10 s into a demo song.
static void BM_Race_CatchUp120Steps(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    StartBenchRace race(game);
    game.StartSong();
    const int64_t from = 10 * 44100;
    const int64_t to = from + 120 * 735;
    int64_t runs = 0;
    for (auto _ : state) {
        game.m_SimulatedSample = from;
        game.m_SongTime = to;
        RunSixtyHzUpdates(game, to);
        if (++runs % 50 == 0) {
            state.PauseTiming();
            DropQueuedEffects();
            for (Car* car : g_Cars) {
                LateralRecord r;
                while (car->m_LateralQueue.try_dequeue(r)) {
                }
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 120);
    ClearRaceLeftovers(game);
}
BENCHMARK(BM_Race_CatchUp120Steps)->Unit(benchmark::kMillisecond);

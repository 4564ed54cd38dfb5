#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchGame.h"
#include "contentgen/DemoSongs.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// Mirevane at difficulty 2 loaded and current on the calling thread, from a temp
// folder of generated demo content that is the working directory while it lives.
class StartBenchSong {
public:
    explicit StartBenchSong(Game& game) {
        namespace fs = std::filesystem;
        m_Path = fs::temp_directory_path() / ("korvane-bench-start-" + std::to_string(::getpid()));
        fs::create_directories(m_Path);
        m_OldDir = fs::current_path();
        contentgen::GenerateDemoContent(m_Path.string());
        fs::current_path(m_Path);
        m_Entry.m_Key = "Mirevane";
        for (Car& rig : game.m_PlayerRigs) rig.m_RigLevel = 2;
        m_Song = std::make_unique<Song>("Mirevane", &m_Entry);
        t_CurrentSong = m_Song.get();
        m_Song->GenerateCommands(false, false);
        game.m_Track->GenerateTrackVertices(m_Song.get());
        game.m_NumPlayers = 1;
        game.m_RaceMode = 2;
        game.m_ArcadeRivalCount = 5;
    }
    ~StartBenchSong() {
        namespace fs = std::filesystem;
        t_CurrentSong = nullptr;
        m_Song.reset();
        fs::current_path(m_OldDir);
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }

private:
    std::filesystem::path m_Path;
    std::filesystem::path m_OldDir;
    SongData m_Entry;
    std::unique_ptr<Song> m_Song;
};

void ClearRaceLeftovers(Game& game) {
    ClearParticles();
    for (Car* car : game.m_ComputerCars) car->Destroy();
    game.m_ComputerCars.clear();
    Entity::UpdateAll();
}

}  // namespace

// The race start of a demo song with five arcade rivals: note models, lane
// objects, the start position, the rig resets and the rivals. No render or audio
// thread runs, so its three waits (two render acknowledgements, one mixer echo)
// cost nothing here; each is a frame or a mixer block in the game.
static void BM_Race_StartSongFiveRivals(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    StartBenchSong song(game);
    for (auto _ : state) {
        game.StartSong();
        state.PauseTiming();
        // Last start's rivals go through the entity pass, as the next tick would.
        Entity::UpdateAll();
        ClearParticles();
        state.ResumeTiming();
    }
    ClearRaceLeftovers(game);
}
BENCHMARK(BM_Race_StartSongFiveRivals)->Unit(benchmark::kMillisecond);

// "60hz updates" after a 2 s stall: 120 ticks at once for one player and five
// rivals, 10 s into a demo song.
static void BM_Race_CatchUp120Steps(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    StartBenchSong song(game);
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
            ClearParticles();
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

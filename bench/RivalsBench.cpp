/*
 * Times racing against computer rigs at two sizes: a whole race tick with every rig taking part,
 * and a single rival's behaviour update among fixed neighbours and coins. Both benchmarks load a
 * song, create rivals as entities, list them in the game's computer cars and ready them with the
 * same helper before timing starts. No render or audio thread is started here, so the tick
 * benchmark empties the queues itself. Both destroy the rivals at the end.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEffectPlayer.h"
#include "contentgen/DemoSongs.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "core/ProtectedObjectAccess.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "race/rivals/AIBehavior.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "song/Track.h"
#include "BenchGame.h"
#include "BenchRace.h"

namespace {

// What the render and audio threads would take away meanwhile.
void DrainRaceQueues(const std::vector<Car*>& rigs) {
    DropQueuedEffects();
    for (Car* car : rigs) {
        LateralRecord r;
        // The dequeue in the condition does the work; the record is thrown away.
        while (car->m_LateralQueue.try_dequeue(r)) {
        }
    }
}

// Gives players and rivals the same full health and available boost; only rivals get their notes
// counted and a fixed difficulty of 0.7.
void RigsReadyToRace(std::vector<Car*>& rigs, const Song& song) {
    for (Car* car : rigs) {
        car->SetUpStats();
        car->ResetJudgement();
        car->m_Health = car->GetMaxHealth();
        car->m_BoostAvailable = true;
        // Ten seconds before sample 0, at 44100 samples a second.
        car->m_BoostStart = -441000;
        if (!car->IsPlayer()) {
            car->CountNotesOf(song, 0);
            car->m_AIDifficulty = 0.7f;
        }
    }
}

}  // namespace

// One 60 Hz tick in the per-frame update's order (players, rivals' strategies,
// behaviours and movement, collisions, entities, listeners) for two players and
// ten racing rivals on Velkaron; the song is raced again from the start when
// it ends.
static void BM_Race_TickTwoPlayersTenRivals(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    RaceBenchSong song("Velkaron");
    game.m_NumPlayers = 2;
    game.m_RaceMode = 2;
    std::vector<Car*> rigs;
    for (Car& player : game.m_PlayerRigs) {
        player.m_Active = true;
        rigs.push_back(&player);
    }
    for (int i = 0; i < 10; ++i) {
        Car* rival = Entity::Create<Car>();
        game.m_ComputerCars.push_back(rival);
        rigs.push_back(rival);
    }
    auto restart = [&] {
        RigsReadyToRace(rigs, song.Get());
        for (Car* car : rigs) car->m_LastJudgedSample = -44100;
        // Rivals start a tenth of a second apart: index 0 at -22050, index 5 at 0, index 9 at
        // 17640. The cast to a signed type keeps the subtraction from wrapping for the first five.
        for (size_t i = 0; i < game.m_ComputerCars.size(); ++i)
            game.m_ComputerCars[i]->SyncClock(0, (static_cast<int64_t>(i) - 5) * 4410, 44100);
        game.m_TwoPlayerGap = 0;
    };
    restart();
    // At least 1, because the loop takes remainders by it.
    const int64_t ticks = std::max<int64_t>(game.m_SongEndSample / 735, 1);
    int64_t k = 0;
    for (auto _ : state) {
        RunRaceTick(game, (k % ticks) * 735);
        // The counter goes up first, so the restart follows the song's last tick and precedes the
        // return to sample 0.
        if (++k % ticks == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        // Every ten seconds of race time, untimed, so the queues do not keep growing.
        if (k % 600 == 0) {
            state.PauseTiming();
            DrainRaceQueues(rigs);
            state.ResumeTiming();
        }
    }
    state.counters["rigs"] = static_cast<double>(rigs.size());
    // Reads through the rig pointers, so it must come before the rivals are destroyed.
    DrainRaceQueues(rigs);
    DestroyComputerRigs(game);
}
BENCHMARK(BM_Race_TickTwoPlayersTenRivals);

// A racing rival's behaviour with twenty neighbours up to 0.45 s ahead and
// ten coins within half a beat: gaps, the nearest wide one, the coins.
static void BM_Race_RaceBehaviorUpdate(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    RaceBenchSong song("Velkaron");
    std::vector<Car*> rigs;
    Car* self = Entity::Create<Car>();
    self->SyncClock(0, 441000, 44100);
    game.m_ComputerCars.push_back(self);
    rigs.push_back(self);
    for (int i = 0; i < 20; ++i) {
        Car* other = Entity::Create<Car>();
        // From 100 to 19100 samples ahead of the rival under test.
        other->SyncClock(0, 441000 + i * 1000 + 100, 44100);
        other->m_Lateral = {0, 0.0f, static_cast<float>(i) * 0.7f - 7.0f};
        game.m_ComputerCars.push_back(other);
        rigs.push_back(other);
    }
    RigsReadyToRace(rigs, song.Get());
    const int64_t t = 441000;
    const float beat = static_cast<float>(song.Get().SamplesToPosition(2 * t));
    Track& track = *game.m_Track;
    {
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        // Leaves only the ten coins below on the track.
        lanes->m_Nodes.clear();
        for (int i = 0; i < 10; ++i) {
            LaneObject coin;
            coin.m_Type = 7;
            coin.m_X = static_cast<float>(i) - 4.5f;
            // Runs from 0.45 before the beat to 0.45 after it, while the coins' x goes from -4.5
            // to 4.5.
            lanes->SetValue(Position(beat - 0.45f + static_cast<float>(i) * 0.1f), coin, 0);
        }
    }
    // No tick runs here, so the tick sample and the active list are set by hand before the
    // updates.
    game.m_TickSample = t;
    Car::RebuildActiveList();
    for (auto _ : state) {
        self->m_Behavior->Update(t, t);
        benchmark::DoNotOptimize(self->m_TargetOverride);
    }
    DestroyComputerRigs(game);
}
BENCHMARK(BM_Race_RaceBehaviorUpdate);

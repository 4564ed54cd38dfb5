#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "contentgen/DemoSongs.h"
#include "core/ProtectedObjectAccess.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "core/Game.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "render/Particle.h"
#include "audio/SoundEffectPlayer.h"
#include "story/LoadoutItem.h"
#include "BenchGame.h"
#include "BenchRace.h"

namespace {

// A Game installed as the global one for the benchmark's lifetime.
}  // namespace

// A computer rig's time from its published clock, as the render thread reads it.
static void BM_Race_ToCarTime(benchmark::State& state) {
    BenchGame bench;
    Car rival;
    rival.SyncClock(0, 8820, 44100);
    int64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rival.ToCarTime(t));
        t += 735;
    }
}
BENCHMARK(BM_Race_ToCarTime);

// A rig already running at the asked rate and within 99 samples: nothing published.
static void BM_Race_SyncClockUnchanged(benchmark::State& state) {
    BenchGame bench;
    Car rival;
    rival.SyncClock(0, 0, 44100);
    int64_t t = 0;
    for (auto _ : state) {
        rival.SyncClock(t, t + 50, 44100);
        t += 735;
    }
    state.counters["slot"] = static_cast<double>(rival.m_CurrentClock.load() - rival.m_ClockRing);
}
BENCHMARK(BM_Race_SyncClockUnchanged);

// One collision pass over 24 entities (the two player rigs and 22 more), half of
// them touching a neighbour, with the allocations it makes.
static void BM_Race_CheckCollisions24(benchmark::State& state) {
    BenchGame bench;
    std::vector<std::unique_ptr<Car>> rigs;
    for (int i = 0; i < 22; ++i) {
        rigs.push_back(std::make_unique<Car>());
        rigs.back()->Register();
    }
    int i = 0;
    for (Entity* e : g_Entities) {
        Transform from, to;
        from.position = math::Vec3(static_cast<float>(i) * 1.5f, 0.0f, 0.0f);
        to.position = from.position + math::Vec3(0.0f, 0.0f, 3.0f);
        e->SetTransform(from, true);
        e->SetTransform(to, false);
        ++i;
    }
    state.counters["entities"] = static_cast<double>(g_Entities.size());
    t_Allocations = 0;
    t_CountAllocations = true;
    for (auto _ : state) Entity::CheckCollisions();
    t_CountAllocations = false;
    state.counters["allocs_per_pass"] =
        benchmark::Counter(static_cast<double>(t_Allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Race_CheckCollisions24);

// A player rig's stats with four owned items of three effects each.
static void BM_Race_SetUpStatsFourItems(benchmark::State& state) {
    BenchGame bench;
    auto campaign = std::make_unique<Campaign>();
    bench.game->m_CurrentCampaign = campaign.get();
    Car& player = bench.game->m_PlayerRigs[0];
    std::vector<std::unique_ptr<LoadoutItem>> items;
    for (int slot = 0; slot < 4; ++slot) {
        auto item = std::make_unique<LoadoutItem>();
        item->m_Levels = {{{slot, 1.0f}, {slot + 4, 0.5f}, {22, 2.0f}}, {{slot, 2.0f}}};
        item->m_Purchased = true;
        player.m_EquippedItems[slot] = item.get();
        items.push_back(std::move(item));
    }
    const int32_t points[4] = {2, 3, 4, 1};
    std::copy(points, points + 4, player.m_StatPoints);
    for (auto _ : state) {
        player.SetUpStats();
        benchmark::DoNotOptimize(player.m_MaxHealth);
    }
    bench.game->m_CurrentCampaign = nullptr;
}
BENCHMARK(BM_Race_SetUpStatsFourItems);

// The note test judgement, the mixer and the renderer make for every note: a
// rig inside none of its lock-outs, asked at successive note times.
static void BM_Race_CanPlayNotes(benchmark::State& state) {
    BenchGame bench;
    Car& player = bench.game->m_PlayerRigs[0];
    player.m_HyperStart = 0;
    player.m_HyperLockout = 44100;
    player.m_BoostEnd = 100000;
    int64_t t = 441000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(player.CanPlayNotes(t, static_cast<int>(t & 3)));
        t += 5512;
    }
}
BENCHMARK(BM_Race_CanPlayNotes);

// Both collision passes of one tick for 12 rigs (two players, ten rivals) in
// two bunches, so every rig touches its neighbours.
static void BM_Race_CollideRigs12(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    const int64_t t = 441000;
    game.m_TickSample = t;
    game.m_NumPlayers = 2;
    std::vector<Car*> rigs = {&game.m_PlayerRigs[0], &game.m_PlayerRigs[1]};
    std::vector<std::unique_ptr<Car>> rivals;
    for (int i = 0; i < 10; ++i) {
        rivals.push_back(std::make_unique<Car>());
        rivals.back()->SyncClock(t, t + (i % 5) * 200, 44100);
        rigs.push_back(rivals.back().get());
    }
    for (size_t i = 0; i < rigs.size(); ++i) {
        Car& car = *rigs[i];
        car.m_Active = true;
        car.m_Lateral.base = static_cast<float>(i % 6) * 1.5f - 4.0f;
        const int64_t own = car.ToCarTime(t);
        car.m_BoundsAhead = own + 367;
        car.m_BoundsBehind = own - 367;
    }
    int64_t met = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) met += rigs[i]->CollideRigs(t);
        for (Car* car : rigs) met += car->CollideRigs(t);
    }
    state.counters["met_per_tick"] = benchmark::Counter(static_cast<double>(met), benchmark::Counter::kAvgIterations);
    DropQueuedEffects();
}
BENCHMARK(BM_Race_CollideRigs12);

// A tap into hyper drift: the press, the release 0.18 s later, with their
// sounds queued and particles added.
static void BM_Race_HyperTap(benchmark::State& state) {
    BenchGame bench;
    Car& player = bench.game->m_PlayerRigs[0];
    player.SetUpStats();
    player.m_BoostAvailable = true;
    bench.game->m_SongEndSample = 1LL << 40;
    int64_t t = 441000;
    int64_t batch = 0;
    for (auto _ : state) {
        player.m_BoostPower = 20.0f;
        player.OnBoostButton(t);
        player.OnBoostRelease(t + 8085, false);
        benchmark::DoNotOptimize(player.m_HyperLockout);
        player.m_HyperDrift = false;
        t += 88200;
        // A race frame expires particles; a long list would slow the dialog sweep.
        if (++batch == 50) {
            state.PauseTiming();
            DropQueuedEffects();
            batch = 0;
            state.ResumeTiming();
        }
    }
    state.counters["hypers"] = static_cast<double>(player.m_HyperCount);
    DropQueuedEffects();
}
BENCHMARK(BM_Race_HyperTap);

// The movement step for 12 rigs (a player and 11 rivals half a second apart) on
// Velkaron, one tick an iteration; the time per rig is the figure to read.
static void BM_Race_Move12(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    RaceBenchSong song("Velkaron");
    std::vector<Car*> rigs;
    Car& player = game.m_PlayerRigs[0];
    player.m_Active = true;
    player.SyncClock(0, 0, 44100);
    rigs.push_back(&player);
    for (int i = 0; i < 11; ++i) {
        Car* rival = Entity::Create<Car>();
        rival->SyncClock(0, (i - 5) * 22050, 44100);
        game.m_ComputerCars.push_back(rival);
        rigs.push_back(rival);
    }
    for (Car* car : rigs) {
        car->SetUpStats();
        car->m_Health = car->GetMaxHealth();
    }
    const int64_t ticks = std::max<int64_t>(game.m_SongEndSample / 735, 1);
    int64_t k = 0;
    for (auto _ : state) {
        const int64_t t = (k % ticks) * 735;
        game.m_TickSample = t;
        for (Car* car : rigs) {
            const int64_t ct = car->ToCarTime(t);
            car->Move(static_cast<float>(ct) / 44100.0f, static_cast<float>(song.Get().SamplesToPosition(ct)), t);
        }
        if (++k % 600 == 0) {
            ClearParticles();
            for (Car* car : rigs) {
                LateralRecord r;
                while (car->m_LateralQueue.try_dequeue(r)) {
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rigs.size()));
    ClearParticles();
    DestroyComputerRigs(game);
}
BENCHMARK(BM_Race_Move12);

// The lane-object pass of one frame over a sanity pickup for each of 2000 note
// commands, with null models: placement and sound steering only.
static void BM_Race_DrawTrackObjects2000(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    RaceBenchSong song("Velkaron");
    Track& track = *game.m_Track;
    {
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        lanes->m_Nodes.clear();
        for (int i = 0; i < 2000; ++i) {
            LaneObject pickup;
            pickup.m_Type = 2;
            pickup.m_Width = 4.0f;
            pickup.m_X = static_cast<float>(i % 4) * 2.666f - 4.0f;
            lanes->SetValue(Position(static_cast<float>(i) * 3.0f / 64.0f), pickup, 0);
        }
    }
    MissionNode mission;
    mission.m_SanityMeter = true;
    t_CurrentMission = &mission;
    Car& player = game.m_PlayerRigs[0];
    int64_t t = 0;
    for (auto _ : state) {
        track.DrawTrackObjects(player, false, t);
        t = (t + 735) % std::max<int64_t>(game.m_SongEndSample, 735);
    }
    t_CurrentMission = nullptr;
}
BENCHMARK(BM_Race_DrawTrackObjects2000);

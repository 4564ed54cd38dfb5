#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "campaign/Campaign.h"
#include "core/Game.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "story/LoadoutItem.h"

namespace {

// A Game installed as the global one for the benchmark's lifetime.
struct RaceBenchGame {
    RaceBenchGame() : game(std::make_unique<Game>()) { g_Game = game.get(); }
    ~RaceBenchGame() {
        game.reset();
        g_Game = nullptr;
    }
    std::unique_ptr<Game> game;
};

}  // namespace

// A computer rig's time from its published clock, as the render thread reads it.
static void BM_Race_ToCarTime(benchmark::State& state) {
    RaceBenchGame bench;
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
    RaceBenchGame bench;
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
    RaceBenchGame bench;
    std::vector<std::unique_ptr<Car>> rigs;
    for (int i = 0; i < 22; ++i) rigs.push_back(std::make_unique<Car>());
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
    RaceBenchGame bench;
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

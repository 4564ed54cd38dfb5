// The mission checks that run often: the availability sweep of the mission
// screens and a tier's judgement in the race.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGame.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionRequirement.h"
#include "core/Game.h"
#include "race/Car.h"

namespace {

// An objective that answers a fixed state, so the sweep measures the mission's
// own walk over its list.
class FixedAnswerRequirement final : public MissionRequirement {
public:
    explicit FixedAnswerRequirement(int answer) : m_Answer(answer) {}
    int Evaluate(Car& rig) override {
        (void)rig;
        return m_Answer;
    }
    std::unique_ptr<MissionRequirement> Clone() const override {
        return std::make_unique<FixedAnswerRequirement>(*this);
    }

private:
    int m_Answer;
};

}  // namespace

// The mission screen asks every mission of a large grid whether it is open at the
// current tier: 150 missions, each after up to three earlier ones, about two in
// three of them holding a medal somewhere.
static void BM_Campaign_IsAvailableSweep150(benchmark::State& state) {
    std::vector<std::unique_ptr<MissionNode>> missions;
    for (int i = 0; i < 150; ++i) {
        auto mission = std::make_unique<MissionNode>();
        for (int back : {1, 2, 5})
            if (i - back >= 0 && (i + back) % 4 != 0) mission->m_Prerequisites.push_back(missions[i - back].get());
        if (i % 3 != 0) mission->m_States[1 + i % 3] = i % 2 == 0 ? 2 : 0;
        missions.push_back(std::move(mission));
    }
    missions[0]->m_AvailableByDefault = true;
    int open = 0;
    for (auto _ : state) {
        open = 0;
        for (const auto& mission : missions) open += mission->IsAvailable(1);
        benchmark::DoNotOptimize(open);
    }
    state.counters["available"] = open;
}
BENCHMARK(BM_Campaign_IsAvailableSweep150);

// The main loop's judgement of the current tier every iteration: ten objectives,
// all met, with medals that keep lowering the result.
static void BM_Campaign_Evaluate10Requirements(benchmark::State& state) {
    BenchGame bench;
    MissionNode mission;
    for (int i = 0; i < 10; ++i)
        mission.m_Requirements[1].push_back(std::make_shared<FixedAnswerRequirement>(2 - i % 3));
    Car& rig = bench.game->m_PlayerCars[0];
    int result = -3;
    t_Allocations = 0;
    t_CountAllocations = true;
    for (auto _ : state) {
        result = mission.Evaluate(rig);
        benchmark::DoNotOptimize(result);
    }
    t_CountAllocations = false;
    state.counters["result"] = result;
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(t_Allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Campaign_Evaluate10Requirements);

// The roguelike grid generation, which holds the mission-list lock the render
// thread draws the mission screen under, and the start-up's read of the run
// state with the regeneration from its stored seed.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "BenchGame.h"
#include "campaign/MissionNode.h"
#include "campaign/VelmoraDiveCampaign.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "story/LoadoutItem.h"
#include "support/MissionMaps.h"

namespace {

// A six-mission pool (two bosses), 200 songs of which 150 rate inside the
// window, and 40 locked items.
struct RoguelikeBenchSetup {
    RoguelikeBenchSetup() {
        testsupport::ClearMissionMaps();
        g_SongList.clear();
        for (int i = 0; i < 200; ++i) {
            auto song = std::make_unique<SongData>();
            song->m_Key = song->m_Name = "Song" + std::to_string(i);
            for (float& rating : song->m_Rating) rating = i < 150 ? 26.0f + 0.35f * static_cast<float>(i) : 85.0f;
            g_SongList.push_back(std::move(song));
        }
        dive.m_Name = "VelmoraDive";
        dive.InitCredits();
        for (int i = 0; i < 6; ++i) {
            auto mission = std::make_shared<MissionNode>();
            mission->m_Name = "Pool" + std::to_string(i);
            mission->m_Boss = i >= 4;
            mission->AddRequirements(1, nlohmann::json::array({{{"type", "survive"}}}), mission->m_Requirements[1],
                                     false);
            mission->AddRequirements(2, nlohmann::json::array({{{"type", "accuracy"}, {"accuracy", 80}}}),
                                     mission->m_Requirements[2], false);
            g_MissionPools["VelmoraDive"].push_back(mission);
        }
        for (int i = 0; i < 40; ++i) {
            auto item = std::make_unique<LoadoutItem>();
            item->m_Name = "Item" + std::to_string(i);
            item->m_Locked = true;
            dive.m_Items.push_back(std::move(item));
        }
    }
    ~RoguelikeBenchSetup() {
        testsupport::ClearMissionMaps();
        g_SongList.clear();
    }
    BenchGame bench;
    VelmoraDiveCampaign dive;
};

}  // namespace

// One generation from a six-mission pool and 150 song candidates, every step
// under the mission-list lock. Limit: 10 ms.
static void BM_Campaign_GenerateGrid(benchmark::State& state) {
    RoguelikeBenchSetup setup;
    int32_t seed = 1;
    for (auto _ : state) setup.dive.GenerateGrid(seed++);
    state.counters["missions"] = static_cast<double>(g_CampaignMissions["VelmoraDive"].size());
}
BENCHMARK(BM_Campaign_GenerateGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The start-up's part: reading the campaign's run state from its progress
// object, then regenerating the grid from the stored seed. Limit: 20 ms.
static void BM_Campaign_RoguelikeLoadAndRegenerate(benchmark::State& state) {
    RoguelikeBenchSetup setup;
    setup.dive.m_GenerationSeed = 98765;
    setup.dive.m_UpgradeLoadout[0] = Upgrade_MoreDifficulty;
    setup.dive.m_UpgradeLoadout[4] = Upgrade_MoreRewards;
    setup.dive.m_BossKills = {2, 1};
    nlohmann::json object = nlohmann::json::object();
    setup.dive.WriteProgress(object);
    const std::string text = object.dump();
    for (auto _ : state) {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        setup.dive.ReadProgress(parsed);
        g_CampaignMissions["VelmoraDive"].clear();
        setup.dive.OnMissionsLoaded();
    }
    state.counters["missions"] = static_cast<double>(g_CampaignMissions["VelmoraDive"].size());
}
BENCHMARK(BM_Campaign_RoguelikeLoadAndRegenerate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

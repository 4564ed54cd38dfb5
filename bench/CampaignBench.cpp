// The campaign steps of the start-up loading over expansion packs of a size a
// full campaign reaches.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchGame.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignStartup.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "contentgen/AudioWriters.h"
#include "story/ItemCatalogue.h"
#include "support/MissionMaps.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kPacks = 3;
constexpr int kMissionsPerPack = 100;
constexpr int kItemsPerPack = 50;

// A fresh folder of its own as the working folder, so no progress file of
// another run is read.
struct CampaignBenchFolder {
    CampaignBenchFolder() {
        previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "korvane-campaign-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        fs::current_path(path);
    }
    ~CampaignBenchFolder() {
        fs::current_path(previous);
        std::error_code error;
        fs::remove_all(path, error);
    }
    fs::path previous, path;
};

// A chain of race missions with objectives on three tiers, a bonus objective
// and an item unlock each.
std::string BenchMissionsFile(int pack) {
    json missions = json::array();
    for (int i = 0; i < kMissionsPerPack; ++i) {
        const json time = json::object({{"type", "time"}, {"bronze", 90}, {"silver", 80}, {"gold", 70}});
        const json place = json::object({{"type", "place"}, {"bronze", 3}, {"silver", 2}, {"gold", 1}});
        json mission = json::object({{"name", "M" + std::to_string(i)},
                                     {"title", "Mission " + std::to_string(i)},
                                     {"type", "race"},
                                     {"numrivals", 5},
                                     {"bounty", 100},
                                     {"difficulties", json::array({"easy", "hard"})},
                                     {"coordinates", json::array({i % 10, i / 10})},
                                     {"standardrequirements", json::array({place})},
                                     {"challengerequirements", json::array({place, time})},
                                     {"ultrarequirements", json::array({place, time})},
                                     {"optionalrequirements", json::array({json::object(
                                                                  {{"type", "survive"}, {"bounty", 20}})})},
                                     {"unlocks", json::array({"item:I" + std::to_string(i % kItemsPerPack)})}});
        if (i > 0) mission["prerequisites"] = json::array({json::object({{"mission", "M" + std::to_string(i - 1)}})});
        missions.push_back(std::move(mission));
    }
    return json::object({{"campaign", "Bench" + std::to_string(pack)}, {"missions", missions}}).dump(1);
}

// Items of three levels over the four slots, and two variations.
std::string BenchItemsFile() {
    static const char* const kSlots[4] = {"passive", "active", "defense", "speed"};
    json items = json::array();
    for (int i = 0; i < kItemsPerPack; ++i) {
        json levels = json::array();
        for (int level = 1; level <= 3; ++level)
            levels.push_back(json::array({json::object({{"name", "MoreHealth"}, {"value", 5 * level}})}));
        items.push_back(json::object({{"name", "I" + std::to_string(i)},
                                      {"title", "Item " + std::to_string(i)},
                                      {"price", json::array({40, 60, 80, 100})},
                                      {"slot", kSlots[i % 4]},
                                      {"augments", levels},
                                      {"RankedRivalsCanUse", i % 2 == 0},
                                      {"rivalDifficultyLowerBound", 0.25}}));
    }
    const json hardened = json::object({{"name", "Armor"},
                                        {"value", 0.1},
                                        {"prefix", "Hardened"},
                                        {"slot", json::array({"speed", "passive"})},
                                        {"price", 20}});
    const json second = json::object({{"name", "LeechedHealth"}, {"value", 1}, {"postfix", "II"}, {"price", 35}});
    const json variations = json::array({hardened, second});
    return json::object({{"items", items}, {"variations", variations}}).dump(1);
}

}  // namespace

// DigUpCampaigns, LoadItems and LoadMissions over three expansion folders, each
// naming a campaign of its own with 100 missions and 50 items with two
// variations (125 items per campaign once varied). Limit: 100 ms.
static void BM_Campaign_StartupSteps300Missions(benchmark::State& state) {
    CampaignBenchFolder folder;
    for (int pack = 0; pack < kPacks; ++pack) {
        const fs::path songs = folder.path / "DLC" / ("BenchPack" + std::to_string(pack)) / "Songs";
        contentgen::WriteText((songs / "missions.json").string(), BenchMissionsFile(pack));
        contentgen::WriteText((songs / "items.json").string(), BenchItemsFile());
    }
    size_t items = 0, missions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::ClearMissionMaps();
        auto bench = std::make_unique<BenchGame>();
        Game& game = *bench->game;
        game.m_AssetFolder = folder.path.string() + "/";
        for (int pack = 0; pack < kPacks; ++pack) {
            const std::string name = "BenchPack" + std::to_string(pack);
            game.m_DlcFolderByName[name] = name;
            game.m_ContentRoots.push_back(name);
        }
        state.ResumeTiming();
        DigUpCampaigns();
        LoadItems();
        LoadMissions();
        state.PauseTiming();
        items = 0;
        missions = 0;
        for (const auto& campaign : game.m_Campaigns) {
            items += campaign->m_Items.size();
            missions += g_CampaignMissions[campaign->m_Name].size();
        }
        bench.reset();
        testsupport::ClearMissionMaps();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["missions"] = static_cast<double>(missions);
}
BENCHMARK(BM_Campaign_StartupSteps300Missions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

namespace {

// The three campaigns of the start-up bench loaded once, with results, bounties,
// feedback and purchases as a player far into them has, saved once (the first
// save's rotation is behind it).
struct ProgressBenchSetup {
    ProgressBenchSetup() {
        for (int pack = 0; pack < kPacks; ++pack) {
            const fs::path songs = folder.path / "DLC" / ("BenchPack" + std::to_string(pack)) / "Songs";
            contentgen::WriteText((songs / "missions.json").string(), BenchMissionsFile(pack));
            contentgen::WriteText((songs / "items.json").string(), BenchItemsFile());
        }
        testsupport::ClearMissionMaps();
        Game& game = *bench.game;
        game.m_AssetFolder = folder.path.string() + "/";
        for (int pack = 0; pack < kPacks; ++pack) {
            const std::string name = "BenchPack" + std::to_string(pack);
            game.m_DlcFolderByName[name] = name;
            game.m_ContentRoots.push_back(name);
        }
        DigUpCampaigns();
        LoadItems();
        LoadMissions();
        for (const auto& campaign : game.m_Campaigns) {
            int i = 0;
            for (const auto& mission : g_CampaignMissions[campaign->m_Name]) {
                for (int t = 1; t <= 3; ++t) {
                    mission->m_States[t] = (i + t) % 4 - 1;
                    mission->m_Attempts[t] = i + t;
                    mission->m_Successes[t] = i;
                }
                mission->m_Feedback[1]["tooSlow"] = i;
                for (const auto& objective : mission->m_OptionalRequirements) objective->m_Completed = i % 2 == 0;
                ++i;
            }
            for (size_t k = 0; k < campaign->m_Items.size(); k += 3) {
                campaign->m_Items[k]->m_Locked = false;
                campaign->m_Items[k]->m_Purchased = true;
            }
        }
        SaveProgress(false);
    }
    ~ProgressBenchSetup() { testsupport::ClearMissionMaps(); }
    CampaignBenchFolder folder;
    BenchGame bench;
};

}  // namespace

// SaveProgress without a backup for three campaigns of 100 missions, merged
// into a file of that size. Limit: 20 ms (it follows every result and purchase).
static void BM_Campaign_SaveProgress300Missions(benchmark::State& state) {
    ProgressBenchSetup setup;
    for (auto _ : state) SaveProgress(false);
    state.counters["bytes"] = static_cast<double>(fs::file_size(setup.folder.path / "saves" / "progress.json"));
}
BENCHMARK(BM_Campaign_SaveProgress300Missions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The progress part of LoadMissions over that file: parsing it and applying it
// to the campaigns, missions, items and game. Limit: 15 ms.
static void BM_Campaign_ReadProgress300Missions(benchmark::State& state) {
    ProgressBenchSetup setup;
    for (auto _ : state) ReadProgressDocument(LoadProgressDocument());
    state.counters["bytes"] = static_cast<double>(fs::file_size(setup.folder.path / "saves" / "progress.json"));
}
BENCHMARK(BM_Campaign_ReadProgress300Missions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

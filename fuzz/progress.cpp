// The campaign progress file (saves\progress.json below the game folder, here
// the working folder) as the start-up reads it into the campaigns, their
// missions and items and the game, and as the next save merges it.
#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "campaign/VelmoraDiveCampaign.h"
#include "core/Game.h"
#include "story/LoadoutItem.h"

namespace {

// Gives a fixed result without looking at the car, so that missions can carry optional objectives
// although no race is run.
class FuzzObjective : public MissionRequirement {
public:
    int Evaluate(Car&) override { return 2; }
    std::unique_ptr<MissionRequirement> Clone() const override { return std::make_unique<FuzzObjective>(*this); }
};

// Sends the campaign "Other" down the branch for stat points bought per stat, which depends on
// this virtual answer.
class PerStatCampaign : public Campaign {
public:
    bool BuysStatPointsPerStat() const override { return true; }
};

// The list holds the owning pointer and the by-name map a raw one, so a map entry is valid only
// while the mission lives. Adding a name twice would leave two list entries but only the later one
// in the map.
void AddMission(const std::string& campaign, const std::string& name, bool ranked) {
    auto mission = std::make_shared<MissionNode>();
    mission->m_Name = name;
    mission->m_RankedRivals = ranked;
    mission->m_OptionalRequirements = {std::make_shared<FuzzObjective>(), std::make_shared<FuzzObjective>()};
    g_CampaignMissions[campaign].push_back(mission);
    g_CampaignMissionsByName[campaign][name] = mission.get();
}

// The levels are default-made; only their number matters, because the final check asks whether an
// item's current level exists.
void AddItem(Campaign& campaign, const std::string& name, int levels, bool needsPurchase) {
    auto item = std::make_unique<LoadoutItem>();
    item->m_Name = name;
    item->m_Levels.resize(static_cast<size_t>(levels));
    item->m_NeedsPurchase = needsPurchase;
    campaign.m_Items.push_back(std::move(item));
}

// Runs once per process, as the caller's size check sees three campaigns from then on. It needs
// the game's first campaign to exist already. The roguelike campaign has to be added last, since
// ReadRunState takes it from the back. "Shield" is in two campaigns with two and three levels, so
// a stored level may fit one and exceed the other.
void SetUp(Game& game) {
    game.m_Campaigns.front()->m_Name = "Default";
    game.m_Campaigns.push_back(std::make_unique<PerStatCampaign>());
    game.m_Campaigns.back()->m_Name = "Other";
    AddMission("Default", "Mission1", false);
    AddMission("Default", "Mission4-4", true);
    AddMission("Other", "O1", false);
    AddItem(*game.m_Campaigns.front(), "Shield", 2, true);
    AddItem(*game.m_Campaigns.front(), "Magnet", 1, false);
    AddItem(*game.m_Campaigns.back(), "Shield", 3, true);
    // The roguelike campaign's run state, and the grid regenerated from its seed.
    game.m_Campaigns.push_back(std::make_unique<VelmoraDiveCampaign>());
    game.m_Campaigns.back()->m_Name = "VelmoraDive";
    game.m_Campaigns.back()->InitCredits();
    // An ordinary mission and a boss, so the pool the grid is drawn from has both kinds.
    for (const char* name : {"Racer", "Boss"}) {
        auto mission = std::make_shared<MissionNode>();
        mission->m_Name = name;
        mission->m_Boss = std::string(name) == "Boss";
        g_MissionPools["VelmoraDive"].push_back(mission);
    }
}

// What the start-up does with the roguelike campaign's object: its run state,
// then the grid of the stored seed.
void ReadRunState(Game& game, const nlohmann::json& root) {
    auto* dive = dynamic_cast<VelmoraDiveCampaign*>(game.m_Campaigns.back().get());
    if (!dive) return;
    // Without a usable block the reading is skipped, and the grid is built from the state the
    // campaign object already holds.
    if (root.is_object()) {
        const auto it = root.find("campaign-VelmoraDive");
        if (it != root.end() && it->is_object()) dive->ReadProgress(*it);
    }
    // Emptied first, so the check below sees the grid of this call and not one left by an earlier
    // input.
    g_CampaignMissions["VelmoraDive"].clear();
    dive->OnMissionsLoaded();
    const auto& grid = g_CampaignMissions["VelmoraDive"];
    // A trap ends the process, which the fuzzer records as a crash together with the input. A grid
    // must have at least one node and begin with the entrance.
    if (grid.empty() || !grid.front()->m_IsEntrance) __builtin_trap();
    for (int32_t slot : dive->m_UpgradeLoadout)
        if (slot < 0 || slot >= Upgrade_Count) __builtin_trap();
    for (int32_t owned : dive->m_UpgradesOwned)
        if (owned < 0 || owned > VelmoraDiveCampaign::kMaxUpgradesOwned) __builtin_trap();
    for (int32_t count : dive->m_MaterialsOwned)
        if (count < 0) __builtin_trap();
    if (dive->m_Buff < 0 || dive->m_Buff >= Buff_Count) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = *Game::Get();
    if (game.m_Campaigns.size() < 3) SetUp(game);
    if (!fuzz::Write("saves/progress.json", data, size)) return 0;
    const nlohmann::json root = LoadProgressDocument();
    ReadRunState(game, root);
    // The same parsed document serves both readers. The roguelike grid is rebuilt first, so its
    // mission list is filled when selected indices are compared with it below.
    ReadProgressDocument(root);
    if (game.m_HighestUnlockedRivalDifficulty > 7 || game.m_HighestUnlockedDifficulty < 0 ||
        game.m_HighestUnlockedDifficulty > 4)
        __builtin_trap();
    for (int player = 0; player < 2; ++player)
        if (game.m_SelectedRig[player] < 0 || game.m_SelectedRig[player] > 6) __builtin_trap();
    for (const auto& campaign : game.m_Campaigns) {
        if (campaign->m_MissionDifficulty < 0 || campaign->m_MissionDifficulty > 3) __builtin_trap();
        if (campaign->m_StatPointsBought < 0 || campaign->m_StatPointsBought > 10 || campaign->m_Credits < 0) __builtin_trap();
        if (campaign->m_RigClassUnlocked < 1 || campaign->m_RigClassUnlocked > 4) __builtin_trap();
        for (int32_t points : campaign->m_StatAllocations)
            if (points < 0 || points > 5) __builtin_trap();
        // The limit is each campaign's own list: "Default" has two missions, so only 0 and 1 pass,
        // and an empty list allows no index at all.
        for (int32_t index : GetSelectedMissionIndices(campaign->m_Name))
            if (index < 0 || index >= static_cast<int32_t>(GetCampaignMissions(campaign->m_Name).size())) __builtin_trap();
        // A bought item must have data for its current level; items not bought are exempt.
        for (const auto& item : campaign->m_Items)
            if (item->m_Purchased && !item->Level(item->m_Level)) __builtin_trap();
    }
    // The next save merges whatever the file held.
    SaveProgress(false);
    return 0;
}

/*
 * Builds small campaigns in memory, so tests can set up missions, items and objectives without
 * content files. The Add helpers create an object, register it where the game looks for it and
 * return a reference for further changes. Set-up and tear-down both empty the global maps and
 * selections, since these outlive a single test.
 */
#pragma once
// A game with the "Default" campaign current, its missions in the global maps
// and a working folder of its own for the progress file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "core/CoreTestSupport.h"
#include "story/LoadoutItem.h"
#include "support/MissionMaps.h"
#include "support/TestSupport.h"

namespace campaigntest {

// An objective that answers a fixed state.
class BonusObjective : public MissionRequirement {
public:
    // The tier, bounty and optional flag are fields of the base class; only the answer is its own.
    explicit BonusObjective(int state, int tier, int bounty) : answer(state) {
        m_Tier = tier;
        m_Bounty = bounty;
        m_Optional = true;
    }
    int Evaluate(Car&) override { return answer; }
    std::unique_ptr<MissionRequirement> Clone() const override { return std::make_unique<BonusObjective>(*this); }
    int answer;
};

class CampaignFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
        ForgetProgressSavedThisRun();
    }
    void TearDown() override {
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
    }
    Campaign& Default() { return *m_Game->m_Campaigns.front(); }
    Campaign& AddCampaign(std::unique_ptr<Campaign> campaign, const std::string& name) {
        campaign->m_Name = name;
        // The bare subscripts create empty entries, so the campaign has its maps before its first
        // mission.
        g_CampaignMissions[name];
        g_CampaignMissionsByName[name];
        m_Game->m_Campaigns.push_back(std::move(campaign));
        return *m_Game->m_Campaigns.back();
    }
    MissionNode& AddMission(const std::string& name, const std::string& campaign = "Default") {
        auto mission = std::make_shared<MissionNode>();
        mission->m_Name = name;
        g_CampaignMissions[campaign].push_back(mission);
        // A raw pointer: the list above owns the mission, so it must stay there as long as the
        // name is used.
        g_CampaignMissionsByName[campaign][name] = mission.get();
        return *mission;
    }
    LoadoutItem& AddItem(Campaign& campaign, const std::string& name, int levels, bool needsPurchase = true) {
        auto item = std::make_unique<LoadoutItem>();
        item->m_Name = name;
        item->m_NeedsPurchase = needsPurchase;
        // The levels exist but hold no augments.
        item->m_Levels.resize(static_cast<size_t>(levels));
        campaign.m_Items.push_back(std::move(item));
        return *campaign.m_Items.back();
    }
    std::string Saved() const { return testsupport::ReadFile(m_Folder.Path() / "saves" / "progress.json"); }

    // Declared before the game, so the folder is in place when the game is made and outlasts it.
    testsupport::ScopedWorkingFolder m_Folder;
    ScopedGame m_Game;
};

}  // namespace campaigntest

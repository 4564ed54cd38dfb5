/*
 * Checks the rules by which missions are judged and opened, and what a campaign keeps when the
 * player switches to another. Requirements with fixed answers and missions with preset states
 * replace a real race, so each table row isolates one rule. States are kept per tier, 1 to 3: 0 to
 * 2 are medals, -1 is pending and -2 is failed. The tests that need rigs or a current campaign
 * make a game of their own with ScopedGame, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/CoreTestSupport.h"
#include "race/Car.h"
#include "story/LoadoutItem.h"

namespace {

// An objective that answers a fixed state.
class FixedRequirement : public MissionRequirement {
public:
    explicit FixedRequirement(int state) : answer(state) {}
    int Evaluate(Car&) override { return answer; }
    // Copies the answer into a new object, so a cloned list gives the same results but shares
    // nothing with its source.
    std::unique_ptr<MissionRequirement> Clone() const override { return std::make_unique<FixedRequirement>(*this); }
    int answer;
};

// Fills tiers 1 to 3 in order; entry 0 belongs to no tier and keeps its default.
std::shared_ptr<MissionNode> MissionWithStates(int standard, int challenge, int ultra) {
    auto mission = std::make_shared<MissionNode>();
    mission->m_States[1] = standard;
    mission->m_States[2] = challenge;
    mission->m_States[3] = ultra;
    return mission;
}

}  // namespace

// Only real medals compete for the lowest place. In {3, 1, 7} the 3 and the 7 drop out and 1
// remains; in {3} nothing remains, which counts like an empty list and gives gold. A -2 wins over
// a -1 even when it comes later.
TEST(CampaignRecords, TierEvaluationTakesTheLowestMedalUnlessPendingOrFailed) {
    ScopedGame game;
    Car& rig = game->m_PlayerCars[0];
    struct Case {
        std::vector<int> states;
        int expected;
    };
    const Case cases[] = {
        {{}, 2},            // an empty list is gold
        {{0, 1, -1}, -1},   // one pending
        {{-1, -2}, -2},     // a failure after a pending one
        {{2, 1}, 1},        // the lowest medal
        {{3, 1, 7}, 1},     // values beyond the medals are ignored
        {{3}, 2},
        {{-5, 1}, 1},
    };
    for (const Case& c : cases) {
        MissionNode mission;
        for (int state : c.states) mission.m_Requirements[1].push_back(std::make_shared<FixedRequirement>(state));
        EXPECT_EQ(mission.Evaluate(rig), c.expected) << ::testing::PrintToString(c.states);
        // Another tier's list is not asked.
        *game->CurrentMissionDifficulty() = 2;
        // Tier 2 has no requirements, so the answer is gold whatever tier 1 holds. The difficulty
        // is then set back to 1, which the next case relies on.
        EXPECT_EQ(mission.Evaluate(rig), 2);
        *game->CurrentMissionDifficulty() = 1;
    }
    for (int state : {-2, -1, 3}) EXPECT_FALSE(IsMedalState(state)) << state;
    for (int state : {0, 1, 2}) EXPECT_TRUE(IsMedalState(state)) << state;
    EXPECT_TRUE(IsFailedState(-2));
    EXPECT_FALSE(IsFailedState(-1));
    // Tiers run from 1 to 3, so 0 and 4 lie just outside and have no name.
    EXPECT_EQ(MissionDifficultyName(0), "");
    EXPECT_EQ(MissionDifficultyName(4), "");
    EXPECT_EQ(MissionDifficultyName(2), "challenge");
}

TEST(CampaignRecords, Availability) {
    // The case owns its prerequisites through shared pointers, because a mission stores only raw
    // pointers to them.
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<MissionNode>> prerequisites;
        int tier;
        bool expected;
    };
    // Its only medal is at tier 1. The flag is what lets that medal count when tier 3 is asked.
    auto standardOnly = MissionWithStates(0, -1, -1);
    standardOnly->m_StandardDifficultyOnly = true;
    auto tutorial = MissionWithStates(-1, 2, -1);
    tutorial->m_Tutorial = true;
    auto entrance = MissionWithStates(-1, -1, -1);
    entrance->m_IsEntrance = true;
    const Case cases[] = {
        {"no prerequisites", {}, 1, true},
        {"standard-only medal counts at ultra", {standardOnly}, 3, true},
        {"no common tier", {MissionWithStates(1, -1, -1), MissionWithStates(-1, 1, -1)}, 1, false},
        {"a common tier above the asked one", {MissionWithStates(1, 0, -1), MissionWithStates(-1, 1, -1)}, 1, true},
        {"a tutorial opens alone", {MissionWithStates(1, -1, -1), tutorial}, 1, true},
        {"gold at ultra opens standard", {MissionWithStates(-1, -1, 2)}, 1, true},
        {"gold at ultra opens ultra", {MissionWithStates(-1, -1, 2)}, 3, true},
        {"a medal below the asked tier", {MissionWithStates(2, -1, -1)}, 2, false},
        {"a failed prerequisite", {MissionWithStates(-2, -2, -2)}, 1, false},
        {"an entrance counts", {entrance}, 3, true},
        {"beyond the tiers", {MissionWithStates(2, 2, 2)}, 4, false},
    };
    // A medal counts for its own tier and those below it, and several prerequisites must share a
    // tier. With states (1, 0, -1) and (-1, 1, -1) the shared tier is 2, which also opens tier 1;
    // with (1, -1, -1) and (-1, 1, -1) there is none.
    for (const Case& c : cases) {
        MissionNode mission;
        for (const auto& p : c.prerequisites) mission.m_Prerequisites.push_back(p.get());
        EXPECT_EQ(mission.IsAvailable(c.tier), c.expected) << c.name;
    }
    MissionNode byDefault;
    byDefault.m_Prerequisites.push_back(MissionWithStates(-2, -2, -2).get());
    byDefault.m_AvailableByDefault = true;
    EXPECT_TRUE(byDefault.IsAvailable(1));
    EXPECT_TRUE(standardOnly->HasAnyMedal());
    // Pending and failed states are both below 0, so neither is a medal.
    EXPECT_FALSE(MissionWithStates(-1, -2, -1)->HasAnyMedal());
    EXPECT_TRUE(byDefault.MatchesSearch(""));
    byDefault.m_Title = "Night Run";
    // The search ignores case: "night" finds "Night Run".
    EXPECT_TRUE(byDefault.MatchesSearch("night"));
    EXPECT_FALSE(byDefault.MatchesSearch("day"));
}

TEST(CampaignRecords, ACopySharesItsRequirementsUntilCloned) {
    MissionNode mission;
    mission.m_Name = "m";
    mission.m_Requirements[2].push_back(std::make_shared<FixedRequirement>(1));
    mission.m_OptionalRequirements.push_back(MissionRequirement::Create({{"type", "place"}, {"place", 3}}));
    MissionNode copy(mission);
    EXPECT_EQ(copy.m_Name, "m");
    // Compares pointers: the copy constructor copies the list but not the objectives in it.
    EXPECT_EQ(copy.m_Requirements[2][0], mission.m_Requirements[2][0]);
    copy.CloneRequirements();
    ASSERT_NE(copy.m_Requirements[2][0], mission.m_Requirements[2][0]);
    // The cast holds because FixedRequirement's Clone returns its own type.
    EXPECT_EQ(static_cast<FixedRequirement&>(*copy.m_Requirements[2][0]).answer, 1);
    ASSERT_NE(copy.m_OptionalRequirements[0], mission.m_OptionalRequirements[0]);
    EXPECT_EQ(copy.m_OptionalRequirements[0]->Description(), "Finish in third place or better");
}

TEST(CampaignRecords, SwitchingCampaignsFillsBothRigsAndCapturesOnlyAReadCampaign) {
    ScopedGame game;
    Campaign* first = game->m_CurrentCampaign;
    EXPECT_EQ(first->m_Name, "Default");
    EXPECT_EQ(first->m_Credits, 50);
    EXPECT_EQ(first->HighestUnlockedRigClass(), 1);
    LoadoutItem item;
    // The list holds owning pointers, so growing it moves those pointers and not the campaigns;
    // the pointer to the first stays valid.
    Campaign* second = game->m_Campaigns.emplace_back(std::make_unique<Campaign>()).get();
    second->m_StatAllocations[2] = 3;
    second->m_Loadout[0] = &item;
    game->SetCurrentCampaign(second);
    // Both players' rigs are filled from the one campaign.
    for (const Car& rig : game->m_PlayerCars) {
        EXPECT_EQ(rig.m_StatPoints[2], 3);
        EXPECT_EQ(rig.m_EquippedItems[0], &item);
    }
    // Never read from the progress file: not active, nothing captured on leaving.
    EXPECT_FALSE(second->m_Active);
    game->m_PlayerCars[0].m_StatPoints[2] = 5;
    game->SetCurrentCampaign(first);
    // The 5 put on the rig is dropped and the campaign keeps its 3.
    EXPECT_EQ(second->m_StatAllocations[2], 3);
    EXPECT_EQ(game->m_PlayerCars[1].m_StatPoints[2], 0);

    // Marking the campaign as read is the only difference from the first round. Now it becomes
    // active, and leaving it stores the rig's points.
    second->m_ProgressRead = true;
    game->SetCurrentCampaign(second);
    EXPECT_TRUE(second->m_Active);
    game->m_PlayerCars[0].m_StatPoints[2] = 5;
    game->m_PlayerCars[1].m_StatPoints[2] = 4;
    game->SetCurrentCampaign(first);
    EXPECT_EQ(second->m_StatAllocations[2], 5);  // player 1's
}

// Recording a mission result: medal steps, bonus objectives, unlock keys and
// the replay of every unlock at the title screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "campaign/CampaignTestFixture.h"
#include "campaign/MissionUnlocks.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "story/Customization.h"

using campaigntest::CampaignFixture;
using BonusObjective = campaigntest::BonusObjective;

namespace {

// Exercises what follows a finished mission. AwardResult takes the result at the campaign's
// current tier, records the medal in the mission's states, pays credits for the mission and its
// bonus objectives, and queues unlocks. ApplyUnlockKey turns one key into a change of the game,
// but offers it to the campaign first, and ReapplyAllMissionUnlocks runs the keys of missions
// holding a medal again without queueing or saving. States and results share one scale: -2 failed,
// -1 nothing yet, 0 bronze, 1 silver, 2 gold. The queue is shared under m_ShopMutex, which Queued
// takes itself, so a caller must not hold it.
class MissionAward : public CampaignFixture {
protected:
    size_t Queued() {
        std::lock_guard<std::mutex> lock(m_Game->m_ShopMutex);
        return m_Game->m_PendingUnlocks.size();
    }
};

// A campaign that takes one key of its own.
class KeyTakingCampaign : public Campaign {
public:
    bool TryApplyUnlockKey(bool reapply, const std::string& key) override {
        // Notes the key before answering, so refused keys are listed too; the suffix shows that
        // the reapply flag was passed on.
        offered.push_back(key + (reapply ? " again" : ""));
        return key == "boost";
    }
    std::vector<std::string> offered;
};

}  // namespace

TEST_F(MissionAward, MedalStepsPayTheBountyAtTheTier) {
    struct Case {
        const char* name;
        int tier;
        int old;
        int result;
        bool eachMedal;
        bool standardOnly;
        bool randomTrack;
        int earned;  // -1: the counter is left alone
        int state;
    };
    // The bounty is 100, and each medal step above the old state pays it once: from -1 to 2 is
    // three steps, 300. Paying once only records gold straight away, so no step is left for later.
    // A random track ignores the old medal and pays (result + 1) * tier: silver at tier 3 is 2 * 3
    // = 6 steps, and the new medal replaces the old one even when lower.
    const Case cases[] = {
        {"a first gold on standard pays three steps", 1, -1, 2, true, false, false, 300, 2},
        {"a first bronze on challenge pays one", 2, -1, 0, true, false, false, 100, 0},
        {"a later silver pays nothing and keeps gold", 1, 2, 1, true, false, false, 0, 2},
        {"a later gold pays nothing", 1, 2, 2, true, false, false, 0, 2},
        {"silver over bronze pays one step", 3, 0, 1, true, false, false, 100, 1},
        {"once only: a first bronze pays once and records gold", 1, -1, 0, false, false, false, 100, 2},
        {"once only: a later medal pays nothing", 1, 2, 0, false, false, false, 0, 2},
        {"casual records the medal and pays nothing", 0, -1, 2, true, false, false, 0, 2},
        {"standard only at challenge records nothing", 2, -1, 2, true, true, false, -1, -1},
        {"a random track silver at ultra pays six steps over a gold", 3, 2, 1, true, false, true, 600, 1},
        {"a random track bronze at standard pays one", 1, 2, 0, true, false, true, 100, 0},
        {"not achieved only zeroes the counter", 1, -1, -1, true, false, false, 0, -1},
        {"a failure only zeroes the counter", 1, 1, -2, true, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case adds a mission named M again, so the one from the case before is removed
        // first.
        testsupport::ClearMissionMaps();
        MissionNode& mission = AddMission("M");
        mission.m_Bounty = 100;
        mission.m_BountyForEachMedal = c.eachMedal;
        mission.m_StandardDifficultyOnly = c.standardOnly;
        mission.m_RandomTrack = c.randomTrack;
        mission.m_States[c.tier] = c.old;
        Default().m_MissionDifficulty = c.tier;
        Default().m_Credits = 50;
        // A value no case earns, which tells a counter left alone (77) from one set to 0.
        m_Game->m_CreditsEarned = 77;
        mission.AwardResult(c.result, false, false);
        EXPECT_EQ(m_Game->m_CreditsEarned, c.earned < 0 ? 77 : c.earned);
        // The marker -1 counts as nothing earned here, so the credits stay at 50.
        EXPECT_EQ(Default().m_Credits, 50 + std::max(c.earned, 0));
        EXPECT_EQ(mission.m_States[c.tier], c.state);
    }
}

TEST_F(MissionAward, BonusObjectivesOfTheTierPayOnceWhenMet) {
    MissionNode& mission = AddMission("M");
    mission.m_Bounty = 100;
    // The arguments are the objective's answer, its tier and its bounty. The answer 1 counts as
    // met, and -1 does not.
    auto met = std::make_shared<BonusObjective>(1, 1, 20);
    auto missed = std::make_shared<BonusObjective>(-1, 1, 30);
    auto otherTier = std::make_shared<BonusObjective>(2, 2, 40);
    auto noTier = std::make_shared<BonusObjective>(2, 4, 50);
    mission.m_OptionalRequirements = {met, missed, otherTier, noTier};
    Default().m_Credits = 0;
    mission.AwardResult(2, false, false);
    // Three medal steps of 100 plus the 20 of the one objective that is met and belongs to this
    // tier.
    EXPECT_EQ(m_Game->m_CreditsEarned, 320);
    EXPECT_TRUE(met->m_Completed);
    EXPECT_FALSE(missed->m_Completed || otherTier->m_Completed || noTier->m_Completed);
    // Once paid it stays completed and pays no more.
    mission.AwardResult(2, false, false);
    EXPECT_EQ(m_Game->m_CreditsEarned, 0);
    EXPECT_TRUE(met->m_Completed);
    EXPECT_EQ(Default().m_Credits, 320);
    // The bounty pass runs for a medal only.
    missed->answer = 0;
    mission.AwardResult(-1, false, false);
    EXPECT_FALSE(missed->m_Completed);
    // An objective without a tier is never paid, whatever it answers.
    for (int tier = 1; tier <= 3; ++tier) {
        Default().m_MissionDifficulty = tier;
        mission.AwardResult(2, true, false);
    }
    EXPECT_FALSE(noTier->m_Completed);
}

TEST_F(MissionAward, AFirstMedalMarksTheMissionForTheMissionScreen) {
    MissionNode& first = AddMission("Mission1");
    MissionNode& other = AddMission("Mission2");
    first.m_Unlocks = {"boost"};
    other.AwardResult(0, false, false);
    EXPECT_EQ(m_Game->m_NewlyCompletedMission.load(), &other);
    EXPECT_FALSE(m_Game->m_ShowNextMissionHint.load());
    // Cleared by hand, so the next check shows that the second award did not set it again.
    m_Game->m_NewlyCompletedMission = nullptr;
    // A mission that holds a medal already is no news.
    other.AwardResult(2, false, false);
    EXPECT_EQ(m_Game->m_NewlyCompletedMission.load(), nullptr);
    first.AwardResult(1, false, false);
    EXPECT_EQ(m_Game->m_NewlyCompletedMission.load(), &first);
    EXPECT_TRUE(m_Game->m_ShowNextMissionHint.load());
    // The single key of this mission; the two awards of the other mission queued nothing.
    EXPECT_EQ(Queued(), 1u);
    // The result was saved.
    EXPECT_NE(Saved().find(R"("missionname":"Mission1")"), std::string::npos);
}

TEST_F(MissionAward, AReplaySavesNothingAndLeavesNoUnlockQueued) {
    MissionNode& mission = AddMission("Mission1");
    mission.m_Bounty = 100;
    mission.m_Unlocks = {"boost", "steering"};
    // Answers -1 but is already completed: a replay goes by the completed flag. The other
    // objective is the reverse, it would be met now but was never earned.
    auto earned = std::make_shared<BonusObjective>(-1, 1, 20);
    earned->m_Completed = true;
    auto notEarned = std::make_shared<BonusObjective>(2, 1, 30);
    mission.m_OptionalRequirements = {earned, notEarned};
    {
        // The block ends the lock before AwardResult and Queued run; std::mutex cannot be locked
        // twice by the same thread.
        std::lock_guard<std::mutex> lock(m_Game->m_ShopMutex);
        // A key already waiting, to show that the replay empties the whole queue and not just its
        // own two keys.
        m_Game->m_PendingUnlocks = {"hyper"};
    }
    Default().m_Credits = 0;
    mission.AwardResult(2, true, true);
    // The bounties already earned come back, and no other is granted.
    EXPECT_EQ(Default().m_Credits, 320);
    EXPECT_FALSE(notEarned->m_Completed);
    EXPECT_FALSE(m_Game->m_ShowNextMissionHint.load());
    EXPECT_TRUE(m_Game->m_UnlockedBoost && m_Game->m_UnlockedSteering);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "saves" / "progress.json"));
}

TEST_F(MissionAward, UnlockKeys) {
    MissionNode& mission = AddMission("M");
    Game& game = *m_Game;
    auto song = std::make_unique<SongData>();
    song->m_Key = "Thalvex";
    song->m_Locked = true;
    g_SongList.push_back(std::move(song));
    // The last argument decides what unlocking does: with true the item becomes available but
    // still has to be bought, with false it is owned at once.
    LoadoutItem& bought = AddItem(Default(), "Shield", 2, true);
    LoadoutItem& free = AddItem(Default(), "Magnet", 1, false);
    struct Case {
        const char* key;
        bool answer;
        std::function<bool()> effect;
    };
    // The rows run in order on one game and build on each other. A second "boost" answers false
    // because the flag is already set, and "class2" after "class3" lowers nothing. The highlight
    // is read with exchange(false), so each row sees only its own. The skin mask is 3 because
    // Reridoda's bit 1 joins bit 0, which is set from the start, and the key's case matters.
    const Case cases[] = {
        {"boost", true, [&] { return game.m_UnlockedBoost; }},
        {"boost", false, [&] { return game.m_UnlockedBoost; }},
        {"activeItems", true, [&] { return game.m_UnlockedActiveItems; }},
        {"shop", true, [&] { return game.m_UnlockedShop && game.m_HighlightUpgrades.exchange(false); }},
        {"Boost", false, [&] { return true; }},
        {"track:Thalvex", true, [&] { return !FindSongByKey("Thalvex")->m_Locked; }},
        {"track:Thalvex", false, [&] { return true; }},
        {"track:Nowhere", false, [&] { return true; }},
        {"item:Shield", true,
         [&] { return !bought.m_Locked && !bought.m_Purchased && bought.m_NewMarker && game.m_HighlightUpgrades.exchange(false); }},
        {"item:Magnet", true,
         [&] { return !free.m_Locked && free.m_Purchased && free.m_NewMarker && game.m_HighlightUpgrades.exchange(false); }},
        {"item:Magnet", false, [&] { return true; }},
        {"item:Nothing", false, [&] { return !game.m_HighlightUpgrades.load(); }},
        {"class2", true, [&] { return game.m_HighestUnlockedDifficulty == 3 && Default().m_RigClassUnlocked == 2; }},
        {"class3", true,
         [&] { return game.m_HighestUnlockedDifficulty == 4 && Default().m_RigClassUnlocked == 3 && Default().m_RigClass == 3; }},
        {"class3", true, [&] { return game.m_HighestUnlockedDifficulty == 4 && Default().m_RigClassUnlocked == 3; }},
        {"class2", true, [&] { return game.m_HighestUnlockedDifficulty == 4 && Default().m_RigClassUnlocked == 3; }},
        {"rigskin:Reridoda", true, [&] { return game.m_BadgeAndSkinMask == 3u; }},
        {"rigskin:Reridoda", false, [&] { return game.m_BadgeAndSkinMask == 3u; }},
        {"rigskin:reridoda", false, [&] { return game.m_BadgeAndSkinMask == 3u; }},
        {"rigskin:None", false, [&] { return game.m_BadgeAndSkinMask == 3u; }},
        {"badge:BrivosRaceway", false, [&] {
             // The slot is the tier minus one, so challenge, tier 2, is index 1. The key answers
             // false although the badge is given.
             const bool* earned = Customization::Get().m_BrivosRacewayEarned;
             return !earned[0] && earned[1] && !earned[2];
         }},
        {"roguelike:reward", false, [&] { return true; }},
    };
    // The badge goes to the highest tier holding a medal: challenge here.
    mission.m_States[1] = 2;
    // A bronze here outranks the gold one tier below: the tier decides, not the medal.
    mission.m_States[2] = 0;
    // The customization is a single shared object, so the badges are cleared before the rows and
    // again after them to keep other tests apart.
    std::fill(std::begin(Customization::Get().m_BrivosRacewayEarned), std::end(Customization::Get().m_BrivosRacewayEarned), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ApplyUnlockKey(false, c.key, Default(), mission), c.answer);
        // Called once per row, since some of these checks reset the highlight as they read it.
        EXPECT_TRUE(c.effect());
    }
    std::fill(std::begin(Customization::Get().m_BrivosRacewayEarned), std::end(Customization::Get().m_BrivosRacewayEarned), false);
    g_SongList.clear();

    // A campaign that takes a key ends the tests: the game's flag stays as it was.
    auto& taking = static_cast<KeyTakingCampaign&>(AddCampaign(std::make_unique<KeyTakingCampaign>(), "Taking"));
    // The rows above left this set; only from false can it show that the game's own handling was
    // skipped.
    game.m_UnlockedBoost = false;
    EXPECT_TRUE(ApplyUnlockKey(true, "boost", taking, mission));
    EXPECT_FALSE(game.m_UnlockedBoost);
    // The campaign refuses this key, so it goes on to the game's own keys, which do not know it
    // either.
    EXPECT_FALSE(ApplyUnlockKey(false, "hyper-ish", taking, mission));
    EXPECT_EQ(taking.offered, (std::vector<std::string>{"boost again", "hyper-ish"}));
}

TEST_F(MissionAward, TheTitleReplaysTheUnlocksOfMissionsHoldingAMedal) {
    MissionNode& won = AddMission("Won");
    // One medal at any tier is enough: this is a silver at tier 3, and the mission further down
    // has only a bronze at tier 0.
    won.m_States[3] = 1;
    won.m_Unlocks = {"steering", "rigskin:Brivo"};
    MissionNode& open = AddMission("Open");
    // A failed try is no medal, so the key of this mission must not be applied.
    open.m_States[1] = -2;
    open.m_Unlocks = {"hyper"};
    auto& other = static_cast<KeyTakingCampaign&>(AddCampaign(std::make_unique<KeyTakingCampaign>(), "Other"));
    MissionNode& elsewhere = AddMission("Elsewhere", "Other");
    elsewhere.m_States[0] = 0;
    elsewhere.m_Unlocks = {"passiveItems"};
    ReapplyAllMissionUnlocks();
    EXPECT_TRUE(m_Game->m_UnlockedSteering);
    // Bit 0 as before plus bit 6 for Brivo, 65 in all.
    EXPECT_EQ(m_Game->m_BadgeAndSkinMask, 1u | (1u << 6));
    EXPECT_FALSE(m_Game->m_UnlockedHyper);
    EXPECT_TRUE(m_Game->m_UnlockedPassiveItems);
    // The campaign of the mission is asked first, with the reapply flag. It refuses this key, so
    // the game sets its own flag.
    EXPECT_EQ(other.offered, std::vector<std::string>{"passiveItems again"});
    EXPECT_EQ(Queued(), 0u);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "saves" / "progress.json"));
}

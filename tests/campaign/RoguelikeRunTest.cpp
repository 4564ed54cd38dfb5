// The roguelike run: reward keys, run health and buffs, credits for notes, the
// boss gate and kills, the crafting dialog, the progress keys, and the upgrade
// panel between two runs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "RoguelikeTestSupport.h"
#include "campaign/VXUpgradeUI.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "support/RaceRecorder.h"
#include "ui/RecordingNarrator.h"

using nlohmann::json;

namespace campaigntest {
namespace {

// Fixture for the run tests: the dive is the game's current campaign, and m_Rival is a second rig
// outside m_PlayerCars, so a test can tell what happens to the player's rig from what happens to
// another one.
class RoguelikeRun : public RoguelikeFixture {
protected:
    // The base set-up has to come first, because it creates m_Dive. The two maximum healths differ
    // (100 and 80) so that a value taken from the wrong rig shows up in a check.
    void SetUp() override {
        RoguelikeFixture::SetUp();
        m_Game->SetCurrentCampaign(m_Dive);
        RelaxedStore(m_Game->m_Narration, 1);
        Rig().m_MaxHealth = 100.0f;
        m_Rival.m_MaxHealth = 80.0f;
    }
    Car& Rig() { return m_Game->m_PlayerCars[0]; }
    // Drains the narrator: the texts are copied out and the requests cleared, so a second call
    // returns only what was spoken since the first. Called as a bare statement, it discards
    // earlier speech.
    std::vector<std::string> Spoken() {
        std::vector<std::string> texts;
        for (const NarrationRequest& request : m_Narrator.requests) texts.push_back(request.text);
        m_Narrator.requests.clear();
        return texts;
    }
    // The dive's own object, as the progress file holds it after a save.
    json SavedDive() const {
        // The third argument turns parse exceptions off. Broken text, or a document without the
        // dive's key, ends as a null json, so the comparisons in the tests fail instead of
        // throwing.
        const json saved = json::parse(Saved(), nullptr, false);
        return saved.is_object() && saved.contains("campaign-VelmoraDive") ? saved["campaign-VelmoraDive"] : json();
    }
    // A fresh campaign reading the object back, as at start-up.
    std::unique_ptr<VelmoraDiveCampaign> ReadBack(const json& object) {
        // The campaign returned here is a separate object owned by the caller. What it holds after
        // ReadProgress can therefore not be left over from m_Dive.
        auto fresh = std::make_unique<VelmoraDiveCampaign>();
        fresh->m_Name = "VelmoraDive";
        fresh->InitCredits();
        fresh->ReadProgress(object);
        return fresh;
    }

    RecordingNarrator m_Narrator;
    Car m_Rival;
};

}  // namespace

// Each row first acts on the shared campaign and then checks it. The loop at the end resets only
// some fields between rows, so a row that depends on another one has to set it itself.
TEST_F(RoguelikeRun, RewardsAndTheRun) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    // Records the sounds played through the game. Rows that count sounds drain it first, since
    // earlier rows share the same recorder.
    RaceRecorder recorder(*m_Game);
    VelmoraDiveCampaign& dive = *m_Dive;
    const std::vector<Case> cases = {
        {"an upgrade is counted, shown and spoken", [&] { EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXUpgrade:MoreRewards")); },
         [&] {
             EXPECT_EQ(dive.m_UpgradesOwned[Upgrade_MoreRewards], 1);
             EXPECT_EQ(Spoken(), std::vector<std::string>{"GOT A GRID UPGRADE: More Rewards"});
         }},
        {"six of one upgrade leave five",
         [&] {
             // All six calls must return true although the count stops at 5. The result says that
             // the key was consumed, not that something was added.
             for (int i = 0; i < 6; ++i) EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXUpgrade:MoreRewards"));
         },
         [&] { EXPECT_EQ(dive.m_UpgradesOwned[Upgrade_MoreRewards], 5); }},
        {"a later buff replaces an earlier one",
         [&] {
             // There is one buff field, so the second key overwrites the first. Both are still
             // announced, in the order they were applied.
             EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXBuff:PerfectSteering"));
             EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXBuff:HealthRegeneration"));
         },
         [&] {
             EXPECT_EQ(dive.m_Buff, Buff_HealthRegeneration);
             EXPECT_EQ(Spoken(), (std::vector<std::string>{"GOT A BUFF: Perfect Steering",
                                                           "GOT A BUFF: Health Regeneration"}));
         }},
        {"materials of rank 4 grow without limit",
         [&] {
             for (int i = 0; i < 12; ++i) EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXMaterial:Upgrade3"));
         },
         [&] {
             EXPECT_EQ(dive.m_MaterialsOwned[Material_Upgrade3], 12);
             EXPECT_EQ(Spoken().back(), "GOT A Material: Upgrade To Rank 4");
         }},
        {"unknown names are consumed, other keys left, replays grant nothing",
         [&] {
             // A known prefix is enough for a key to be consumed, even when the name after it is
             // unknown or empty. "VXMaterial:upgrade1" fails only on its lower-case u, so names
             // are matched by case. "VXUpgrad" lacks the full prefix and is left for others, and a
             // replay (first argument true) returns false even for a valid key.
             EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXUpgrade:Bigger"));
             EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXBuff:"));
             EXPECT_TRUE(dive.TryApplyUnlockKey(false, "VXMaterial:upgrade1"));
             EXPECT_FALSE(dive.TryApplyUnlockKey(false, "item:Item1"));
             EXPECT_FALSE(dive.TryApplyUnlockKey(false, "VXUpgrad"));
             EXPECT_FALSE(dive.TryApplyUnlockKey(true, "VXUpgrade:MoreRewards"));
         },
         [&] {
             EXPECT_EQ(dive.m_UpgradesOwned[Upgrade_MoreRewards], 0);
             EXPECT_EQ(dive.m_Buff, Buff_None);
             EXPECT_EQ(dive.m_MaterialsOwned[Material_Upgrade1], 0);
             EXPECT_TRUE(Spoken().empty());
         }},
        {"a race starting at run health 0 takes the maximum; a finish keeps the end health",
         [&] {
             // The loop has set the run health to 0, which stands for "no value yet": the reset
             // takes the rig's maximum of 100 and remembers it as the race-start health. The
             // song's end then stores the rig's 42.5 as the new run health.
             dive.OnRigReset(Rig());
             Rig().m_Health = 42.5f;
             dive.OnSongEnd(Rig());
         },
         [&] {
             EXPECT_EQ(dive.m_RaceStartHealth, 100.0f);
             EXPECT_EQ(dive.m_RunHealth, 42.5f);
         }},
        {"a quit restores the race-start health; the run health carries to every rig",
         [&] {
             // Both rigs start from the run health of 60, the rival too, although its own maximum
             // is 80. Abandoning the song ignores the 5 left on the rig and puts the 60 from the
             // race start back.
             dive.m_RunHealth = 60.0f;
             dive.OnRigReset(Rig());
             dive.OnRigReset(m_Rival);
             Rig().m_Health = 5.0f;
             dive.OnSongAbandon(Rig());
         },
         [&] {
             EXPECT_EQ(dive.m_RunHealth, 60.0f);
             EXPECT_EQ(m_Rival.m_Health, 60.0f);
             EXPECT_EQ(m_Rival.m_HealthShown, 60.0f);
         }},
        {"a race starting dead takes the maximum health",
         [&] {
             // The dead flag wins over a stored run health: 30 alone would have been carried to
             // the rig, but with the flag set the reset gives 100.
             dive.m_RunHealth = 30.0f;
             dive.m_PlayerDead = true;
             dive.OnRigReset(Rig());
         },
         [&] {
             EXPECT_EQ(Rig().m_Health, 100.0f);
             EXPECT_EQ(Rig().m_HealthShown, 100.0f);
         }},
        {"the buffs act on every rig, rivals included",
         [&] {
             // Regeneration is added to what the rig has: 1 + 10 = 11 for the player and 0 + 10 =
             // 10 for the rival. The buff is switched before the second pair of resets, so these
             // must neither add the 10 again nor take it away, while steering brings both
             // handlings from 0.7 to 0.2.
             dive.m_Buff = Buff_HealthRegeneration;
             Rig().m_HealthRegeneration = 1.0f;
             m_Rival.m_HealthRegeneration = 0.0f;
             dive.OnRigReset(Rig());
             dive.OnRigReset(m_Rival);
             dive.m_Buff = Buff_PerfectSteering;
             Rig().m_Handling = m_Rival.m_Handling = 0.7f;
             dive.OnRigReset(Rig());
             dive.OnRigReset(m_Rival);
         },
         [&] {
             EXPECT_EQ(Rig().m_HealthRegeneration, 11.0f);
             EXPECT_EQ(m_Rival.m_HealthRegeneration, 10.0f);
             EXPECT_EQ(Rig().m_Handling, 0.2f);
             EXPECT_EQ(m_Rival.m_Handling, 0.2f);
         }},
        {"a wrecked rig ends the run and loses the buff",
         [&] {
             // A buff is set first so that its loss can be seen, both in memory and in the saved
             // file.
             dive.m_Buff = Buff_CreditsForNotes;
             dive.OnRigDestroyed(Rig());
         },
         [&] {
             EXPECT_TRUE(dive.m_PlayerDead);
             EXPECT_TRUE(dive.m_NewRun);
             EXPECT_EQ(dive.m_Buff, Buff_None);
             // Saved at once: quitting after the wreck does not undo it.
             EXPECT_EQ(SavedDive()["PlayerIsDead"], true);
             EXPECT_EQ(SavedDive()["Buff"], "None");
         }},
        {"credits for notes: 1 per SYNCHRONIZED, 2 in call and response, with the coin sound",
         [&] {
             // Drops sounds recorded by earlier rows, so that the count in the check covers this
             // row alone.
             recorder.TakePlays();
             dive.m_Buff = Buff_CreditsForNotes;
             // Of the judgements 1, 2, 3, 4, 1 only the two 1s pay, giving 2 credits. One hit in
             // game mode 1 adds 2 more, and the hit without the buff adds nothing, so the total is
             // 4. The mode goes back to 0 because later rows share the game.
             for (int judgement : {1, 2, 3, 4, 1}) dive.OnNoteHit(Rig(), judgement);
             m_Game->m_GameMode = 1;
             dive.OnNoteHit(Rig(), 1);
             m_Game->m_GameMode = 0;
             dive.m_Buff = Buff_None;
             dive.OnNoteHit(Rig(), 1);
         },
         [&] {
             EXPECT_EQ(dive.m_Credits, 4);
             const std::vector<RecordedPlay> plays = recorder.TakePlays();
             // Three paying hits make three sounds for 4 credits: the sound belongs to the hit,
             // not to the credit. The assertion stops the row before the loop if the number is
             // off.
             ASSERT_EQ(plays.size(), 3u);
             for (const RecordedPlay& play : plays) {
                 EXPECT_EQ(play.name, "CoinCollect");
                 EXPECT_FLOAT_EQ(play.volume, 0.15f);
             }
         }},
        {"the boss gate follows the rig class; kills are counted, creating the count",
         [&] {
             // The bosses and missions used below exist only after a grid has been generated. The
             // size is asserted before the list is indexed.
             dive.GenerateGrid(77);
             ASSERT_EQ(dive.m_Bosses.size(), 2u);
             MissionNode& first = *dive.m_Bosses[0];
             MissionNode& second = *dive.m_Bosses[1];
             MissionNode& racer = *g_CampaignMissions["VelmoraDive"][1];
             // Rig class 1 opens the first boss alone, and classes 2 to 4 open both. The racer is
             // not a boss, so it can be started at each class.
             const struct {
                 int rigClass;
                 bool first, second;
             } gate[] = {{1, true, false}, {2, true, true}, {3, true, true}, {4, true, true}};
             for (const auto& g : gate) {
                 dive.m_RigClassUnlocked = g.rigClass;
                 EXPECT_EQ(dive.CanStartMission(first), g.first) << g.rigClass;
                 EXPECT_EQ(dive.CanStartMission(second), g.second) << g.rigClass;
                 EXPECT_TRUE(dive.CanStartMission(racer));
             }
             // Class 1 keeps the second boss shut, yet its award still counts: the gate is about
             // starting, not about kills. The second boss is awarded before the first, so the list
             // must grow to two entries with a 0 in front. The kills then go {0, 1}, {0, 2} and,
             // after the racer that adds nothing, {1, 2}.
             dive.m_RigClassUnlocked = 1;
             dive.OnMissionAwarded(second);
             dive.OnMissionAwarded(second);
             dive.OnMissionAwarded(racer);
             dive.OnMissionAwarded(first);
         },
         [&] { EXPECT_EQ(dive.m_BossKills, (std::vector<int32_t>{1, 2})); }},
        {"the mission start plays one of the two dive sounds", [&] { recorder.TakePlays(); for (int i = 0; i < 8; ++i) dive.PlayMissionStartSound(); },
         [&] {
             // The set folds the eight plays into their distinct names. The row passes only if
             // both sounds occur and no third one does, while their order and share stay open.
             std::set<std::string> names;
             for (const std::string& name : recorder.TakePlayNames()) names.insert(name);
             EXPECT_EQ(names, (std::set<std::string>{"Splash_submerge", "Water_submerge"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the fields that several rows read. Boss kills, the unlocked rig class and the
        // rigs' own values are not reset. Spoken() throws away what the previous row said.
        dive.m_UpgradesOwned[Upgrade_MoreRewards] = 0;
        dive.m_MaterialsOwned[Material_Upgrade3] = 0;
        dive.m_Buff = Buff_None;
        dive.m_Credits = 0;
        dive.m_RunHealth = 0.0f;
        dive.m_PlayerDead = false;
        Spoken();
        c.act();
        c.check();
    }
}

TEST_F(RoguelikeRun, TheCraftingDialogListsMaterialsForAnEquippedPurchasedItem) {
    // Only ranks 2 and 4 get materials. Rank 3 stays at 0, which lets the test see that a material
    // not owned has no row.
    LoadoutItem& item = *m_Dive->m_Items.front();
    m_Dive->m_MaterialsOwned[Material_Upgrade1] = 3;
    m_Dive->m_MaterialsOwned[Material_Upgrade3] = 1;
    GetChoiceFromUser& dialog = m_Dive->CraftingDialog();
    // Reads the labels anew on each call, because the rows are built for the item and the
    // materials held when the dialog opens.
    auto rows = [&] {
        std::vector<std::string> labels;
        for (const MenuItem* row : dialog.m_Menu.m_Items) labels.push_back(row->GetLabel());
        return labels;
    };
    // Nothing equipped, then equipped but not bought: no dialog.
    m_Dive->LoadoutSlotAction(0);
    Rig().m_EquippedItems[0] = &item;
    m_Dive->LoadoutSlotAction(0);
    EXPECT_FALSE(dialog.IsOpen());
    item.m_Purchased = true;
    m_Dive->LoadoutSlotAction(0);
    ASSERT_TRUE(dialog.IsOpen());
    // The label's rank is one above the material's number: Upgrade1 leads to rank 2 and Upgrade3
    // to rank 4, with the amount owned in brackets. The two fixed rows follow, so their index
    // depends on how many materials are listed.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Upgrade To Rank 2 (3)", "Upgrade To Rank 4 (1)", "destroy item", "Cancel"}));
    const int levelBefore = item.m_Level;
    // Two material rows come first, so index 2 is "destroy item".
    dialog.m_Menu.SetSelected(2, false);
    GetChoiceFromUser::Finish(&dialog);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(item.m_Level, levelBefore);
    EXPECT_TRUE(item.m_Purchased);
    EXPECT_EQ(Rig().m_EquippedItems[0], &item);
    EXPECT_EQ(m_Dive->m_MaterialsOwned[Material_Upgrade1], 3);
    // The slots come back as bits. 13 is 8 + 4 + 1, so bits 0, 2 and 3 are set and bit 1 is clear.
    int mask = 0;
    m_Dive->UsableLoadoutSlots(mask);
    EXPECT_EQ(mask, 13);
}

// Follows the state through a save, a read into a fresh campaign, a file without the newer keys, a
// file with wrong types, and a campaign that has no stored seed.
TEST_F(RoguelikeRun, ProgressKeysRoundTrip) {
    VelmoraDiveCampaign& dive = *m_Dive;
    // A negative seed shows that the sign survives the file.
    dive.m_GenerationSeed = -123456789;
    dive.m_PlayerDead = true;
    dive.m_Buff = Buff_CreditsForNotes;
    // Neighbouring entries differ, so values stored under a wrong index or name would fail the
    // comparisons.
    const int32_t owned[3] = {1, 4, 5};
    const int32_t materials[4] = {2, 3, 4, 7};
    const int32_t loadout[5] = {1, 0, 2, 1, 2};
    std::copy(owned, owned + 3, dive.m_UpgradesOwned);
    std::copy(materials, materials + 4, dive.m_MaterialsOwned);
    std::copy(loadout, loadout + 5, dive.m_UpgradeLoadout);
    dive.m_BossKills = {3, 0, 1};
    // The health is set on the rig and not on m_RunHealth: the save reads it from there. 37.25 has
    // an exact binary form, so float and JSON number compare equal without a tolerance.
    Rig().m_Health = 37.25f;
    dive.m_StatAllocations[1] = 2;
    Rig().m_StatPoints[1] = 2;
    // Cleared so that the check after SaveProgress proves that saving sets it.
    dive.m_Started = false;
    dive.GenerateGrid(dive.m_GenerationSeed);
    // Taken while the loadout and the seed are in place, as the reference for the grid regenerated
    // after the restart.
    const json grid = Dump();
    SaveProgress(false);
    EXPECT_TRUE(dive.m_Started);
    const json object = SavedDive();
    EXPECT_EQ(object["PlayerHealth"], 37.25);
    EXPECT_EQ(object["GenerationSeed"], -123456789);
    EXPECT_EQ(object["PlayerIsDead"], true);
    EXPECT_EQ(object["Buff"], "CreditsForNotes");
    EXPECT_EQ(object["UpgradesOwned"], (json{{"None", 1}, {"MoreDifficulty", 4}, {"MoreRewards", 5}}));
    // This key labels materials with the three upgrade names, so it has room for indices 0 to 2
    // only. The fourth material, 7 here, is found under MaterialsOwnedByKind. UpgradeLoadout has
    // the same limit: it holds the first three slots, and UpgradeLoadoutSlots holds all five.
    EXPECT_EQ(object["MaterialsOwned"], (json{{"None", 2}, {"MoreDifficulty", 3}, {"MoreRewards", 4}}));
    EXPECT_EQ(object["UpgradeLoadout"], (json{{"None", 1}, {"MoreDifficulty", 0}, {"MoreRewards", 2}}));
    EXPECT_EQ(object["MaterialsOwnedByKind"], (json{{"None", 2}, {"Upgrade1", 3}, {"Upgrade2", 4}, {"Upgrade3", 7}}));
    EXPECT_EQ(object["UpgradeLoadoutSlots"], (json{1, 0, 2, 1, 2}));
    EXPECT_EQ(object["BossKills"], (json{3, 0, 1}));

    // A restart: the whole state back, and the same grid from the stored seed.
    auto back = ReadBack(object);
    EXPECT_TRUE(back->m_ProgressRead);
    EXPECT_EQ(back->m_RunHealth, 37.25f);
    EXPECT_EQ(back->m_GenerationSeed, -123456789);
    EXPECT_TRUE(back->m_PlayerDead);
    EXPECT_EQ(back->m_Buff, Buff_CreditsForNotes);
    EXPECT_TRUE(std::equal(owned, owned + 3, back->m_UpgradesOwned));
    EXPECT_TRUE(std::equal(materials, materials + 4, back->m_MaterialsOwned));
    EXPECT_TRUE(std::equal(loadout, loadout + 5, back->m_UpgradeLoadout));
    EXPECT_EQ(back->m_BossKills, (std::vector<int32_t>{3, 0, 1}));
    // The grid depends on the loadout as well as on the seed, so both are taken from the campaign
    // that was read back. The mission list is emptied first, so the old grid cannot pass for a
    // regenerated one.
    std::copy(back->m_UpgradeLoadout, back->m_UpgradeLoadout + 5, dive.m_UpgradeLoadout);
    g_CampaignMissions["VelmoraDive"].clear();
    dive.m_GenerationSeed = back->m_GenerationSeed;
    dive.OnMissionsLoaded();
    EXPECT_EQ(Dump(), grid) << "a restart regenerates the raced grid";

    // An older file without the by-kind keys: the fourth material and the last two slots read as 0.
    json older = object;
    older.erase("MaterialsOwnedByKind");
    older.erase("UpgradeLoadoutSlots");
    auto old = ReadBack(older);
    EXPECT_EQ(old->m_MaterialsOwned[Material_Upgrade3], 0);
    EXPECT_EQ(old->m_UpgradeLoadout[3], 0);
    EXPECT_EQ(old->m_UpgradeLoadout[4], 0);
    // The third slot is still covered by the older three-name key and keeps its 2.
    EXPECT_EQ(old->m_UpgradeLoadout[2], 2);

    // Wrong types read as the defaults.
    const json wrong = {{"PlayerHealth", "full"},  {"GenerationSeed", "x"},     {"PlayerIsDead", 1},
                        {"Buff", "Wings"},         {"UpgradesOwned", {{"MoreDifficulty", "2"}, {"MoreRewards", 2}}},
                        {"MaterialsOwned", 5},     {"UpgradeLoadout", json::array({1})},
                        {"BossKills", {1, "two", 3, nullptr, 2.0}},
                        {"MaterialsOwnedByKind", {{"Upgrade3", true}, {"Upgrade2", 6}}},
                        {"UpgradeLoadoutSlots", {2, "1", 9}}};
    auto defaults = std::make_unique<VelmoraDiveCampaign>();
    defaults->m_Name = "VelmoraDive";
    // Seed and buff are set before reading because bad values leave them as they are. Health, the
    // dead flag and the counts fall back to fixed values instead: 1, false and 0.
    defaults->m_GenerationSeed = 555;
    defaults->m_Buff = Buff_PerfectSteering;
    defaults->ReadProgress(wrong);
    EXPECT_EQ(defaults->m_RunHealth, 1.0f);
    EXPECT_EQ(defaults->m_GenerationSeed, 555);
    EXPECT_FALSE(defaults->m_PlayerDead);
    EXPECT_EQ(defaults->m_Buff, Buff_PerfectSteering);
    // The text "2" is not converted to a number and reads as 0, while the valid entry next to it
    // is kept.
    EXPECT_EQ(defaults->m_UpgradesOwned[Upgrade_MoreDifficulty], 0);
    EXPECT_EQ(defaults->m_UpgradesOwned[Upgrade_MoreRewards], 2);
    // MaterialsOwned is a plain number here and gives nothing, but the by-kind key is still read.
    // Its true does not count as a number, so Upgrade3 stays 0.
    EXPECT_EQ(defaults->m_MaterialsOwned[Material_Upgrade2], 6);
    EXPECT_EQ(defaults->m_MaterialsOwned[Material_Upgrade3], 0);
    // From {2, "1", 9} only the 2 survives: the text reads as 0, 9 is no known upgrade kind, and
    // the two slots the list does not reach are 0.
    EXPECT_EQ(std::vector<int32_t>(defaults->m_UpgradeLoadout, defaults->m_UpgradeLoadout + 5),
              (std::vector<int32_t>{2, 0, 0, 0, 0}));
    // Entries that are not numbers are dropped and not replaced by 0, so the later ones move up:
    // 1, "two", 3, null, 2.0 becomes 1, 3, 2.
    EXPECT_EQ(defaults->m_BossKills, (std::vector<int32_t>{1, 3, 2}));

    // A fresh campaign draws its seed from the tick and stores it.
    platform::FakeClock clock(4000000000ull * 1000ull);
    platform::ScopedClockSource useClock(&clock);
    auto fresh = std::make_unique<VelmoraDiveCampaign>();
    fresh->m_Name = "VelmoraDive";
    g_CampaignMissions["VelmoraDive"].clear();
    fresh->OnMissionsLoaded();
    EXPECT_EQ(static_cast<uint32_t>(fresh->m_GenerationSeed), 4000000000u);
    json written = json::object();
    fresh->WriteProgress(written);
    EXPECT_EQ(ReadBack(written)->m_GenerationSeed, fresh->m_GenerationSeed);
}

// No points are recorded as bought, yet the allocation of 3 must come back, so reading does not
// cut it down to the bought count.
TEST_F(RoguelikeRun, AStatPointBoughtIntoAStatSurvivesARestart) {
    m_Dive->m_StatAllocations[2] = 3;
    Rig().m_StatPoints[2] = 3;
    m_Dive->m_StatPointsBought = 0;
    SaveProgress(false);
    // Wiped after the save, so the 3 checked below can only come from the document.
    m_Dive->m_StatAllocations[2] = 0;
    ReadProgressDocument(json::parse(Saved()));
    EXPECT_EQ(m_Dive->m_StatAllocations[2], 3);
}

TEST_F(RoguelikeRun, TheUpgradePanel) {
    VelmoraDiveCampaign& dive = *m_Dive;
    VXUpgradeUI& panel = dive.UpgradePanel();
    const std::vector<std::string> empty = {"SLOT 1: None", "SLOT 2: None", "SLOT 3: None",
                                            "SLOT 4: None", "SLOT 5: None", "exit"};
    // Opens the choice for a slot, counted from 0, and returns its rows. The dialog stays open, so
    // each use is followed by answer().
    auto offered = [&](int slot) {
        panel.OpenSlotChoice(slot);
        std::vector<std::string> labels;
        for (const MenuItem* row : panel.m_ChoiceDialog.m_Menu.m_Items) labels.push_back(row->GetLabel());
        return labels;
    };
    // Chooses a row by its index in the list now shown. Without an index it cancels through
    // m_CancelIndex, because the cancel row moves with the number of upgrades offered.
    auto answer = [&](std::optional<int> index) {
        if (index)
            panel.m_ChoiceDialog.m_Menu.SetSelected(*index, false);
        else
            panel.m_ChoiceDialog.m_Menu.SetSelected(panel.m_ChoiceDialog.m_CancelIndex, false);
        GetChoiceFromUser::Finish(&panel.m_ChoiceDialog);
    };

    // After a death the mission screen's set-up opens it over a new grid.
    dive.GenerateGrid(1);
    // Kept to show at the end that the new run does not use the raced grid's seed.
    const int32_t racedSeed = dive.m_GenerationSeed = 1;
    platform::FakeClock clock(7000000);
    platform::ScopedClockSource useClock(&clock);
    // The order matters: the wreck marks the run as over, and only then does the screen's set-up
    // open the panel. The clock stands at 7000000 microseconds, so the new seed is 7000.
    dive.OnRigDestroyed(Rig());
    dive.OnMissionScreenSetUp();
    EXPECT_EQ(GetModalFocus(), &panel);
    EXPECT_EQ(dive.m_GenerationSeed, 7000);
    EXPECT_EQ(panel.Labels(), empty);
    EXPECT_EQ(panel.m_Title.GetString(), "sequence upgrades menu");

    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> labels;
    };
    // Unlike the reward rows, these build on each other: the loadout one row leaves behind is the
    // start of the next, so they cannot be reordered.
    const std::vector<Case> cases = {
        {"nothing owned: only NONE",
         [&] {
             EXPECT_EQ(offered(0), (std::vector<std::string>{"NONE", "Cancel"}));
             answer(std::nullopt);
         },
         empty},
        {"one owned in slot 1: slot 1 offers only NONE, another slot too",
         [&] {
             // An upgrade is offered while more are owned than slots hold. One is owned, so after
             // slot 1 takes it the remainder is 1 - 1 = 0, and slot 1 itself is not offered it
             // again either.
             dive.m_UpgradesOwned[Upgrade_MoreDifficulty] = 1;
             EXPECT_EQ(offered(0), (std::vector<std::string>{"More Difficulty", "NONE", "Cancel"}));
             answer(0);
             EXPECT_EQ(panel.Labels(), empty) << "labels wait for the next input frame";
             // The answer only marks the labels as outdated. The rebuild happens in this call.
             panel.HandleInput();
             EXPECT_EQ(panel.Labels()[0], "SLOT 1: More Difficulty");
             EXPECT_EQ(offered(0), (std::vector<std::string>{"NONE", "Cancel"}));
             answer(std::nullopt);
             EXPECT_EQ(offered(3), (std::vector<std::string>{"NONE", "Cancel"}));
             answer(std::nullopt);
             panel.HandleInput();
         },
         {"SLOT 1: More Difficulty", "SLOT 2: None", "SLOT 3: None", "SLOT 4: None", "SLOT 5: None", "exit"}},
        {"cancel changes nothing; NONE frees it for any slot",
         [&] {
             // The returned rows are not needed here: with nothing free, index 0 is "NONE", which
             // empties the slot. In the next choice index 0 is the freed upgrade.
             offered(0);
             answer(0);  // NONE
             panel.HandleInput();
             EXPECT_EQ(offered(4), (std::vector<std::string>{"More Difficulty", "NONE", "Cancel"}));
             answer(0);
             panel.HandleInput();
         },
         {"SLOT 1: None", "SLOT 2: None", "SLOT 3: None", "SLOT 4: None", "SLOT 5: More Difficulty", "exit"}},
        {"None upgrades are offered only when owned",
         [&] {
             // The four empty slots hold kind 0 too: a fifth is free.
             dive.m_UpgradesOwned[Upgrade_None] = 4;
             EXPECT_EQ(offered(1), (std::vector<std::string>{"NONE", "Cancel"}));
             answer(std::nullopt);
             dive.m_UpgradesOwned[Upgrade_None] = 5;
             EXPECT_EQ(offered(1), (std::vector<std::string>{"None", "NONE", "Cancel"}));
             answer(std::nullopt);
             dive.m_UpgradesOwned[Upgrade_None] = 0;
             panel.HandleInput();
         },
         {"SLOT 1: None", "SLOT 2: None", "SLOT 3: None", "SLOT 4: None", "SLOT 5: More Difficulty", "exit"}},
        {"the choice dialog takes the input: the panel does nothing under it",
         [&] {
             offered(2);
             // Sets up a rebuild that would show if it ran: the flag is raised and slot 1 changed.
             // The flag must survive HandleInput while the dialog is open. The slot is put back
             // before the dialog closes, because the next HandleInput does rebuild.
             panel.m_RebuildDue = true;
             dive.m_UpgradeLoadout[0] = Upgrade_MoreDifficulty;
             panel.HandleInput();
             EXPECT_TRUE(panel.m_RebuildDue.load());
             dive.m_UpgradeLoadout[0] = Upgrade_None;
             answer(std::nullopt);
             panel.HandleInput();
         },
         {"SLOT 1: None", "SLOT 2: None", "SLOT 3: None", "SLOT 4: None", "SLOT 5: More Difficulty", "exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(panel.Labels(), c.labels);
    }

    // "exit": a new run on a new grid with the chosen loadout.
    Rig().m_Health = 0.0f;
    // Moves the tick from 7000 to 8234, which becomes the seed of the new run. The rig's health of
    // 0 must not carry over: the run starts at the maximum of 100.
    clock.AdvanceMs(1234);
    panel.m_ExitCommand.Run();
    EXPECT_FALSE(dive.m_PlayerDead);
    EXPECT_FALSE(dive.m_NewRun);
    EXPECT_EQ(dive.m_RunHealth, 100.0f);
    EXPECT_EQ(dive.m_GenerationSeed, 8234);
    EXPECT_NE(dive.m_GenerationSeed, racedSeed);
    EXPECT_FALSE(IsInModalFocusStack(&panel));
    // The loadout's More Difficulty shaped it: the entrance's rating share starts at 0.15.
    const auto& list = g_CampaignMissions["VelmoraDive"];
    ASSERT_GT(list.size(), 1u);
    // The node's depth as a share of the last node's depth. The expected rating runs from 0.15 at
    // share 0 to 0.91 at share 1.
    const float f = static_cast<float>(list[1]->m_LayoutDepth) / static_cast<float>(list.back()->m_LayoutDepth);
    EXPECT_FLOAT_EQ(list[1]->m_DifficultyRating, 0.15f + (0.91f - 0.15f) * f);
    EXPECT_EQ(g_MissionGrid.size(), list.size()) << "the current campaign's grid is refreshed";
    // Back on the mission screen during the run: the grid stays, the panel stays shut.
    const json grid = Dump();
    // The new-run flag is cleared by now, so the same call that opened the panel before must leave
    // both the grid and the focus alone.
    dive.OnMissionScreenSetUp();
    EXPECT_EQ(Dump(), grid);
    EXPECT_FALSE(IsInModalFocusStack(&panel));
}

// The rebuild hands the drawing one whole menu: a frame never sees it half
// built. Run under KORVANE_SANITIZE=thread too.
TEST_F(RoguelikeRun, RebuildsWhileFramesDraw) {
    VXUpgradeUI& panel = m_Dive->UpgradePanel();
    // Builds the six rows before the thread starts. Otherwise the first frame could find an
    // unbuilt menu and count it as torn.
    panel.Rebuild();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> frames{0};
    std::thread render([&] {
        while (!done.load()) {
            // A frame: the menu's own drawing, then its rows read under the same
            // lock, as one picture.
            std::lock_guard<std::recursive_mutex> lock(panel.m_Menu.m_Mutex);
            // The mutex is recursive, so a lock taken again while drawing on this thread does not
            // block.
            panel.m_Menu.DrawAt(0.5f, 0.5f);
            std::string first;
            // Five slots and "exit" make six rows.
            if (panel.m_Menu.m_Items.size() != 6) ++torn;
            for (const MenuItem* row : panel.m_Menu.m_Items) {
                const std::string label = row->GetLabel();
                if (row == panel.m_Menu.m_Items.front()) first = label;
            }
            // Every slot holds the same kind in this test: one frame, one label set.
            if (!panel.m_Menu.m_Items.empty() && panel.m_Menu.m_Items.size() == 6 &&
                panel.m_Menu.m_Items[4]->GetLabel().substr(8) != first.substr(8))
                ++torn;
            ++frames;
        }
    });
    // Runs for at least 3000 rebuilds and until 50 frames are drawn, so a render thread that
    // starts late still overlaps with rebuilding.
    for (int i = 0; i < 3000 || frames.load() < 50; ++i) {
        for (int32_t& slot : m_Dive->m_UpgradeLoadout) slot = i % 3;
        panel.Rebuild();
    }
    // Has to be set before join(), since the render loop ends only on this flag.
    done = true;
    render.join();
    EXPECT_EQ(torn.load(), 0) << "of " << frames.load() << " frames";
}

}  // namespace campaigntest

// The progress file: what a save writes and a start reads back, the copies it
// keeps, bad files and the options screen's resets.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

#include "campaign/CampaignStartup.h"
#include "campaign/CampaignTestFixture.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "race/Car.h"
#include "support/LogCapture.h"

using campaigntest::CampaignFixture;
using BonusObjective = campaigntest::BonusObjective;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Checks saving and loading of progress.json from both sides. Some tests fill the live campaign,
// call SaveProgress and inspect the JSON; others write JSON by hand, load it and inspect the game.
// Missions, items, the global song list and the selected indices are shared between steps, so
// tests put them back before a load whose effect they measure. Whether a save is the first of the
// run decides if old copies rotate, and ForgetProgressSavedThisRun starts that afresh. The last
// tests cover failed writes and the two resets.
class ProgressPerStatCampaign : public Campaign {
public:
    bool BuysStatPointsPerStat() const override { return true; }
};

class ProgressFile : public CampaignFixture {
protected:
    // Creates the saves folder first, as a test may write a file before any save has been made.
    void Write(const std::string& text) {
        fs::create_directories(m_Folder.Path() / "saves");
        testsupport::WriteFile(m_Folder.Path() / "saves" / "progress.json", text);
    }
    // The start-up's reading of the file (no content packs here).
    void Load() { LoadMissions(); }
    // Parsing throws on malformed text, so a test using this also fails when the save is not valid
    // JSON.
    json SavedJson() const { return json::parse(Saved()); }
};

}  // namespace

// Sets unusual values, saves, compares the text, puts the values back to their start and loads.
// Each field put back can only pass the final checks if the load restored it.
TEST_F(ProgressFile, ASaveReadsBackWithExactKeysCompactAndInByteOrder) {
    MissionNode& ranked = AddMission("Ranked");
    ranked.m_RankedRivals = true;
    ranked.m_Ranks[1] = 140;
    ranked.m_States[1] = 2;
    MissionNode& plain = AddMission("Plain");
    plain.m_OptionalRequirements = {std::make_shared<BonusObjective>(2, 1, 10),
                                    std::make_shared<BonusObjective>(2, 2, 10)};
    plain.m_OptionalRequirements[1]->m_Completed = true;
    // The four slots of these arrays are casual, standard, challenge and ultra, in that order. So
    // m_States[3] is saved as ultrastate, m_Successes[1] as standardsuccesses and m_Failures[2] as
    // challengefailures.
    plain.m_States[0] = 0;
    plain.m_States[3] = 1;
    plain.m_Attempts[3] = 4;
    plain.m_Successes[1] = 3;
    plain.m_Failures[2] = 2;
    plain.m_Feedback[1]["tooSlow"] = 5;
    plain.m_Feedback[2]["crashed"] = 1;
    LoadoutItem& shield = AddItem(Default(), "Shield", 3);
    shield.m_Locked = false;
    shield.m_Purchased = true;
    shield.m_Level = 2;
    shield.m_Slot = 2;
    // Neither unlocked nor bought, so it must be missing from both purchases and unlockedItems in
    // the saved campaign.
    AddItem(Default(), "Locked", 1);
    Default().m_Credits = 420;
    Default().m_MissionDifficulty = 2;
    Default().m_RigClassUnlocked = 3;
    Default().m_StatPointsBought = 6;
    g_SelectedMissionIndices["Default"] = {0, 1, 0, 1};
    // A save takes the rig's allocations and items into the campaign first.
    Car& rig = m_Game->m_PlayerCars[0];
    // Set on the rig and not on the campaign, so finding them in the file proves that the save
    // copied them over. Slot 0 is saved as rigStatPointsHealth and slot 3 as
    // rigStatPointsAcceleration.
    rig.m_StatPoints[0] = 2;
    rig.m_StatPoints[3] = 1;
    rig.m_EquippedItems[2] = &shield;
    Game& game = *m_Game;
    game.m_UnlockedBoost = game.m_UnlockedHyper = game.m_UnlockedShop = true;
    game.m_HighestUnlockedDifficulty = 4;
    game.m_HighestUnlockedRivalDifficulty = 5;
    // Bits 0, 1 and 6 stand for Ruzezi, Reridoda and Brivo. Selecting rig 6 below therefore saves
    // RigSkin as Brivo.
    game.m_BadgeAndSkinMask = 1u | (1u << 1) | (1u << 6);
    game.m_SelectedRig[0] = 6;
    game.m_SelectedRig[1] = static_cast<int16_t>(-1);  // 65535, none
    game.m_TotalPlayTimeSeconds = 12.5f;
    game.m_SavedRaceType = 2;
    game.m_SavedNumRivals = 3;
    game.m_SavedRivalDifficulty = 4;
    game.m_LastPlayedCampaign = "Default";
    auto song = std::make_unique<SongData>();
    song->m_Key = "Thalvex";
    g_SongList.push_back(std::move(song));
    // A locked song beside the open one, so that songUnlocks has something to leave out.
    auto locked = std::make_unique<SongData>();
    locked->m_Key = "Hidden";
    locked->m_Locked = true;
    g_SongList.push_back(std::move(locked));
    game.m_LastSelectedPlayable = g_SongList.front().get();
    RelaxedStore(game.m_PlayerCars[0].m_RigLevel, int32_t{3});
    SaveProgress(false);
    EXPECT_TRUE(Default().m_Started);

    const std::string text = Saved();
    // The JSON library keeps object members sorted, so parsing and dumping again gives the same
    // text only if the save was already compact and sorted. Byte order puts capitals first:
    // RigSkin comes before campaign, and Ultraattempts before bonusObjectives.
    EXPECT_EQ(text, SavedJson().dump()) << "compact, members in byte order";
    // rfind with position 0 can only match at the very start, which makes this a prefix test.
    EXPECT_EQ(text.rfind(R"({"RigSkin":"Brivo","RigSkin2":"None","campaign":"Default","campaign-Default":{)", 0), 0u)
        << text;
    const json saved = SavedJson();
    const json& object = saved["campaign-Default"];
    const json& records = object["progress"];
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["standardRank"], 140);
    // This rank was never set, so 500 is its starting value. Plain has no ranked rivals, and its
    // record below holds no rank keys at all.
    EXPECT_EQ(records[0]["ultraRank"], 500);
    // The full text also pins what is absent: casual has a state but no counters, and the empty
    // ultra feedback gets no key.
    EXPECT_EQ(records[1].dump(),
              R"({"Ultraattempts":4,"Ultrafailures":0,"Ultrasuccesses":0,"bonusObjectives":[false,true],)"
              R"("casualstate":0,"challengeattempts":0,"challengefailures":2,"challengefeedback":{"crashed":1},)"
              R"("challengestate":-1,"challengesuccesses":0,"missionname":"Plain","standardattempts":0,)"
              R"("standardfailures":0,"standardfeedback":{"tooSlow":5},"standardstate":-1,"standardsuccesses":3,)"
              R"("ultrastate":1})");
    EXPECT_EQ(object["purchases"], json({{"Shield", 2}}));
    EXPECT_EQ(object["unlockedItems"], json({"Shield"}));
    // The loadout is keyed by the name of the slot, and slot 2 is written as defense.
    EXPECT_EQ(object["loadout"], json({{"defense", "Shield"}}));
    EXPECT_EQ(object["rigStatPointsHealth"], 2);
    EXPECT_EQ(object["rigStatPointsAcceleration"], 1);
    EXPECT_EQ(object["selectedMissionUltra"], 1);
    // The rig skins keep the order of their bits, as arrays are not sorted the way object members
    // are.
    EXPECT_EQ(saved["unlocks"].dump(),
              R"({"RigSkins":["Ruzezi","Reridoda","Brivo"],"activeItems":false,"boost":true,"difficulty":4,)"
              R"("hyper":true,"passiveItems":false,"rivalDifficulty":5,"shop":true,"steering":false})");
    EXPECT_EQ(saved["songUnlocks"], json({"Thalvex"}));
    EXPECT_EQ(saved["lastPlayedSong"], "Thalvex");
    EXPECT_EQ(saved["difficulty"], 3);

    // Everything back to its start, then read.
    for (MissionNode* mission : {&ranked, &plain}) {
        // -1 means no result yet, whereas 0 is already a saved result, so the states cannot simply
        // be zeroed like the counters below.
        std::fill(std::begin(mission->m_States), std::end(mission->m_States), -1);
        std::fill(std::begin(mission->m_Attempts), std::end(mission->m_Attempts), 0);
        std::fill(std::begin(mission->m_Successes), std::end(mission->m_Successes), 0);
        std::fill(std::begin(mission->m_Failures), std::end(mission->m_Failures), 0);
        for (auto& feedback : mission->m_Feedback) feedback.clear();
        for (auto& objective : mission->m_OptionalRequirements) objective->m_Completed = false;
    }
    ranked.m_Ranks[1] = 100;
    shield.m_Locked = true;
    shield.m_Purchased = false;
    Default().m_Credits = 0;
    Default().m_StatPointsBought = 0;
    std::fill(std::begin(rig.m_StatPoints), std::end(rig.m_StatPoints), 0);
    game.m_UnlockedBoost = game.m_UnlockedHyper = game.m_UnlockedShop = false;
    game.m_BadgeAndSkinMask = 1;
    game.m_SelectedRig[0] = 0;
    // Locked by hand, so that the load has to open it again from songUnlocks.
    g_SongList.front()->m_Locked = true;
    game.m_LastSelectedPlayable = nullptr;
    // Without this the indices set before the save would still be there, and the check after the
    // load would prove nothing.
    g_SelectedMissionIndices.clear();
    Load();
    EXPECT_EQ(ranked.m_States[1], 2);
    EXPECT_EQ(ranked.m_Ranks[1], 140);
    EXPECT_EQ(plain.m_States[3], 1);
    EXPECT_EQ(plain.m_Attempts[3], 4);
    EXPECT_EQ(plain.m_Successes[1], 3);
    EXPECT_EQ(plain.m_Failures[2], 2);
    EXPECT_EQ(plain.m_Feedback[1].at("tooSlow"), 5);
    EXPECT_TRUE(plain.m_OptionalRequirements[1]->m_Completed);
    EXPECT_FALSE(plain.m_OptionalRequirements[0]->m_Completed);
    EXPECT_TRUE(shield.m_Purchased && !shield.m_Locked);
    EXPECT_EQ(shield.m_Level, 2);
    EXPECT_EQ(Default().m_Credits, 420);
    EXPECT_EQ(Default().m_MissionDifficulty, 2);
    EXPECT_EQ(Default().m_RigClassUnlocked, 3);
    // The file holds only the item's name; the load must resolve it to the same catalogue object,
    // hence the pointer comparison.
    EXPECT_EQ(Default().m_Loadout[2], &shield);
    // The campaign's allocations reach the rig when it becomes current.
    EXPECT_EQ(rig.m_StatPoints[0], 2);
    EXPECT_EQ(rig.m_EquippedItems[2], &shield);
    EXPECT_EQ(GetSelectedMissionIndices("Default"), (std::array<int32_t, 4>{0, 1, 0, 1}));
    EXPECT_TRUE(game.m_UnlockedBoost && game.m_UnlockedHyper && game.m_UnlockedShop);
    EXPECT_EQ(game.m_BadgeAndSkinMask, 1u | (1u << 1) | (1u << 6));
    EXPECT_EQ(game.m_SelectedRig[0], 6);
    EXPECT_FALSE(g_SongList.front()->m_Locked);
    EXPECT_EQ(game.m_LastSelectedPlayable.load(), g_SongList.front().get());
    EXPECT_TRUE(Default().m_Started);
    // The list is global and would otherwise carry these songs into the next test.
    g_SongList.clear();
}

// Feeds one campaign object per case to the load and checks that bad values are clamped, replaced
// by a default or passed over, without spoiling their neighbours.
TEST_F(ProgressFile, ReadingFixesWhatIsOutOfRange) {
    // Two missions make 0 and 1 the valid selected indices, so 999 in the table is past the end.
    AddMission("A");
    AddMission("B");
    AddItem(Default(), "Two", 2);
    AddItem(Default(), "Three", 3);
    // The last argument makes this an item that needs no purchase: unlocking it is enough to own
    // it, as the unlockedItems case shows.
    AddItem(Default(), "Free", 1, false);
    Campaign& perStat = AddCampaign(std::make_unique<ProgressPerStatCampaign>(), "PerStat");
    AddMission("P", "PerStat");
    struct Case {
        const char* name;
        const char* campaign;  // the "campaign-Default" object's members
        std::function<bool(Game&, Campaign&)> check;
        // Left empty, this skips the log check for the case.
        const char* logged = "";
    };
    const auto item = [](Campaign& c, const char* name) { return c.FindItemByName(name); };
    // The allocation cases separate two limits. 3 + 3 + 3 + 3 = 12 exceeds the 10 points bought,
    // so all four are dropped. 6 + 2 = 8 would fit, yet the 6 is dropped on its own and the 2
    // stays. A negative one reads 0 and leaves the other alone. In the index case, the absent
    // casual and challenge keys give their defaults 0 and 1, while 999 and -1 both give 0.
    const Case cases[] = {
        {"rig class 7 reads 4", R"("missionRigClass":7)", [](Game&, Campaign& c) { return c.m_RigClassUnlocked == 4; }},
        {"rig class -3 reads 1", R"("missionRigClass":-3)", [](Game&, Campaign& c) { return c.m_RigClassUnlocked == 1; }},
        {"12 stat points read 10", R"("rigStatPoints":12)", [](Game&, Campaign& c) { return c.m_StatPointsBought == 10; }},
        {"-2 stat points read 0", R"("rigStatPoints":-2)", [](Game&, Campaign& c) { return c.m_StatPointsBought == 0; }},
        {"allocations over the points bought are dropped",
         R"("rigStatPoints":10,"rigStatPointsHealth":3,"rigStatPointsCornering":3,"rigStatPointsTopSpeed":3,"rigStatPointsAcceleration":3)",
         [](Game&, Campaign& c) { return c.m_StatAllocations[0] == 0 && c.m_StatAllocations[3] == 0; }},
        {"an allocation of 6 alone is dropped", R"("rigStatPoints":10,"rigStatPointsHealth":6,"rigStatPointsCornering":2)",
         [](Game&, Campaign& c) { return c.m_StatAllocations[0] == 0 && c.m_StatAllocations[1] == 2; }},
        {"a negative allocation reads 0", R"("rigStatPoints":2,"rigStatPointsHealth":-2,"rigStatPointsCornering":2)",
         [](Game&, Campaign& c) { return c.m_StatAllocations[0] == 0 && c.m_StatAllocations[1] == 2; }},
        {"credits -5 read 0", R"("credits":-5)", [](Game&, Campaign& c) { return c.m_Credits == 0; }},
        {"no credits reads 0", R"("missionDifficulty":2)", [](Game&, Campaign& c) { return c.m_Credits == 0; }},
        {"a selected index past the list reads 0, a missing one its default",
         R"("selectedMissionUltra":999,"selectedMissionStandard":-1)",
         [](Game&, Campaign&) { return GetSelectedMissionIndices("Default") == std::array<int32_t, 4>{0, 0, 1, 0}; }},
        {"mission difficulty 9 reads 1", R"("missionDifficulty":9)", [](Game&, Campaign& c) { return c.m_MissionDifficulty == 1; },
         "missionDifficulty 9 outside 0..3; read as 1"},
        {"purchases: -1 and a float buy nothing, 2 buys level 2",
         R"("purchases":{"Two":-1,"Free":1.0,"Three":2})",
         [&](Game&, Campaign& c) {
             // Only whole numbers count: 1.0 is a float and buys nothing. Levels count from 0, so
             // 2 is the last level of the three-level item.
             return !item(c, "Two")->m_Purchased && !item(c, "Free")->m_Purchased && item(c, "Three")->m_Purchased &&
                    item(c, "Three")->m_Level == 2;
         }},
        {"purchases: 7 on two levels is the last, -3 is not bought", R"("purchases":{"Two":7,"Three":-3})",
         [&](Game&, Campaign& c) {
             // 7 is cut to the last level, which is 1 for an item with two levels. -3 leaves the
             // item unbought at level 0 and is logged.
             return item(c, "Two")->m_Purchased && item(c, "Two")->m_Level == 1 && !item(c, "Three")->m_Purchased &&
                    item(c, "Three")->m_Level == 0;
         },
         "purchase of Three at level -3 is below 0"},
        {"unlocked items: names of the catalogue only, a free one is owned",
         R"("unlockedItems":["Free",3,"Nothing","Two"])",
         [&](Game&, Campaign& c) {
             // The number 3 and the unknown name are passed over without stopping the list, since
             // Two, which comes after them, is still unlocked.
             return !item(c, "Free")->m_Locked && item(c, "Free")->m_Purchased && !item(c, "Two")->m_Locked &&
                    !item(c, "Two")->m_Purchased && item(c, "Three")->m_Locked;
         }},
        {"records of other types and unknown names are passed over",
         R"("progress":[3,{"missionname":"Gone","standardstate":2},{"missionname":"A","standardstate":"2","ultrastate":1}])",
         [](Game&, Campaign& c) {
             // A state given as the string "2" is ignored and keeps the -1 set before the load,
             // but ultrastate in the same record is still read. One bad value costs only its own
             // field.
             const MissionNode& a = *GetCampaignMissionsByName("Default")["A"];
             return c.m_Started && a.m_States[1] == -1 && a.m_States[3] == 1;
         }},
        {"the later of two records wins",
         R"("progress":[{"missionname":"A","standardstate":0},{"missionname":"A","standardstate":1}])",
         [](Game&, Campaign&) { return GetCampaignMissionsByName("Default")["A"]->m_States[1] == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one campaign, so items, states, indices and the started flag go back
        // first; otherwise a case could pass on what the one before it left.
        for (const auto& entry : Default().m_Items) {
            entry->m_Locked = true;
            entry->m_Purchased = false;
            entry->m_Level = 0;
        }
        for (const auto& mission : GetCampaignMissions("Default")) std::fill(std::begin(mission->m_States), std::end(mission->m_States), -1);
        g_SelectedMissionIndices.clear();
        Default().m_Started = false;
        Write(std::string(R"({"campaign-Default":{)") + c.campaign + "}}");
        // A fresh capture for each case, begun right before the load, so a message from an earlier
        // case cannot satisfy this one.
        testsupport::LogCapture log;
        Load();
        EXPECT_TRUE(c.check(*m_Game, Default()));
        if (*c.logged) EXPECT_NE(log.Text().find(c.logged), std::string::npos);
    }
    // A campaign buying points per stat keeps allocations beyond the pool.
    Write(R"({"campaign-PerStat":{"rigStatPoints":0,"rigStatPointsHealth":3,"rigStatPointsTopSpeed":2}})");
    // No points are bought here, yet 3 + 2 are allocated. A campaign drawing on a shared pool
    // would drop both; this one keeps them, as its BuysStatPointsPerStat returns true.
    Load();
    EXPECT_EQ(perStat.m_StatAllocations[0], 3);
    // Slot 2 is top speed; with health 0, cornering 1 and acceleration 3 this completes the order
    // of the four stats.
    EXPECT_EQ(perStat.m_StatAllocations[2], 2);
}

// Covers the members beside the campaign objects: unlocks, selected rigs and the last campaign.
// Each case is a whole file, not a fragment as in the test above.
TEST_F(ProgressFile, TheRootsUnlocksRigsAndCampaign) {
    // The name matters: any medal on this mission, even casual state 0, raises the unlocked
    // difficulty from 1 to 3 in the last case.
    MissionNode& finale = AddMission("Mission4-4");
    AddCampaign(std::make_unique<Campaign>(), "Other");
    struct Case {
        const char* name;
        const char* root;
        std::function<bool(Game&)> check;
    };
    // Skin names must match exactly, so "brivo" adds nothing, while Brivo sets bit 6 and Bot bit
    // 4. Bit 0 is set whatever the list holds: 1 + 64 + 16 = 81. In the next case Brivo is not
    // unlocked, so the second rig stays at 0.
    const Case cases[] = {
        {"active items are read as locked", R"({"unlocks":{"activeItems":true,"boost":1}})",
         [](Game& g) { return !g.m_UnlockedActiveItems && !g.m_UnlockedBoost; }},
        {"neither rigClass nor difficulty gives 2", R"({"unlocks":{}})", [](Game& g) { return g.m_HighestUnlockedDifficulty == 2; }},
        {"legacy rigClass 2 gives 3 whatever difficulty holds", R"({"unlocks":{"rigClass":2,"difficulty":4}})",
         [](Game& g) { return g.m_HighestUnlockedDifficulty == 3; }},
        {"rival difficulty above 7 reads 7", R"({"unlocks":{"rivalDifficulty":12}})",
         [](Game& g) { return g.m_HighestUnlockedRivalDifficulty == 7; }},
        {"rig skins: strings of player rigs only", R"({"unlocks":{"RigSkins":["Brivo",7,"None","brivo","Bot"]}})",
         [](Game& g) { return g.m_BadgeAndSkinMask == (1u | 1u << 6 | 1u << 4); }},
        {"RigSkin selects an unlocked rig only", R"({"unlocks":{"RigSkins":["Bot"]},"RigSkin":"Bot","RigSkin2":"Brivo"})",
         [](Game& g) { return g.m_SelectedRig[0] == 4 && g.m_SelectedRig[1] == 0; }},
        {"RigSkin None selects nothing", R"({"unlocks":{"RigSkins":["Bot"]},"RigSkin":"None","RigSkin2":5})",
         [](Game& g) { return g.m_SelectedRig[0] == 0 && g.m_SelectedRig[1] == 0; }},
        {"the title's last campaign", R"({"campaign":"Other"})",
         [](Game& g) { return g.m_LastPlayedCampaign == "Other" && g.m_CurrentCampaign->m_Name == "Other"; }},
        {"an unknown campaign keeps Default", R"({"campaign":"Gone"})",
         [](Game& g) { return g.m_LastPlayedCampaign == "Default" && g.m_CurrentCampaign->m_Name == "Default"; }},
        {"a medal on Mission4-4 opens the hard songs",
         R"({"campaign-Default":{"progress":[{"missionname":"Mission4-4","casualstate":0}]},"unlocks":{"difficulty":1}})",
         [](Game& g) { return g.m_HighestUnlockedDifficulty == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may switch to the other campaign, so every case starts again from Default.
        m_Game->SetCurrentCampaign(&Default());
        m_Game->m_LastPlayedCampaign = "Default";
        m_Game->m_SelectedRig[0] = m_Game->m_SelectedRig[1] = 0;
        // Set to true so that the first case shows the load taking it away: its boost is the
        // number 1, not a boolean.
        m_Game->m_UnlockedBoost = true;
        std::fill(std::begin(finale.m_States), std::end(finale.m_States), -1);
        Write(c.root);
        Load();
        EXPECT_TRUE(c.check(*m_Game));
    }
}

// A save does not start from an empty file: it keeps campaign data it does not know and updates
// the records it does.
TEST_F(ProgressFile, SavesMergeWithWhatTheFileHeld) {
    AddMission("A").m_States[1] = 2;
    // A record of a mission not loaded, a duplicate and keys of our own.
    Write(R"({"campaign-Default":{"progress":[{"missionname":"A","note":"first"},{"missionname":"Gone","standardstate":1},)"
          R"({"missionname":"A","note":"second"}],"extra":true},"rootOnly":1})");
    // No load comes before this save, so the notes and the extra key can only survive because the
    // save itself reads the existing file.
    SaveProgress(false);
    const json saved = SavedJson();
    const json& records = saved["campaign-Default"]["progress"];
    // Nothing is merged or removed: both records of A and the one of the unloaded mission stay, in
    // their old order.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["note"], "first");
    EXPECT_EQ(records[1]["missionname"], "Gone");
    EXPECT_EQ(records[2]["note"], "second");
    // The live state goes into the last of the duplicates, which is also the one that wins when
    // the file is read.
    EXPECT_EQ(records[2]["standardstate"], 2);
    EXPECT_EQ(saved["campaign-Default"]["extra"], true);
    // Unknown keys survive inside a campaign object but not at the root.
    EXPECT_FALSE(saved.contains("rootOnly"));

    // The legacy layout: "Default" at the root, written back under its own object.
    Write(R"({"progress":[{"missionname":"A","standardstate":1,"standardsuccesses":4}],"credits":75})");
    // Must run before the save, so that the credits and successes found at the root are in the
    // live campaign when it is written out.
    Load();
    EXPECT_EQ(Default().m_Credits, 75);
    EXPECT_EQ(GetCampaignMissionsByName("Default")["A"]->m_Successes[1], 4);
    SaveProgress(false);
    const json rewritten = SavedJson();
    // The old root members must go once they are moved; otherwise the file would hold the same
    // progress twice.
    EXPECT_FALSE(rewritten.contains("progress") || rewritten.contains("credits"));
    EXPECT_EQ(rewritten["campaign-Default"]["credits"], 75);
    EXPECT_EQ(rewritten["campaign-Default"]["progress"][0]["standardsuccesses"], 4);
}

// Follows the chain of old copies through a full set, a repeated save, a set with gaps and a
// blocked last copy.
TEST_F(ProgressFile, TheFirstSaveOfARunKeepsTenCopies) {
    const fs::path saves = m_Folder.Path() / "saves";
    fs::create_directories(saves);
    const auto copy = [&](int n) { return saves / ("oldprogress" + std::to_string(n) + ".json"); };
    Write(R"({"credits":1})");
    // Each copy holds its own number, so its text tells where it came from after a shift.
    for (int n = 1; n <= 10; ++n) testsupport::WriteFile(copy(n), std::to_string(n));
    SaveProgress(false);
    EXPECT_EQ(testsupport::ReadFile(copy(1)), R"({"credits":1})");
    // Every copy moves up by one: copy 2 now reads 1, and copy 10 reads 9. The old tenth copy is
    // gone.
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(testsupport::ReadFile(copy(n)), std::to_string(n - 1)) << n;
    // Later saves of the run rotate nothing unless asked to.
    const std::string first = Saved();
    SaveProgress(false);
    EXPECT_EQ(testsupport::ReadFile(copy(1)), R"({"credits":1})");
    SaveProgress(true);
    // The save before this one changed nothing in the state, so the file being copied still equals
    // the text kept in first.
    EXPECT_EQ(testsupport::ReadFile(copy(1)), first);
    EXPECT_EQ(testsupport::ReadFile(copy(2)), R"({"credits":1})");

    // Missing copies are skipped.
    for (int n = 1; n <= 10; ++n) fs::remove(copy(n));
    testsupport::WriteFile(copy(3), "3");
    // Makes the next save count as the first of a run again, which is what triggers a rotation
    // without asking for one.
    ForgetProgressSavedThisRun();
    SaveProgress(false);
    EXPECT_TRUE(fs::exists(copy(1)));
    // The progress file became copy 1 and copy 3 became copy 4. Copies 2 and 3 stay empty, as
    // there was no copy 1 or 2 to move into them.
    EXPECT_FALSE(fs::exists(copy(2)) || fs::exists(copy(3)));
    EXPECT_EQ(testsupport::ReadFile(copy(4)), "3");

    // A step that fails is logged and passed over; the save goes on.
    fs::create_directories(copy(10) / "in the way");
    testsupport::WriteFile(copy(9), "9");
    ForgetProgressSavedThisRun();
    // A value no earlier save wrote, so finding it in the file proves that this save went through
    // despite the failed steps.
    Default().m_Credits = 123;
    {
        testsupport::LogCapture log;
        SaveProgress(false);
        const std::string text = log.Text();
        EXPECT_NE(text.find("progress backup: could not delete"), std::string::npos) << text;
        EXPECT_NE(text.find("progress backup: could not rename"), std::string::npos) << text;
    }
    // Copy 9 could not move and is still whole. No copy 8 exists at this point that could be moved
    // over it.
    EXPECT_EQ(testsupport::ReadFile(copy(9)), "9");
    EXPECT_EQ(SavedJson()["campaign-Default"]["credits"], 123);
}

// An unreadable file must not be lost: the load treats it as missing, and the next save moves its
// text to the first copy before writing a new file.
TEST_F(ProgressFile, BadFilesReadAsMissingAndTheirTextIsKept) {
    // Plain text, an object cut off in the middle, and 600 nested arrays. The last one is closed
    // properly but has to be refused in the same way.
    const std::string texts[] = {"not json", R"({"campaign-Default":{"credits":)", std::string(600, '[') + std::string(600, ']')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        // Both are set so the two effects can be told apart: a bad file clears the started flag
        // but leaves the credits at 50.
        Default().m_Started = true;
        Default().m_Credits = 50;
        Write(text);
        testsupport::LogCapture log;
        Load();
        EXPECT_NE(log.Text().find("invalid JSON in saves\\progress.json"), std::string::npos);
        EXPECT_FALSE(Default().m_Started);
        EXPECT_EQ(Default().m_Credits, 50);
        // Without this only the first round would rotate, and the later bad texts would be
        // overwritten without a copy.
        ForgetProgressSavedThisRun();
        SaveProgress(false);
        EXPECT_EQ(testsupport::ReadFile(m_Folder.Path() / "saves" / "oldprogress1.json"), text);
    }
    // Values of other types take the defaults.
    Write(R"({"campaign-Default":{"credits":"9","missionDifficulty":[2],"progress":{}},"unlocks":[1],"RigSkin":4,"songUnlocks":"x"})");
    // The last save in the loop marked the campaign as started. Cleared here, the flag shows that
    // a progress value of the wrong type starts nothing.
    Default().m_Started = false;
    Load();
    EXPECT_EQ(Default().m_Credits, 0);
    EXPECT_EQ(Default().m_MissionDifficulty, 1);
    EXPECT_FALSE(Default().m_Started);
}

// Fails a save in two ways, first with a folder in the file's place and then with a write that
// breaks off. Neither may mark the campaign as started, which a successful save does.
TEST_F(ProgressFile, AFailedWriteKeepsTheOldFileAndMarksNothingStarted) {
    // A folder where the file should be.
    fs::create_directories(m_Folder.Path() / "saves" / "progress.json");
    Default().m_Credits = 60;
    {
        testsupport::LogCapture log;
        SaveProgress(false);
        const std::string text = log.Text();
        EXPECT_NE(text.find("NOT SAVED FAILED TO"), std::string::npos) << text;
        EXPECT_NE(text.find("saves\\progress.json"), std::string::npos) << text;
    }
    EXPECT_FALSE(Default().m_Started);
    EXPECT_EQ(Default().m_Credits, 60);
    // The folder has to go before the second half, which needs a good file to protect.
    fs::remove_all(m_Folder.Path() / "saves" / "progress.json");

    SaveProgress(false);
    const std::string good = Saved();
    // The good save has just set this flag, so it is cleared to see whether the failing save sets
    // it again.
    Default().m_Started = false;
    // Makes the new text differ from the good one; with equal texts the comparison below could not
    // tell whether the old file was kept.
    Default().m_Credits = 70;
    // Arms one failure for the next write, so it stands directly before the save it is meant for.
    // The write stops after 20 bytes, and the old file must still be complete.
    FileSystem::FailNextAtomicWriteAfterBytes(20);
    {
        testsupport::LogCapture log;
        SaveProgress(false);
        EXPECT_NE(log.Text().find("NOT SAVED FAILED TO WRITE saves\\progress.json"), std::string::npos);
    }
    EXPECT_EQ(Saved(), good);
    EXPECT_FALSE(Default().m_Started);
}

// Gives nearly everything a value away from its start, resets, and then checks two lists: what
// went back and what stayed.
TEST_F(ProgressFile, ResetProgressClearsTheCampaignAndKeepsTheRest) {
    Game& game = *m_Game;
    MissionNode& mission = AddMission("A");
    mission.m_States[1] = 2;
    mission.m_Attempts[1] = 3;
    mission.m_Feedback[1]["x"] = 1;
    mission.m_Ranks[1] = 900;
    mission.m_OptionalRequirements = {std::make_shared<BonusObjective>(2, 1, 10)};
    mission.m_OptionalRequirements[0]->m_Completed = true;
    AddCampaign(std::make_unique<Campaign>(), "Other");
    // Progress in a second campaign, to see how far the reset reaches: its mission state stays,
    // but its selected indices go back to 0.
    MissionNode& elsewhere = AddMission("B", "Other");
    elsewhere.m_States[2] = 1;
    g_SelectedMissionIndices["Other"] = {1, 2, 3, 4};
    LoadoutItem& item = AddItem(Default(), "Shield", 2);
    item.m_Locked = false;
    item.m_Purchased = true;
    item.m_Level = 1;
    item.m_NewMarker = true;
    Default().m_Loadout[0] = &item;
    Default().m_StatAllocations[1] = 2;
    game.m_UnlockedBoost = game.m_UnlockedShop = game.m_UnlockedActiveItems = true;
    game.m_HighestUnlockedDifficulty = 4;
    game.m_BadgeAndSkinMask = 3;
    {
        // The queue of pending unlocks is guarded by this mutex. The block ends the lock before
        // the reset, which empties that queue.
        std::lock_guard<std::mutex> lock(game.m_ShopMutex);
        game.m_PendingUnlocks = {"boost"};
    }
    Default().m_Credits = 999;
    Default().m_MissionDifficulty = 3;
    Default().m_StatPointsBought = 7;
    Default().m_RigClassUnlocked = 3;
    Default().m_RigClass = 3;
    // Another campaign is current when the reset starts, so the check below shows that the reset
    // makes its own campaign current.
    game.SetCurrentCampaign(game.m_Campaigns.back().get());
    // Drains messages left from the setup, so that the list compared below holds only those of the
    // reset.
    TakeScreenMessages(game);
    // Gives the backup a file to copy, with a text that is easy to recognise in the first old
    // copy.
    Write("{}");

    Default().ResetProgress();
    EXPECT_EQ(game.m_CurrentCampaign, &Default());
    EXPECT_EQ(TakeScreenMessages(game), (std::vector<std::string>{"making save backup...", "done"}));
    // A save with a backup first, then one without; the last holds the reset.
    EXPECT_EQ(testsupport::ReadFile(m_Folder.Path() / "saves" / "oldprogress1.json"), "{}");
    // A second copy would mean that the reset's last save had rotated too, pushing the state from
    // before the reset further back.
    EXPECT_FALSE(fs::exists(m_Folder.Path() / "saves" / "oldprogress2.json"));
    EXPECT_EQ(SavedJson()["campaign-Default"]["credits"], 50);
    EXPECT_EQ(SavedJson()["campaign-Default"]["progress"][0]["standardstate"], -1);
    // Copied into a vector because arrays do not compare by content, and a failure then prints all
    // four states.
    EXPECT_EQ(std::vector<int>(std::begin(mission.m_States), std::end(mission.m_States)), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_FALSE(mission.m_OptionalRequirements[0]->m_Completed);
    EXPECT_EQ(mission.m_Attempts[1], 0);
    EXPECT_EQ(mission.m_Ranks[1], 100);
    EXPECT_EQ(GetSelectedMissionIndices("Other"), (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(game.m_UnlockedBoost || game.m_UnlockedShop || game.m_UnlockedActiveItems);
    EXPECT_TRUE(item.m_Locked);
    EXPECT_FALSE(item.m_Purchased || item.m_NewMarker);
    EXPECT_EQ(item.m_Level, 0);
    // Every rig is checked, as equipped items and stat points live on the rigs as well as in the
    // campaign.
    for (const Car& rig : game.m_PlayerCars) {
        EXPECT_EQ(rig.m_EquippedItems[0], nullptr);
        EXPECT_EQ(rig.m_StatPoints[1], 0);
    }
    EXPECT_EQ(Default().m_Loadout[0], nullptr);
    EXPECT_EQ(Default().m_StatAllocations[1], 0);
    EXPECT_TRUE(game.m_PendingUnlocks.empty());
    // 50 is the amount a campaign starts with; the 999 from before is replaced, not reduced.
    EXPECT_EQ(Default().m_Credits, 50);
    EXPECT_EQ(Default().m_StatPointsBought, 0);
    EXPECT_EQ(Default().m_RigClassUnlocked, 1);
    EXPECT_EQ(Default().m_RigClass, -1);
    // What the reset keeps.
    EXPECT_EQ(Default().m_MissionDifficulty, 3);
    EXPECT_EQ(mission.m_Feedback[1].at("x"), 1);
    EXPECT_EQ(game.m_HighestUnlockedDifficulty, 4);
    EXPECT_EQ(game.m_BadgeAndSkinMask, 3u);
    EXPECT_EQ(elsewhere.m_States[2], 1);
}

// Takes back what was bought and pays all results anew, so the credits depend on the missions
// alone and not on what was left over.
TEST_F(ProgressFile, ResetPurchasesPaysEveryResultAgain) {
    Game& game = *m_Game;
    MissionNode& gold = AddMission("Gold");
    gold.m_Bounty = 100;
    gold.m_States[1] = 2;
    gold.m_Unlocks = {"shop"};
    // Already completed, so its 25 are paid again. The second objective is not, so its 40 must not
    // appear in the sum.
    auto bonus = std::make_shared<BonusObjective>(-1, 1, 25);
    bonus->m_Completed = true;
    gold.m_OptionalRequirements = {bonus, std::make_shared<BonusObjective>(2, 1, 40)};
    MissionNode& standardOnly = AddMission("Tutorial");
    standardOnly.m_Bounty = 10;
    standardOnly.m_StandardDifficultyOnly = true;
    // Pays its bounty once for the mission and not once per medal, so gold here is worth 10 and
    // not 30.
    standardOnly.m_BountyForEachMedal = false;
    standardOnly.m_States[1] = 2;
    LoadoutItem& bought = AddItem(Default(), "Shield", 2);
    bought.m_Locked = false;
    bought.m_Purchased = true;
    bought.m_Level = 1;
    // Must leave no trace in the result: the sum starts from 50 and not from these 3.
    Default().m_Credits = 3;
    Default().m_StatPointsBought = 4;
    game.m_UnlockedShop = true;

    Default().ResetPurchases();
    EXPECT_EQ(TakeScreenMessages(game), (std::vector<std::string>{"making save backup...", "done"}));
    // 50 to start, 300 for the gold, the 25 bonus already earned, 10 for the tutorial.
    EXPECT_EQ(Default().m_Credits, 385);
    EXPECT_FALSE(gold.m_OptionalRequirements[1]->m_Completed);
    EXPECT_EQ(gold.m_States[1], 2);
    EXPECT_EQ(standardOnly.m_States[1], 2);
    // Only the purchase is undone; the item stays unlocked and can be bought again.
    EXPECT_FALSE(bought.m_Locked);
    EXPECT_FALSE(bought.m_Purchased);
    EXPECT_EQ(Default().m_StatPointsBought, 0);
    EXPECT_EQ(Default().m_MissionDifficulty, 3);
    // Paying the gold again must not queue the mission's shop unlock for announcement a second
    // time.
    EXPECT_TRUE(game.m_PendingUnlocks.empty());
    EXPECT_EQ(SavedJson()["campaign-Default"]["credits"], 385);
}

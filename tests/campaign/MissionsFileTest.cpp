/*
 * Tests how the missions.json files of the base content and of packs become campaigns, missions
 * and requirement objects. The first test calls MissionRequirement::Create directly; the others
 * use a fixture that writes JSON into a temporary asset folder, registers packs on the game, and
 * then runs discovery and loading. Results are read back from the game's campaign list, from
 * global maps keyed by campaign name, and from captured log text and on-screen messages. Because
 * those maps outlive a game object, they are cleared around each fixture test and between the
 * cases of a table. Files and packs must be written before Load() runs.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignStartup.h"
#include "campaign/MissionFile.h"
#include "campaign/MissionNode.h"
#include "campaign/VelmoraDiveCampaign.h"
#include "campaign/requirements/AccuracyRequirement.h"
#include "campaign/requirements/BarrierCollisionsRequirement.h"
#include "campaign/requirements/BatteryRequirement.h"
#include "campaign/requirements/BoostCountRequirement.h"
#include "campaign/requirements/BoostThroughStraightsReq.h"
#include "campaign/requirements/CheckpointAccuracyRequirement.h"
#include "campaign/requirements/CheckpointMissesRequirement.h"
#include "campaign/requirements/CheckpointRaceRequirement.h"
#include "campaign/requirements/CheckpointSpeedRequirement.h"
#include "campaign/requirements/CollectCoinsRequirement.h"
#include "campaign/requirements/CollectRequirement.h"
#include "campaign/requirements/CollisionsRequirement.h"
#include "campaign/requirements/ComboRequirement.h"
#include "campaign/requirements/CompleteHypersReq.h"
#include "campaign/requirements/DamageTakenRequirement.h"
#include "campaign/requirements/DataStabilityTest.h"
#include "campaign/requirements/DeepSequenceRequirement.h"
#include "campaign/requirements/DestroyRequirement.h"
#include "campaign/requirements/DischargeRequirement.h"
#include "campaign/requirements/DroppedHoldsRequirement.h"
#include "campaign/requirements/HitHyperNotesReq.h"
#include "campaign/requirements/HyperThroughTurnsReq.h"
#include "campaign/requirements/MissFewerThanRequirement.h"
#include "campaign/requirements/NoBoostRequirement.h"
#include "campaign/requirements/PaceCarRaceRequirement.h"
#include "campaign/requirements/PlaceRequirement.h"
#include "campaign/requirements/RankedRaceRequirement.h"
#include "campaign/requirements/SanityRequirement.h"
#include "campaign/requirements/SneakPastBotsRequirement.h"
#include "campaign/requirements/SpeedStabilityTest.h"
#include "campaign/requirements/SpeedThresholdRequirement.h"
#include "campaign/requirements/SpyRequirement.h"
#include "campaign/requirements/StatPointsRequirement.h"
#include "campaign/requirements/StealthRequirement.h"
#include "campaign/requirements/SurvivalRequirement.h"
#include "campaign/requirements/TimeRequirement.h"
#include "campaign/requirements/TopSpeedRequirement.h"
#include "core/CoreTestSupport.h"
#include "support/LogCapture.h"
#include "support/MissionMaps.h"
#include "support/PackFixture.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

// Compares whole strings, not parts of them. A check for "unknown mission requirement: " therefore
// passes only if one message is exactly that text, with nothing after the space.
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A game whose asset folder is a fresh folder with packs are written as folders or archives.
class MissionsFileTest : public ::testing::Test {
protected:
    // The game has to point at the temporary folder before a test calls Load(). The maps are
    // cleared here as well as in TearDown, so missions left by an earlier test in the same process
    // can't be found by this one.
    void SetUp() override {
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        testsupport::ClearMissionMaps();
    }
    // Runs before the fixture's members are destroyed, so the maps are emptied while the game and
    // the folder still exist.
    void TearDown() override { testsupport::ClearMissionMaps(); }
    void WriteBase(const std::string& text) { testsupport::WriteFile(m_Dir.Path() / "Songs" / "missions.json", text); }
    // A pack registered under its product name; an archive when the folder ends in ".zip".
    void AddPack(const std::string& product, const std::string& folder, const std::string& text) {
        // A fatal assertion in a helper leaves only the helper. If writing fails, the pack isn't
        // registered, but the calling test carries on and its later checks will probably fail too.
        ASSERT_TRUE(testsupport::WritePack(m_Dir.Path() / "DLC", folder, {{"Songs/missions.json", text}}));
        m_Game->m_DlcFolderByName[product] = folder;
        // Packs are appended in the order of the AddPack calls. PacksCampaignsAndPrerequisites
        // relies on this order when it expects a later pack to override a title and to add its
        // missions after those of an earlier one.
        m_Game->m_ContentRoots.push_back(folder);
    }
    // The order matters: DigUpCampaigns finds the campaigns named by packs, and LoadMissions then
    // fills them. A base file that names a campaign no pack has announced is reported and its
    // missions are left out, as BadFilesAreLoggedAndSkipped shows.
    void Load() {
        DigUpCampaigns();
        LoadMissions();
    }
    // Looks the mission up by indexing, so an unknown name is expected to give null instead of
    // failing. Callers should assert on the pointer before using it.
    MissionNode* Mission(const std::string& name, const std::string& campaign = "Default") {
        return g_CampaignMissionsByName[campaign][name];
    }
    // One mission object in the base file of "Default".
    MissionNode* LoadOne(const json& mission) {
        // The explicit json::array keeps a single mission a list of one. With bare braces,
        // nlohmann's initializer rules make it easy to end up with another shape. No "campaign"
        // key is written, so the mission lands in "Default".
        WriteBase(json{{"missions", json::array({mission})}}.dump());
        Load();
        return Mission(mission.value("name", ""));
    }

    // Declared before m_Game, so it is destroyed after it: the folder object outlives the game
    // that holds its path.
    testsupport::TempDir m_Dir;
    ScopedGame m_Game;
};

}  // namespace

TEST(MissionRequirementFactory, EachTypeMakesItsClass) {
    // Create reports unknown types on the game's screen, so a game must exist even though no
    // mission is loaded here.
    ScopedGame game;
    // Pairs each type string with the exact class it must produce. Several strings share a class:
    // "boostCount" and "chargedBoostCount" both give BoostCountRequirement, for example. With five
    // such pairs, the 42 strings lead to 37 classes. Case matters, and the spellings are mixed
    // ("topSpeed" but "SpeedWhileDrafting"), so copy them exactly.
    const std::vector<std::pair<const char*, std::type_index>> cases = {
        {"time", typeid(TimeRequirement)}, {"topSpeed", typeid(TopSpeedRequirement)},
        {"SpeedWhileDrafting", typeid(TopSpeedRequirement)}, {"damageTaken", typeid(DamageTakenRequirement)},
        {"place", typeid(PlaceRequirement)}, {"PaceCarRace", typeid(PaceCarRaceRequirement)},
        {"SpeedStabilityTest", typeid(SpeedStabilityTest)}, {"DataStabilityTest", typeid(DataStabilityTest)},
        {"combo", typeid(ComboRequirement)}, {"missFewerThan", typeid(MissFewerThanRequirement)},
        {"accuracy", typeid(AccuracyRequirement)}, {"boostCount", typeid(BoostCountRequirement)},
        {"chargedBoostCount", typeid(BoostCountRequirement)}, {"noBoosts", typeid(NoBoostRequirement)},
        {"battery", typeid(BatteryRequirement)}, {"collect", typeid(CollectRequirement)},
        {"collectcoins", typeid(CollectCoinsRequirement)}, {"noDroppedHolds", typeid(DroppedHoldsRequirement)},
        {"noCollisions", typeid(CollisionsRequirement)}, {"barrierCollisions", typeid(BarrierCollisionsRequirement)},
        {"noStaticDischarge", typeid(DischargeRequirement)}, {"dischargeOnRival", typeid(DischargeRequirement)},
        {"survive", typeid(SurvivalRequirement)}, {"rankedRace", typeid(RankedRaceRequirement)},
        {"spy", typeid(SpyRequirement)}, {"sanity", typeid(SanityRequirement)},
        {"lowSanity", typeid(SanityRequirement)}, {"speedThreshold", typeid(SpeedThresholdRequirement)},
        {"stealth", typeid(StealthRequirement)}, {"sneakPastBots", typeid(SneakPastBotsRequirement)},
        {"completeHypers", typeid(CompleteHypersReq)}, {"hitHyperNotes", typeid(HitHyperNotesReq)},
        {"HyperThroughTurns", typeid(HyperThroughTurnsReq)}, {"BoostThroughStraights", typeid(BoostThroughStraightsReq)},
        {"checkpoints", typeid(CheckpointRaceRequirement)},
        {"CheckpointMissesRequirement", typeid(CheckpointMissesRequirement)},
        {"CheckpointSpeedRequirement", typeid(CheckpointSpeedRequirement)},
        {"CheckpointAccuracyRequirement", typeid(CheckpointAccuracyRequirement)},
        {"destroyBots", typeid(DestroyRequirement)}, {"destroyBarriers", typeid(DestroyRequirement)},
        {"statPoints", typeid(StatPointsRequirement)}, {"DeepSequence", typeid(DeepSequenceRequirement)},
    };
    // Guards the table itself: a row lost or added by accident stops the test. Change the number
    // together with the rows.
    ASSERT_EQ(cases.size(), 42u);
    for (const auto& [type, kind] : cases) {
        std::unique_ptr<MissionRequirement> made = MissionRequirement::Create({{"type", type}});
        ASSERT_TRUE(made) << type;
        // typeid on the dereferenced pointer gives the dynamic type, so the match must be exact; a
        // class derived from the expected one would fail.
        EXPECT_EQ(std::type_index(typeid(*made)), kind) << type;
        // A requirement class that forgets to override Clone and inherits its parent's would
        // return an object of the parent class. Comparing the copy's dynamic type catches that.
        const std::unique_ptr<MissionRequirement> copy = made->Clone();
        EXPECT_EQ(std::type_index(typeid(*copy)), kind) << type;
    }
    // Settings of the construction table.
    EXPECT_EQ(static_cast<BoostCountRequirement&>(*MissionRequirement::Create({{"type", "boostCount"}, {"count", 4}}))
                  .m_Description,
              "Use your SPEED BOOST ability at least 4 times.");
    EXPECT_EQ(MissionRequirement::Create({{"type", "place"}, {"place", 7}})->Description(), "Finish in place: 7");
    // The JSON gives no count, so the 3 is the default for this type. The static_cast relies on
    // the loop above having shown that "HyperThroughTurns" makes this class.
    EXPECT_EQ(static_cast<HyperThroughTurnsReq&>(*MissionRequirement::Create({{"type", "HyperThroughTurns"}})).m_TargetCount,
              3);
    // Wrong case, a number and no type: unknown, shown on screen.
    for (const json& object : {json{{"type", "Time"}}, json{{"type", 5}}, json::object()}) {
        // Create returns null for a type it can't match instead of throwing, even when "type" is a
        // number or is absent.
        EXPECT_FALSE(MissionRequirement::Create(object)) << object.dump();
        EXPECT_TRUE(Contains(TakeScreenMessages(*game), "unknown mission requirement: ")) << object.dump();
    }
    // An element that isn't an object also gives null. No screen message is expected or ruled out
    // for it.
    EXPECT_FALSE(MissionRequirement::Create(json::array()));
}

TEST_F(MissionsFileTest, MissionKeysAndTheirDefaults) {
    // One row of the table: the keys of a mission, without its name, and the checks to run on the
    // node loaded from them.
    struct Case {
        const char* name;
        json mission;
        std::function<void(const MissionNode&)> check;
    };
    const json survive = {{"type", "survive"}};
    const std::vector<Case> cases = {
        {"tiers fall back to separate objects", {{"standardrequirements", {survive}}},
         [](const MissionNode& m) {
             // Tiers run from 1 to 3 and index the array directly; slot 0 stays empty. The single
             // standard requirement must appear once in each tier, carrying that tier's number.
             for (int t = 1; t <= 3; ++t) {
                 ASSERT_EQ(m.m_Requirements[t].size(), 1u) << t;
                 EXPECT_EQ(m.m_Requirements[t][0]->m_Tier, t);
             }
             // Compares pointers. Each object stores its own m_Tier, so one object shared between
             // tiers could hold only the last number written. Tiers 1 and 3 need no comparison,
             // since the loop above already demands different numbers of them.
             EXPECT_NE(m.m_Requirements[1][0], m.m_Requirements[2][0]);
             EXPECT_NE(m.m_Requirements[2][0], m.m_Requirements[3][0]);
             EXPECT_TRUE(m.m_Requirements[0].empty());
         }},
        {"ultra without challenge",
         {{"standardrequirements", {survive}}, {"ultrarequirements", {survive, survive}}},
         [](const MissionNode& m) {
             // Tier 2 has no list of its own and falls back to the one standard requirement, while
             // tier 3 uses its own two. The fallback is decided tier by tier.
             EXPECT_EQ(m.m_Requirements[2].size(), 1u);
             EXPECT_EQ(m.m_Requirements[3].size(), 2u);
         }},
        {"bonus objectives by their difficulty",
         {{"bounty", 40},
          {"optionalrequirements",
           {{{"type", "survive"}, {"difficulty", "challenge"}, {"bounty", 7}},
            {{"type", "survive"}, {"difficulty", "standard"}},
            {{"type", "survive"}, {"difficulty", "casual"}}}}},
         [](const MissionNode& m) {
             // Three entries give four objects because "challenge" counts for tiers 2 and 3 and
             // needs one object for each. "standard" counts for tier 1 only. The casual entry is
             // still at index 2, so the extra object isn't inserted next to its source.
             ASSERT_EQ(m.m_OptionalRequirements.size(), 4u);
             EXPECT_EQ(m.BonusObjectivesFor(2).size(), 1u);
             ASSERT_EQ(m.BonusObjectivesFor(3).size(), 1u);
             // The tier 3 object of the challenge entry keeps that entry's own bounty of 7; the
             // mission's 40 is used only where an entry gives none.
             EXPECT_EQ(m.BonusObjectivesFor(3)[0]->m_Bounty, 7);
             ASSERT_EQ(m.BonusObjectivesFor(1).size(), 1u);
             EXPECT_EQ(m.BonusObjectivesFor(1)[0]->m_Bounty, 40);  // the mission's bounty
             EXPECT_TRUE(m.BonusObjectivesFor(1)[0]->m_Optional);
             EXPECT_EQ(m.m_OptionalRequirements[2]->m_Tier, 4);  // casual: no tier
         }},
        {"battery and time", {{"standardrequirements", {{{"type", "battery"}}, {{"type", "time"}}}}},
         [](const MissionNode& m) {
             // The battery entry gives no amount, so 100 is the default target. Requirements can
             // also set fields on the mission itself, as the time entry does below.
             EXPECT_FLOAT_EQ(m.m_BatteryTarget, 100.0f);
             EXPECT_TRUE(m.m_HasTimeLimit);
         }},
        {"an unknown and a non-object element are dropped",
         {{"standardrequirements", {{{"type", "Time"}}, 3, survive}}},
         [](const MissionNode& m) { EXPECT_EQ(m.m_Requirements[1].size(), 1u); }},
        {"defaults of a race", json::object(),
         [](const MissionNode& m) {
             // An empty mission object must still load as a complete race. These values are what
             // authors get when they leave a key out, so changing a default changes existing
             // missions.
             EXPECT_EQ(m.m_NumRivals, 5);
             EXPECT_EQ(m.m_Type, 2);
             EXPECT_TRUE(m.m_BoostEnabled);
             EXPECT_TRUE(m.m_RivalRigs.empty());  // one random look
             EXPECT_EQ(m.m_RivalType, 0);
             EXPECT_EQ(m.m_GameMode, 3);
             EXPECT_EQ(m.m_Song, nullptr);
             EXPECT_FLOAT_EQ(m.m_PlainRubberBandingAmount, 0.2f);
             EXPECT_EQ(m.m_DifficultyRating, 0.0f);  // logged
             EXPECT_EQ(std::vector<int32_t>(m.m_SongDifficulty, m.m_SongDifficulty + 4),
                       (std::vector<int32_t>{0, 0, 0, 1}));
         }},
        {"solo speed", {{"type", "solospeed"}}, [](const MissionNode& m) { EXPECT_EQ(m.m_NumRivals, 0); }},
        {"solo score", {{"type", "soloscore"}, {"rivaltype", "sideways"}},
         [](const MissionNode& m) {
             EXPECT_EQ(m.m_NumRivals, 0);
             EXPECT_EQ(m.m_Type, 1);
             // The unknown word "sideways" gives the same 0 as a missing key.
             EXPECT_EQ(m.m_RivalType, 0);
         }},
        {"rival rigs keep integers", {{"rivalRigs", {2, 3.5, 4}}, {"rivaltype", "patrol"}},
         [](const MissionNode& m) {
             // The 3.5 is dropped, not rounded, so the list gets shorter and later entries move
             // up.
             EXPECT_EQ(m.m_RivalRigs, (std::vector<int32_t>{2, 4}));
             EXPECT_EQ(m.m_RivalType, 4);
         }},
        {"hard to expert", {{"difficulties", {"hard", "expert"}}},
         [](const MissionNode& m) {
             // Slots 1 and 2 hold the two words, slot 0 is one step below the first and slot 3 one
             // step above the second, all held to 0..4. Here hard is 3 and expert is 4, so the
             // result is 2, 3, 4 and 5 held to 4.
             EXPECT_EQ(std::vector<int32_t>(m.m_SongDifficulty, m.m_SongDifficulty + 4),
                       (std::vector<int32_t>{2, 3, 4, 4}));
         }},
        {"easy to hard", {{"difficulties", {"easy", "hard"}}},
         [](const MissionNode& m) {
             // The same pattern without a limit being reached: easy is 1 and hard is 3, which
             // gives 0, 1, 3, 4.
             EXPECT_EQ(std::vector<int32_t>(m.m_SongDifficulty, m.m_SongDifficulty + 4),
                       (std::vector<int32_t>{0, 1, 3, 4}));
         }},
        {"an unknown word", {{"difficulties", {"wild", "wilder"}}},
         [](const MissionNode& m) {
             // Only the range is fixed for unknown words, not the exact values, so the loader may
             // choose any difficulty from 0 to 4.
             for (int32_t d : m.m_SongDifficulty) EXPECT_TRUE(d >= 0 && d <= 4) << d;
         }},
        {"difficulties of another type", {{"difficulties", {1, 2}}},
         [](const MissionNode& m) {
             // Numbers instead of words count as no setting, and the result equals the default: 0
             // for both middle slots, -1 held to 0 below and 1 above.
             EXPECT_EQ(std::vector<int32_t>(m.m_SongDifficulty, m.m_SongDifficulty + 4),
                       (std::vector<int32_t>{0, 0, 0, 1}));
         }},
        {"flags, strings and coordinates",
         {{"coordinates", {1.5, -2}}, {"unlocks", {"track:Thalvex", 3, "item:Shield"}}, {"boostEnabled", false},
          {"sharedEpilog", {"a"}}, {"rivalPassiveItemLevel", {1, 2, 3}}, {"playerPassiveItemLevel", {1, 2}}},
         [](const MissionNode& m) {
             EXPECT_FLOAT_EQ(m.m_Coordinates[0], 1.5f);
             EXPECT_FLOAT_EQ(m.m_Coordinates[1], -2.0f);
             // The 3 between the strings is skipped and the order of the rest is kept.
             EXPECT_EQ(m.m_Unlocks, (std::vector<std::string>{"track:Thalvex", "item:Shield"}));
             EXPECT_TRUE(m.m_UnlocksItem);
             EXPECT_FALSE(m.m_BoostEnabled);
             EXPECT_EQ(m.m_SharedEpilog, std::vector<std::string>{"a"});
             EXPECT_EQ(m.m_RivalPassiveItemLevel[2], 3);
             // Two levels where the rival list above has three: the short list is ignored as a
             // whole rather than filled up.
             EXPECT_TRUE(m.m_PlayerPassiveItemLevel.empty());
         }},
    };
    for (const Case& c : cases) {
        // Every case names its mission "M", and the first mission of a name wins, so without this
        // the later cases could end up checking an earlier case's node.
        testsupport::ClearMissionMaps();
        // The table is const, so the name is added to a copy.
        json mission = c.mission;
        mission["name"] = "M";
        testsupport::LogCapture log;
        MissionNode* loaded = LoadOne(mission);
        ASSERT_TRUE(loaded) << c.name;
        // The checks run inside lambdas, where a failure reports only the lambda's line; the trace
        // adds the case name. A fatal assertion there leaves the lambda only, and the loop goes on
        // to the next case.
        SCOPED_TRACE(c.name);
        c.check(*loaded);
    }
}

// One step above expert would be 5, so slot 3 is held to 4. The log line has to name the mission
// so that an author can find the entry.
TEST_F(MissionsFileTest, TheHardestTiersAreHeldToExpertWithALogLine) {
    testsupport::LogCapture log;
    MissionNode* mission = LoadOne({{"name", "Deep"}, {"difficulties", {"hard", "expert"}}});
    ASSERT_TRUE(mission);
    EXPECT_EQ(mission->m_SongDifficulty[3], 4);
    EXPECT_NE(log.Text().find("mission Deep: song difficulties held to beginner..expert\n"), std::string::npos);
}

TEST_F(MissionsFileTest, PacksCampaignsAndPrerequisites) {
    // The data covers a forward and a backward reference, a prerequisite that names no mission,
    // one that isn't an object, and a repeated mission name. A and B end up requiring each other,
    // which loading must survive.
    WriteBase(json{{"missions",
                    {{{"name", "A"}, {"title", "first"}},
                     {{"name", "B"}, {"prerequisites", {{{"mission", "A"}}, {{"mission", "nobody"}}, 4}}},
                     {{"name", "A"}, {"title", "second"}, {"prerequisites", {{{"mission", "B"}}}}}}}}
                  .dump());
    AddPack("PackOne", "PackOne.zip",
            json{{"campaign", "Story"}, {"CampaignTitle", "The Story"}, {"ReplayableMissions", false},
                 {"missions", {{{"name", "S1"}}}}}
                .dump());
    // Names the same campaign as PackOne and repeats its mission S1, so it must extend "Story"
    // without creating a second campaign or a second S1.
    AddPack("PackTwo", "PackTwo", json{{"campaign", "Story"}, {"missions", {{{"name", "S2"}}, {{"name", "S1"}}}}}.dump());
    AddPack("PackThree", "PackThree", json{{"campaign", "VelmoraDive"}, {"RandomLayout", true}, {"missions", {{{"name", "P"}}}}}.dump());
    // Differs from PackThree only in letter case, to show that campaign names are matched exactly.
    AddPack("PackFour", "PackFour", json{{"campaign", "velmoradive"}}.dump());
    testsupport::LogCapture log;
    Load();

    // Default, Story, VelmoraDive and velmoradive; the two Story packs share one.
    ASSERT_EQ(m_Game->m_Campaigns.size(), 4u);
    Campaign* story = m_Game->FindCampaignByName("Story");
    ASSERT_TRUE(story);
    EXPECT_EQ(story->m_Title, "");  // the later file has none
    // Unlike the title, this flag survives a later file that doesn't mention it: PackTwo has no
    // "ReplayableMissions", yet PackOne's false remains.
    EXPECT_FALSE(story->m_ReplayableMissions);
    EXPECT_EQ(story->m_PackFolders, (std::vector<std::string>{"PackOne.zip", "PackTwo"}));
    EXPECT_EQ(story->m_Credits, 50);
    // S1 and S2, with S1 first because PackOne is loaded first; the S1 in PackTwo adds nothing.
    ASSERT_EQ(g_CampaignMissions["Story"].size(), 2u);
    EXPECT_EQ(g_CampaignMissions["Story"][0]->m_Name, "S1");
    EXPECT_NE(dynamic_cast<VelmoraDiveCampaign*>(m_Game->FindCampaignByName("VelmoraDive")), nullptr);
    EXPECT_EQ(m_Game->FindCampaignByName("VelmoraDive")->m_Credits, 0);
    // A null here could also mean that no such campaign was found; the count of four above is what
    // shows that it exists as an ordinary campaign.
    EXPECT_EQ(dynamic_cast<VelmoraDiveCampaign*>(m_Game->FindCampaignByName("velmoradive")), nullptr);
    // With "RandomLayout" set, the pack's mission P goes to the pool and not straight into the
    // campaign's list.
    EXPECT_EQ(g_MissionPools["VelmoraDive"].size(), 1u);
    // Its missions are a grid generated from that pool.
    ASSERT_FALSE(g_CampaignMissions["VelmoraDive"].empty());
    EXPECT_EQ(g_CampaignMissions["VelmoraDive"].front()->m_Name, "Entrance");

    // The first "A" wins; the second adds its prerequisite to it.
    ASSERT_EQ(g_CampaignMissions["Default"].size(), 2u);
    MissionNode* a = Mission("A");
    MissionNode* b = Mission("B");
    EXPECT_EQ(a->m_Title, "first");
    EXPECT_EQ(a->m_Prerequisites, std::vector<MissionNode*>{b});
    // Only A remains: "nobody" and the number 4 are dropped without leaving null entries.
    EXPECT_EQ(b->m_Prerequisites, std::vector<MissionNode*>{a});
    // The reverse link, filled in because B lists A as a prerequisite.
    EXPECT_EQ(a->m_Dependents, std::vector<MissionNode*>{b});
    EXPECT_EQ(m_Game->m_CurrentCampaign, m_Game->m_Campaigns.front().get());
    const std::string text = log.Text();
    for (const char* line : {"DigUpCampaigns()\n", "\tdlc name PackOne\n", "\tdlc folder PackOne.zip\n",
                             "\tcampaign name Story\n", "\tcreating new campaign\n", "\tfound existing campaign\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Also shows that the file inside the .zip was read and parsed like those in plain folders.
    EXPECT_EQ(text.find("failed to load missions.json"), std::string::npos);
}

// Each source fails in its own way: an unknown campaign in the base file, truncated JSON in an
// archive, a stray number among the missions and a root that is a list. None of them may stop the
// others from loading.
TEST_F(MissionsFileTest, BadFilesAreLoggedAndSkipped) {
    WriteBase(json{{"campaign", "Nobody"}, {"missions", {{{"name", "X"}}}}}.dump());
    AddPack("Broken", "Broken.zip", "{\"campaign\": ");
    AddPack("Good", "Good", json{{"campaign", "Good"}, {"missions", {7, {{"name", "G"}}}}}.dump());
    AddPack("Listy", "Listy", "[1, 2]");
    testsupport::LogCapture log;
    Load();
    const std::string text = log.Text();
    EXPECT_NE(text.find("failed to load missions.json of Broken.zip: "), std::string::npos);
    EXPECT_NE(text.find("missions.json of the base content names campaign Nobody that no expansion names"),
              std::string::npos);
    EXPECT_NE(text.find("a mission that is not an object, left out"), std::string::npos);
    EXPECT_NE(text.find("missions.json of Listy is not an object, left out"), std::string::npos);
    // The root that is not an object names "Default" for the discovery.
    EXPECT_NE(text.find("\tmissions.json is not an object: the campaign defaults\n"), std::string::npos);
    // The 7 is left out and G is kept, so one bad element doesn't cost the rest of its file.
    EXPECT_EQ(g_CampaignMissions["Good"].size(), 1u);
    // Missions of the rejected base file must not slip into "Default", and the list root of Listy
    // adds nothing to it either.
    EXPECT_TRUE(g_CampaignMissions["Default"].empty());
    EXPECT_TRUE(g_CampaignMissions["Nobody"].empty());
}

TEST_F(MissionsFileTest, EconomyCountsAndTheBountyProblem) {
    WriteBase(json{{"missions",
                    {{{"name", "Paid"},
                      {"bounty", 100},
                      {"optionalrequirements", {{{"type", "survive"}, {"difficulty", "challenge"}, {"bounty", 50}}}}},
                     {{"name", "Once"},
                      {"bounty", 30},
                      {"randomTrack", true},
                      {"bountyForEachMedal", false},
                      {"optionalrequirements", {{{"type", "survive"}, {"difficulty", "standard"}}}}}}},
                   {"RandomBonusObjectives", {{{"type", "survive"}, {"bounty", 9}, {"difficulty", "ultra"}}, 5}}}
                  .dump());
    Load();
    const Campaign& campaign = *m_Game->m_Campaigns.front();
    // Indexed by tier, with slot 0 unused. Tiers 2 and 3 have one more than tier 1, which fits the
    // challenge bonus of "Paid" counting for both. The three add up to 3 + 4 + 4 = 11, the same
    // number expected on "Paid" below.
    EXPECT_EQ(std::vector<int32_t>(campaign.m_ObjectiveCounts, campaign.m_ObjectiveCounts + 4),
              (std::vector<int32_t>{0, 3, 4, 4}));
    EXPECT_EQ(campaign.m_CreditsAvailable, 1050);
    EXPECT_EQ(Mission("Paid")->m_ObjectiveCount, 11);
    EXPECT_TRUE(Contains(TakeScreenMessages(*m_Game), "mission bounty problem: Once"));
    // The 5 in "RandomBonusObjectives" isn't an object and is dropped, leaving one entry.
    ASSERT_EQ(g_BonusObjectivePools["Default"].size(), 1u);
    // Pool entries don't keep what the file says about tier and bounty: despite "ultra" and 9, the
    // object has tier 4, outside the playable 1 to 3, and a bounty of 0.
    EXPECT_EQ(g_BonusObjectivePools["Default"][0]->m_Tier, 4);
    EXPECT_EQ(g_BonusObjectivePools["Default"][0]->m_Bounty, 0);
    EXPECT_TRUE(g_BonusObjectivePools["Default"][0]->m_Optional);
}

// The roguelike grid: one seed gives one grid, the tree, songs, difficulties,
// modifiers, bounties, item and reward keys and bosses by the generation's
// rules, and the pools and song lists it cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "RoguelikeTestSupport.h"
#include "support/LogCapture.h"

using nlohmann::json;

namespace campaigntest {
namespace {

// Exercises the Velmora Dive grid generator from fixed seeds and inspects what it leaves behind:
// the mission list, the name index, the boss list and the log. One test compares a whole grid with
// a stored JSON dump, one runs a table of rules over differently arranged pools, and one calls the
// reward roll by itself. The tests share global state, since pools, songs and grids live in global
// containers, so the table rebuilds the fixture before each case. Within a case the order is
// fixture, arrangement, log capture, generation, checks.
std::filesystem::path GridFixturePath() {
    return std::filesystem::path(KORVANE_SOURCE_DIR) / "tests" / "campaign" / "fixtures" / "RoguelikeGrid.json";
}

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class RoguelikeGeneration : public RoguelikeFixture {};

// f of a mission: its depth over the grid's deepest.
float DepthShare(const MissionNode& m, int deepest) {
    // A grid holding just the entrance has deepest 0, and the guard avoids dividing zero by zero.
    // Otherwise depth 6 of 24 gives 0.25.
    return deepest > 0 ? static_cast<float>(m.m_LayoutDepth) / static_cast<float>(deepest) : 0.0f;
}

// Scans the whole list, bosses included, because the depth share is measured against the deepest
// mission of any kind. An empty list gives 0, which DepthShare accepts.
int Deepest() {
    int deepest = 0;
    for (const auto& m : g_CampaignMissions["VelmoraDive"]) deepest = std::max(deepest, m->m_LayoutDepth);
    return deepest;
}

}  // namespace

// The stored dump catches a changed draw order or rule that two runs in one process would both
// reproduce.
TEST_F(RoguelikeGeneration, OneSeedGivesOneGridAsStored) {
    m_Dive->GenerateGrid(12345);
    const json first = Dump();
    // A different seed in between proves that the third call rebuilds the grid from its seed, with
    // nothing left over from the previous one.
    m_Dive->GenerateGrid(999);
    EXPECT_NE(Dump(), first);
    m_Dive->GenerateGrid(12345);
    EXPECT_EQ(Dump(), first);
    // With the variable set, the fixture is rewritten before it is read, so the comparison below
    // then runs against the grid just made. Set it only when a change of the generated grid is
    // intended.
    if (std::getenv("KORVANE_WRITE_FIXTURES")) testsupport::WriteFile(GridFixturePath(), first.dump(1, '\t') + "\n");
    // With exceptions turned off, text that is not JSON parses to a discarded value. That equals
    // nothing, so the test fails and prints the grid instead of throwing.
    const json stored = json::parse(testsupport::ReadFile(GridFixturePath()), nullptr, false);
    EXPECT_EQ(first, stored) << first.dump(1);
}

TEST_F(RoguelikeGeneration, TheGridFollowsTheRules) {
    // The name serves as the failure trace and also as the key into the table of expected log
    // lines. arrange runs on a fresh fixture before generation, check runs after it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"the entrance leads at (10, 0) and the main path never climbs", [] {},
         [&] {
             // Each lambda looks the list up when it runs, so it sees the state left by the latest
             // SetUp and generation.
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             const MissionNode& entrance = *list.front();
             EXPECT_EQ(entrance.m_Name, "Entrance");
             EXPECT_EQ(entrance.m_Title, "Entrance");
             EXPECT_TRUE(entrance.m_IsEntrance);
             EXPECT_EQ(entrance.m_Song, nullptr);
             EXPECT_EQ(entrance.m_LayoutColumn, 10);
             EXPECT_EQ(entrance.m_LayoutRow, 0);
             EXPECT_EQ(entrance.m_Coordinates[0], 20.0f);
             EXPECT_EQ(entrance.m_Coordinates[1], 0.0f);
             EXPECT_EQ(entrance.m_LayoutDepth, 0);
             // The main path: each mission's first follower, made before any branch.
             const MissionNode* at = &entrance;
             // Takes 23 steps from the entrance, so the main path must hold at least 24 missions.
             // A failed ASSERT leaves only this lambda; the later cases still run.
             for (int step = 1; step < 24; ++step) {
                 ASSERT_FALSE(at->m_Dependents.empty()) << step;
                 const MissionNode* next = at->m_Dependents.front();
                 EXPECT_GE(next->m_LayoutRow, at->m_LayoutRow) << next->m_Name;
                 at = next;
             }
             // The list must be sorted by depth, with equal depths allowed. Coordinates are the
             // layout cell scaled by 2 across and 3 down, so column 10 lies at 20.
             for (size_t i = 1; i < list.size(); ++i) {
                 EXPECT_GE(list[i]->m_LayoutDepth, list[i - 1]->m_LayoutDepth);
                 EXPECT_EQ(list[i]->m_Coordinates[0], 2.0f * list[i]->m_LayoutColumn);
                 EXPECT_EQ(list[i]->m_Coordinates[1], 3.0f * list[i]->m_LayoutRow);
             }
         }},
        {"names carry their index; songs, difficulties, modifiers and bounties follow the depth", [] {},
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             const int deepest = Deepest();
             std::set<std::string> songs;
             for (size_t i = 1; i < list.size(); ++i) {
                 const MissionNode& m = *list[i];
                 SCOPED_TRACE(m.m_Name);
                 // Bosses replace the name, song and modifiers of the leaf they take, so the rules
                 // below do not hold for them.
                 if (m.m_Boss) continue;
                 // The number in the name is the position in the finished list, so naming has to
                 // agree with the order by depth.
                 EXPECT_NE(m.m_Name.find("-" + std::to_string(i)), std::string::npos);
                 // Tier 3 holds the drawn difficulty and the two tiers below step down from it: a
                 // 4 gives 3 and 2, a 2 gives 1 and 0.
                 const int a = m.m_SongDifficulty[3];
                 EXPECT_GE(a, 2);
                 EXPECT_LE(a, 4);
                 EXPECT_EQ(m.m_SongDifficulty[2], std::max(a - 1, 0));
                 EXPECT_EQ(m.m_SongDifficulty[1], std::max(a - 2, 0));
                 EXPECT_EQ(m.m_SongDifficulty[0], 1) << "the casual tier keeps the pool's";
                 if (m.m_Song) {
                     // The song must rate within 25 up to but not including 80 at the drawn
                     // difficulty, not at some other one.
                     EXPECT_GE(m.m_Song->GetRating(a), 25.0f);
                     EXPECT_LT(m.m_Song->GetRating(a), 80.0f);
                     for (const char* refused : {"Hidden", "Locked", "User", "PackBoss"}) EXPECT_NE(m.m_Song->m_Key, refused);
                     songs.insert(m.m_Song->m_Key + "/" + std::to_string(a));
                 } else {
                     EXPECT_TRUE(m.m_RandomTrack);
                     EXPECT_EQ(m.m_Name.rfind("Timed", 0), std::string::npos) << "a time objective refuses random tracks";
                 }
                 const float f = DepthShare(m, deepest);
                 EXPECT_FLOAT_EQ(m.m_DifficultyRating, 0.1f + 0.8f * f);
                 const int b = static_cast<int>(m.m_Modifiers.size());
                 EXPECT_GE(b, 1);
                 // The last third of the depth may carry a third modifier.
                 EXPECT_LE(b, f < 0.666f ? 2 : 3);
                 // The order of the casts matters, because the comparison is exact. At depth 1 of
                 // 24 with one modifier, 24.17 is cut to 24, then 12.08 + 24 is cut to 36, and the
                 // doubling makes 72.
                 int bounty = static_cast<int>(100.0f * f + 20.0f);
                 bounty = static_cast<int>((50.0f * f + 10.0f) * static_cast<float>(b) + static_cast<float>(bounty));
                 if (!m.m_BountyForEachMedal) bounty *= 2;
                 EXPECT_EQ(m.m_Bounty, bounty);
                 bool four = false;
                 for (int id : m.m_Modifiers) {
                     EXPECT_GE(id, 0);
                     EXPECT_LT(id, 16);
                     // The flag must mirror modifier 4 in both directions: set when it was drawn,
                     // clear when it was not.
                     four = four || id == 4;
                 }
                 EXPECT_EQ(m.m_CorruptedRhythm, four);
             }
         }},
        {"bosses take the leaves by depth, the last the deepest, without the grid's keys", [] {},
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             ASSERT_EQ(m_Dive->m_Bosses.size(), 2u);
             // Starting at -1 means that a grid without a dead end matches no depth and fails
             // below.
             int deepestLeaf = -1;
             for (const auto& m : list)
                 if (m->m_DeadEnd) deepestLeaf = std::max(deepestLeaf, m->m_LayoutDepth);
             EXPECT_EQ(m_Dive->m_Bosses.back()->m_Name, "Abyss");
             EXPECT_EQ(m_Dive->m_Bosses.back()->m_LayoutDepth, deepestLeaf);
             EXPECT_EQ(m_Dive->m_Bosses.front()->m_Name, "Warden");
             for (const MissionNode* boss : m_Dive->m_Bosses) {
                 EXPECT_TRUE(boss->m_Boss);
                 EXPECT_TRUE(boss->m_DeadEnd);
                 // The badge must be the sole unlock, so whatever the leaf had received as rewards
                 // is gone once a boss takes it.
                 EXPECT_EQ(boss->m_Unlocks, std::vector<std::string>{"badge:" + boss->m_Name});
                 EXPECT_FALSE(boss->m_UnlocksItem);
                 EXPECT_TRUE(boss->m_Modifiers.empty());
                 EXPECT_EQ(boss->m_Song, Song("PackBoss"));
                 ASSERT_EQ(boss->m_Prerequisites.size(), 1u);
                 EXPECT_EQ(g_CampaignMissionsByName["VelmoraDive"].at(boss->m_Name), boss);
                 // Its own objectives, not the pool's.
                 EXPECT_NE(boss->m_Requirements[1].front(),
                           g_MissionPoolsByName["VelmoraDive"][boss->m_Name]->m_Requirements[1].front());
             }
             // Equal sizes show that the index has one name per mission: a leaf's old name must go
             // when the boss's name comes in.
             EXPECT_EQ(g_CampaignMissionsByName["VelmoraDive"].size(), list.size());
             EXPECT_EQ(g_MissionGrid.size(), 0u) << "the grid of a campaign that is not current stays empty";
         }},
        {"more bosses than leaves: several land on one leaf, the last of them wins, listed once per boss",
         [&] {
             // Together with the fixture's two bosses this makes 62, enough to force sharing of
             // leaves. They are appended, so Boss59 is the last placed.
             for (int i = 0; i < 60; ++i)
                 AddPoolMission("Boss" + std::to_string(i), json::array({{{"type", "survive"}}}), true).m_Song =
                     Song("PackBoss");
         },
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             std::vector<std::string> names = {"Warden", "Abyss"};
             for (int i = 0; i < 60; ++i) names.push_back("Boss" + std::to_string(i));
             ASSERT_EQ(m_Dive->m_Bosses.size(), names.size());
             // m_Bosses holds one entry per boss, so a shared leaf appears in it repeatedly; the
             // set reduces it to distinct leaves.
             const std::set<const MissionNode*> leaves(m_Dive->m_Bosses.begin(), m_Dive->m_Bosses.end());
             ASSERT_LT(leaves.size(), names.size()) << "the grid needs fewer leaves than bosses";
             for (const MissionNode* leaf : leaves) {
                 // Entry j belongs to names[j], so the highest index pointing at a leaf tells
                 // which boss was written there last.
                 size_t last = 0;
                 for (size_t j = 0; j < names.size(); ++j)
                     if (m_Dive->m_Bosses[j] == leaf) last = j;
                 EXPECT_EQ(leaf->m_Name, names[last]);
             }
             int deepestLeaf = -1;
             for (const auto& m : list)
                 if (m->m_DeadEnd) deepestLeaf = std::max(deepestLeaf, m->m_LayoutDepth);
             EXPECT_EQ(m_Dive->m_Bosses.back()->m_Name, "Boss59");
             EXPECT_EQ(m_Dive->m_Bosses.back()->m_LayoutDepth, deepestLeaf);
         }},
        {"an empty loadout: 10, 5 and 20 reward keys and 20 item unlocks (no bosses to take them)",
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             // The fixture's four ordinary missions come first in the pool, so this drops the
             // bosses, which would otherwise wipe keys from their leaves and lower the counts.
             g_MissionPools["VelmoraDive"].resize(4);
         },
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             EXPECT_EQ(CountKeys("VXUpgrade:"), 10);
             EXPECT_EQ(CountKeys("VXBuff:"), 5);
             EXPECT_EQ(CountKeys("VXMaterial:"), 20);
             EXPECT_EQ(CountKeys("item:"), 20);
             for (const auto& m : list) {
                 bool item = false;
                 for (const std::string& key : m->m_Unlocks) item = item || key.rfind("item:", 0) == 0;
                 // The flag must agree with the keys for every mission, and item keys may sit only
                 // on dead ends.
                 EXPECT_EQ(m->m_UnlocksItem, item) << m->m_Name;
                 if (item) EXPECT_TRUE(m->m_DeadEnd) << m->m_Name;
             }
         }},
        {"two More Difficulty: rating from 31, accuracies 0.2 to 0.92, t = 1.4000001: 15, 8, 29 and 28",
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             g_MissionPools["VelmoraDive"].resize(4);
             // Two of these upgrades raise the reward factor from 1 to 1.4000001, the
             // single-precision sum 1 + 0.2 + 0.2.
             m_Dive->m_UpgradeLoadout[0] = m_Dive->m_UpgradeLoadout[3] = Upgrade_MoreDifficulty;
         },
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             // The factor lies just above 1.4, so 10, 5 and 20 become slightly more than 14, 7 and
             // 28 and count as 15, 8 and 29. Items do not gain that extra one and stay at 28.
             EXPECT_EQ(CountKeys("VXUpgrade:"), 15);
             EXPECT_EQ(CountKeys("VXBuff:"), 8);
             EXPECT_EQ(CountKeys("VXMaterial:"), 29);
             EXPECT_EQ(CountKeys("item:"), 28);
             const int deepest = Deepest();
             for (size_t i = 1; i < list.size(); ++i) {
                 const MissionNode& m = *list[i];
                 const float f = DepthShare(m, deepest);
                 EXPECT_FLOAT_EQ(m.m_DifficultyRating, 0.2f + (0.92f - 0.2f) * f) << m.m_Name;
                 if (m.m_Song) EXPECT_GE(m.m_Song->GetRating(m.m_SongDifficulty[3]), 31.0f) << m.m_Name;
                 int bounty = static_cast<int>(100.0f * f + 20.0f);
                 bounty = static_cast<int>((50.0f * f + 10.0f) * static_cast<float>(m.m_Modifiers.size()) +
                                           static_cast<float>(bounty));
                 if (!m.m_BountyForEachMedal) bounty *= 2;
                 // The factor is applied last, after the doubling, and the result is cut again: 72
                 // becomes 100.8 and then 100.
                 EXPECT_EQ(m.m_Bounty, static_cast<int>(static_cast<float>(bounty) * 1.4000001f)) << m.m_Name;
             }
         }},
        {"no song in the window: random tracks where allowed, no song elsewhere, one log line",
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             // Puts every song above the upper limit of 80, at every difficulty.
             for (const auto& song : g_SongList)
                 for (float& rating : song->m_Rating) rating = 90.0f;
         },
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             for (size_t i = 1; i < list.size(); ++i) {
                 const MissionNode& m = *list[i];
                 if (m.m_Boss) continue;
                 EXPECT_EQ(m.m_Song, nullptr) << m.m_Name;
                 // Missions named Timed end up with neither a song nor a random track; the others
                 // fall back to a random track.
                 EXPECT_EQ(m.m_RandomTrack, m.m_Name.rfind("Timed", 0) == std::string::npos) << m.m_Name;
             }
         }},
        {"a pool of bosses only: the entrance alone", [&] {
             // Removes the four ordinary missions at the front and keeps the bosses. With nothing
             // to build a path from, there is no leaf to place them on.
             g_MissionPools["VelmoraDive"].erase(g_MissionPools["VelmoraDive"].begin(), g_MissionPools["VelmoraDive"].begin() + 4); },
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             ASSERT_EQ(list.size(), 1u);
             EXPECT_TRUE(list.front()->m_IsEntrance);
             EXPECT_TRUE(list.front()->m_Unlocks.empty());
             EXPECT_TRUE(m_Dive->m_Bosses.empty());
         }},
        {"an empty pool: the entrance alone", [&] {
             g_MissionPools["VelmoraDive"].clear(); },
         [&] {
             [[maybe_unused]] auto& list = g_CampaignMissions["VelmoraDive"];
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list.front()->m_Name, "Entrance");
             EXPECT_TRUE(m_Dive->m_Bosses.empty());
         }},
    };
    // The keys must repeat the case names exactly. A case not found here is required to log
    // neither message, so renaming one means changing both places.
    const std::map<std::string, std::string> logged = {
        {"no song in the window: random tracks where allowed, no song elsewhere, one log line", "no song rates from 25"},
        {"a pool of bosses only: the entrance alone", "holds no mission that is not a boss"},
        {"an empty pool: the entrance alone", "holds no mission that is not a boss"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each round tears down first, and the
        // framework's own TearDown closes the last round. Without this, emptied pools and altered
        // ratings would leak into the next case.
        TearDown();
        SetUp();
        c.arrange();
        // Capturing starts after the arrangement, so the messages counted come from generation and
        // the checks.
        testsupport::LogCapture log;
        m_Dive->GenerateGrid(4242);
        c.check();
        const std::string text = log.Text();
        const auto it = logged.find(c.name);
        if (it == logged.end()) {
            EXPECT_EQ(text.find("no song rates"), std::string::npos) << text;
            EXPECT_EQ(text.find("holds no mission"), std::string::npos) << text;
        } else {
            const size_t at = text.find(it->second);
            EXPECT_NE(at, std::string::npos) << text;
            // Searches on from just past the first match. If there was none, at + 1 wraps to 0 and
            // this check passes, leaving one failure to read.
            EXPECT_EQ(text.find(it->second, at + 1), std::string::npos) << "one line per generation\n" << text;
        }
    }
}

TEST_F(RoguelikeGeneration, RewardKeysCountInSinglePrecision) {
    // Without bosses nothing takes keys away: RollRewards alone.
    std::vector<std::shared_ptr<MissionNode>> owners;
    // The raw pointers passed to RollRewards stay valid because owners keeps the missions alive
    // for the whole test.
    std::vector<MissionNode*> missions;
    for (int i = 0; i < 7; ++i) {
        owners.push_back(std::make_shared<MissionNode>());
        missions.push_back(owners.back().get());
    }
    // The counts match the products rounded up in float. 10 * 1.1f rounds to exactly 11 there,
    // while double would keep a tiny excess and give 12; 5 * 1.1f is 5.5 and gives 6.
    const struct {
        float t;
        int upgrades, buffs, materials;
    } cases[] = {{1.0f, 10, 5, 20}, {1.0f + 0.2f + 0.2f, 15, 8, 29}, {1.1f, 11, 6, 22}};
    for (const auto& c : cases) {
        // The missions are reused, so keys from the previous factor have to go before the next
        // roll.
        for (MissionNode* m : missions) m->m_Unlocks.clear();
        m_Dive->RollRewards(missions, c.t);
        int counts[3] = {};
        // Sums over the seven missions, so the result does not depend on which mission drew which
        // key.
        for (MissionNode* m : missions)
            for (const std::string& key : m->m_Unlocks) {
                // The comparison adds 1 when the key starts with the prefix and 0 otherwise.
                counts[0] += key.rfind("VXUpgrade:", 0) == 0;
                counts[1] += key.rfind("VXBuff:", 0) == 0;
                counts[2] += key.rfind("VXMaterial:", 0) == 0;
            }
        EXPECT_EQ(counts[0], c.upgrades) << c.t;
        EXPECT_EQ(counts[1], c.buffs) << c.t;
        EXPECT_EQ(counts[2], c.materials) << c.t;
    }
}

}  // namespace campaigntest

// A rig's stats from its class, stat points and items, and the loadout's
// allocation of stat points.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "song/Track.h"
#include "race/Car.h"
#include "race/RivalStatPoints.h"
#include "story/Loadout.h"
#include "story/LoadoutItem.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"

namespace {

// Gives a test one Game with one campaign at rig class 2 and difficulty 1, plus a mission that
// rigs ignore until a test points t_CurrentMission at it. The members are public because the table
// lambdas reach them through a CarStatsTest reference, and C++ denies a derived test class
// protected access through its base type.
class CarStatsTest : public ::testing::Test {
public:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_Campaigns.push_back(std::make_unique<Campaign>());
        m_Campaign = m_Game->m_Campaigns.back().get();
        m_Game->m_CurrentCampaign = m_Campaign;
        m_Campaign->m_RigClass = 2;
        m_Campaign->m_MissionDifficulty = 1;
        // Cases edit the mission in place, so a repeated SetUp has to wipe the modifiers and flags
        // of the case before.
        m_Mission = MissionNode();
    }
    void TearDown() override {
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }
    // The outer index of `levels` is the item's level; the inner list holds that level's augments
    // as {effect type, amount}. The campaign owns the item, so the returned pointer lasts only
    // until m_Game is reset. Callers set purchase and level themselves.
    LoadoutItem* AddItem(const std::string& name, std::vector<std::vector<ItemAugment>> levels) {
        auto item = std::make_unique<LoadoutItem>();
        item->m_Name = name;
        item->m_Levels = std::move(levels);
        m_Campaign->m_Items.push_back(std::move(item));
        return m_Campaign->m_Items.back().get();
    }
    Car& Player(int i = 0) { return m_Game->m_PlayerRigs[i]; }

    std::unique_ptr<Game> m_Game;
    Campaign* m_Campaign = nullptr;
    MissionNode m_Mission;
};

}  // namespace

TEST_F(CarStatsTest, StatsFromClassPointsAndItems) {
    struct Case {
        const char* name;
        // Returns the rig under test, since a row may pick a player rig or a computer car.
        std::function<Car&(CarStatsTest&)> setUp;
        // A pointer to member lets one table check different stats.
        float Car::*field;
        float expected;
    };
    // Without a mission the class is the rig level plus one, so level 2 plays as class 3. Points
    // at index 0 go to health, 2 to top speed and 3 to acceleration: health is 40 + 2 * 10 = 60,
    // top speed 1.76 + 3 * 0.2 = 2.36.
    auto arcadeLevel2 = [](CarStatsTest& t) -> Car& {
        Car& p = t.Player();
        p.m_RigLevel = 2;
        const int32_t points[4] = {2, 0, 3, 1};
        std::copy(points, points + 4, p.m_StatPoints);
        return p;
    };
    // Levels 1 and 2 mean classes 2 and 3. Health and acceleration take the mean, 2.5, so health
    // is 25 + 5 * 2.5 = 37.5, while top speed takes 2.
    auto twoPlayers = [](CarStatsTest& t) -> Car& {
        t.m_Game->m_NumPlayers = 2;
        t.Player(0).m_RigLevel = 1;
        t.Player(1).m_RigLevel = 2;
        return t.Player(0);
    };
    auto scoreRace = [](CarStatsTest& t) -> Car& {
        t.m_Game->m_RaceMode = 1;
        return t.Player();
    };
    // Only 3 of the 5 points count: health is 35 + 3 * 10 = 65, where all five would give 85.
    auto missionCapped = [](CarStatsTest& t) -> Car& {
        t_CurrentMission = &t.m_Mission;
        for (int32_t& p : t.Player().m_StatPoints) p = 5;
        return t.Player();
    };
    // Captures `change` by value, because the parameter is gone by the time the loop calls the
    // returned lambda.
    auto inMission = [](std::function<void(MissionNode&)> change) {
        return [change](CarStatsTest& t2) -> Car& {
            t_CurrentMission = &t2.m_Mission;
            change(t2.m_Mission);
            return t2.Player();
        };
    };
    auto withItem = [](std::vector<ItemAugment> level) {
        return [level](CarStatsTest& t) -> Car& {
            LoadoutItem* item = t.AddItem("thing", {level});
            item->m_Purchased = true;
            t.Player().m_EquippedItems[2] = item;
            return t.Player();
        };
    };
    auto rankedRival = [](CarStatsTest& t) -> Car& {
        // A flat track: rivals get {0, 0, 5, 5} at rating 1 (ten points bought).
        t.m_Campaign->m_StatPointsBought = 10;
        // Ordinal 2 scales the points by 0.96, so 5 points count as 4.8: top speed is 1 + 4.8 *
        // 0.2 = 1.96 and acceleration 4.8 * 0.6 = 2.88.
        Car* rival = Entity::Create<Car>();
        t.m_Game->m_ComputerCars.push_back(rival);
        rival->m_RivalOrdinal = 2;
        return *rival;
    };
    // Repeated augments add up (4 + 4 = 8), armor comes off a speed loss of 1 (1 - 0.25 = 0.75),
    // and effect types 99 and -1 leave the class 1 health of 30 as it was.
    const Case cases[] = {
        {"arcade level 2: health", arcadeLevel2, &Car::m_MaxHealth, 60.0f},
        {"arcade level 2: turn slow", arcadeLevel2, &Car::m_TurnSlow, 1.0f},
        {"arcade level 2: top speed", arcadeLevel2, &Car::m_TopSpeed, 2.36f},
        {"arcade level 2: acceleration", arcadeLevel2, &Car::m_Acceleration, 1.23332f},
        {"arcade level 2: handling", arcadeLevel2, &Car::m_Handling, 0.9f},
        {"two players: health uses 2.5", twoPlayers, &Car::m_MaxHealth, 37.5f},
        {"two players: top speed uses 2", twoPlayers, &Car::m_TopSpeed, 1.38f},
        {"two players: acceleration uses 2.5", twoPlayers, &Car::m_Acceleration, 0.47499f},
        {"score race at level 0", scoreRace, &Car::m_MaxHealth, 53.0f},
        {"tier 2 caps 5 points to 3: health", missionCapped, &Car::m_MaxHealth, 65.0f},
        {"tier 2 caps 5 points to 3: top speed", missionCapped, &Car::m_TopSpeed, 1.98f},
        {"slippery track", inMission([](MissionNode& m) { m.m_Modifiers = {9}; }), &Car::m_Handling, 1.5f},
        {"battering ram: radius", inMission([](MissionNode& m) { m.m_BatteringRam = true; }),
         &Car::m_CollisionRadius, 2.5f},
        {"battering ram: drafting", inMission([](MissionNode& m) { m.m_BatteringRam = true; }),
         &Car::m_DraftingBonus, 1.2f},
        {"battering ram: ram", inMission([](MissionNode& m) { m.m_BatteringRam = true; }), &Car::m_BatteringRam,
         1.0f},
        {"shield test and static", inMission([](MissionNode& m) { m.m_DamageShieldTest = m.m_StaticElectricity = true; }),
         &Car::m_MaxShield, 15.0f},
        {"evasion from none", withItem({{22, 4.0f}}), &Car::m_MissEvasionCooldown, 4.0f},
        {"evasion twice", withItem({{22, 4.0f}, {22, 4.0f}}), &Car::m_MissEvasionCooldown, 8.0f},
        {"armor", withItem({{20, 0.25f}}), &Car::m_MissSpeedLoss, 0.75f},
        {"unknown effect type", withItem({{99, 5.0f}, {-1, 5.0f}}), &Car::m_MaxHealth, 30.0f},
        {"item raises top speed before the base copy", withItem({{3, 0.5f}}), &Car::m_BaseTopSpeed, 1.5f},
        {"ranked rival of ordinal 2: top speed", rankedRival, &Car::m_TopSpeed, 1.0f + 0.2f * 5.0f * 0.96f},
        {"ranked rival of ordinal 2: acceleration", rankedRival, &Car::m_Acceleration, 0.6f * 5.0f * 0.96f},
    };
    for (const Case& c : cases) {
        // A new Game per row keeps items, player counts and mission flags out of the next one.
        // gtest also runs SetUp and TearDown around the whole test; the extra calls do no harm,
        // since SetUp replaces the Game and resetting an empty pointer does nothing.
        SetUp();
        Car& car = c.setUp(*this);
        car.SetUpStats();
        EXPECT_NEAR(car.*c.field, c.expected, 1e-4f) << c.name;
        TearDown();
    }
}

// Each 0.5 is cut to 0 before it is added, so two of them still give 0 coins; summing first would
// give 1. The 1.9 adds one boost charge to the one a rig starts with.
TEST_F(CarStatsTest, IntegerEffectsAreTruncatedEachTime) {
    Car& p = Player();
    LoadoutItem* coins = AddItem("coins", {{{26, 0.5f}, {26, 0.5f}, {11, 1.9f}}});
    coins->m_Purchased = true;
    p.m_EquippedItems[0] = coins;
    p.SetUpStats();
    EXPECT_EQ(p.m_SpawnCoins, 0);
    EXPECT_EQ(p.m_BoostCharges, 2);
    // A battering ram item widens a player rig only.
    LoadoutItem* ram = AddItem("ram", {{{24, 0.5f}}});
    // A Car outside m_PlayerRigs counts as a rival. Its ram works from the slot's level, although
    // the item was never marked as purchased.
    Car rival;
    rival.m_EquippedItems[1] = ram;
    rival.m_EquippedItemLevels[1] = 0;
    rival.SetUpStats();
    EXPECT_FLOAT_EQ(rival.m_BatteringRam, 0.5f);
    EXPECT_FLOAT_EQ(rival.m_CollisionRadius, 2.0f);
}

// Level 0 adds 10 health and level 1 adds 20 to a base of 30. A player needs to own the item; a
// rival gets it unowned. A level outside the list, on either side, adds nothing.
TEST_F(CarStatsTest, ItemsApplyOnlyAtLevelsTheyHave) {
    LoadoutItem* item = AddItem("health", {{{0, 10.0f}}, {{0, 20.0f}}});
    struct Case {
        const char* name;
        bool player;
        bool purchased;
        int32_t level;  // the item's own level (player) or the slot's (rival)
        float health;
    };
    const Case cases[] = {
        {"player, owned, level 1", true, true, 1, 50.0f},
        {"player, not owned", true, false, 1, 30.0f},
        {"player, level past the list", true, true, 2, 30.0f},
        {"player, negative level", true, true, -1, 30.0f},
        {"rival, slot level 0", false, false, 0, 40.0f},
        {"rival, slot level 5", false, false, 5, 30.0f},
    };
    for (const Case& c : cases) {
        Car rival;
        Car& car = c.player ? Player() : rival;
        item->m_Purchased = c.purchased;
        item->m_Level = c.level;
        car.m_EquippedItems[3] = item;
        car.m_EquippedItemLevels[3] = c.level;
        // The rival's points on a flat track put nothing into health.
        car.SetUpStats();
        EXPECT_FLOAT_EQ(car.m_MaxHealth, c.health) << c.name;
    }
}

// The item is neither bought nor equipped; the mission grants it by name. Difficulty 0 uses item
// level 0, and difficulties 1 to 3 read entry difficulty - 1 of the mission's list: difficulty 3
// reads entry 2, level 3, which adds 4 to 35. The list must have all three entries, even when the
// one needed is present.
TEST_F(CarStatsTest, PassiveMissionItemByDifficulty) {
    AddItem("Booster", {{{0, 1.0f}}, {{0, 2.0f}}, {{0, 3.0f}}, {{0, 4.0f}}});
    t_CurrentMission = &m_Mission;
    m_Mission.m_PlayerPassiveItem = "Booster";
    // Tier 2 gives class 2: health 35 without points.
    struct Case {
        const char* name;
        std::vector<int32_t> levels;
        int32_t difficulty;
        float health;
    };
    const Case cases[] = {
        {"difficulty 0 takes level 0", {1, 2, 3}, 0, 36.0f},
        {"difficulty 1", {1, 2, 3}, 1, 37.0f},
        {"difficulty 3", {1, 2, 3}, 3, 39.0f},
        {"difficulty 4 gives none", {1, 2, 3}, 4, 35.0f},
        {"difficulty -1 gives none", {1, 2, 3}, -1, 35.0f},
        {"two levels listed give none", {1, 2}, 1, 35.0f},
        {"level -1 gives none", {-1, 2, 3}, 1, 35.0f},
        {"level past the item gives none", {9, 2, 3}, 1, 35.0f},
    };
    for (const Case& c : cases) {
        m_Mission.m_PlayerPassiveItemLevel = c.levels;
        m_Campaign->m_MissionDifficulty = c.difficulty;
        Player().SetUpStats();
        EXPECT_FLOAT_EQ(Player().m_MaxHealth, c.health) << c.name;
    }
    m_Mission.m_PlayerPassiveItem = "Nothing of that name";
    m_Campaign->m_MissionDifficulty = 1;
    Player().SetUpStats();
    EXPECT_FLOAT_EQ(Player().m_MaxHealth, 35.0f);
}

// The points add up to 10 times the rating and may be fractions. A flat track splits them evenly
// between top speed and acceleration; a steeper one gives half to index 1 and a quarter to each of
// those two, so rating 1.2 shares out 12 as 6, 3 and 3.
TEST_F(CarStatsTest, RivalPointsFollowTheTrackSlope) {
    struct Case {
        float slope;
        float rating;
        std::array<float, 4> expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, {0, 0, 5, 5}},
        {0.00045f, 1.0f, {0, 0, 5, 5}},
        {0.00202f, 1.0f, {0, 5, 2.5f, 2.5f}},
        {0.01f, 1.0f, {0, 5, 2.5f, 2.5f}},
        {0.00202f, 1.2f, {0, 6, 3, 3}},
    };
    for (const Case& c : cases) {
        m_Game->m_Track->m_MeanBend = c.slope;
        const std::array<float, 4> p = RivalStatPointsForTrack(c.rating);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], c.expected[i], 1e-4f) << "slope " << c.slope << " point " << i;
    }
}

TEST_F(CarStatsTest, AllocatingStatPoints) {
    testsupport::LogCapture log;
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    Car& p = Player();
    // Ten points bought; tier 2: at most 3 points a stat.
    m_Campaign->m_StatPointsBought = 10;
    const int32_t start[4] = {0, 1, 0, 0};
    std::copy(start, start + 4, p.m_StatPoints);
    EXPECT_TRUE(p.AllocateStatPoint(1, true));
    EXPECT_EQ(p.m_StatPoints[1], 2);
    EXPECT_NE(log.Text().find("LOADOUT: increase stat: 1 to: 2\n"), std::string::npos);
    ASSERT_EQ(narrator.requests.size(), 1u);
    EXPECT_EQ(narrator.requests[0].text, "allocated 2 out of 3 possible points in GRIP");

    p.m_StatPoints[1] = 3;  // at tier + 1
    // Only 3 of the 10 points are spent, so the refusal comes from the cap on a single stat.
    EXPECT_FALSE(p.AllocateStatPoint(1, true));
    const int32_t full[4] = {4, 3, 2, 1};  // the budget of 10 spent
    std::copy(full, full + 4, p.m_StatPoints);
    // Stats 2 and 3 are still under the cap of 3, so for them it is the spent budget that refuses.
    for (int stat = 0; stat < 4; ++stat) EXPECT_FALSE(p.AllocateStatPoint(stat, true)) << stat;
    EXPECT_TRUE(p.AllocateStatPoint(3, false));
    EXPECT_EQ(p.m_StatPoints[3], 0);
    EXPECT_FALSE(p.AllocateStatPoint(3, false));  // 0 does not drop
    EXPECT_EQ(p.m_StatPoints[3], 0);
    const size_t narrated = narrator.requests.size();
    // Indexes outside 0 to 3 are refused in both directions, without a narration request.
    EXPECT_FALSE(p.AllocateStatPoint(4, true));
    EXPECT_FALSE(p.AllocateStatPoint(-1, false));
    EXPECT_EQ(narrator.requests.size(), narrated);
    EXPECT_NE(log.Text().find("LOADOUT: DECREASE stat: 3 to: 0\n"), std::string::npos);

    const int32_t over[4] = {5, 5, 5, 5};
    // The result is not clamped at zero: 10 bought minus 20 placed is -10.
    EXPECT_EQ(Loadout::PointsRemaining(over, m_Campaign), -10);
    m_Campaign->m_StatPointsBought = 12;
    // `full` still sums to 10, because the calls above changed the rig's own copy.
    EXPECT_EQ(Loadout::PointsRemaining(full, m_Campaign), 2);
    // None bought: nothing to allocate.
    m_Campaign->m_StatPointsBought = 0;
    EXPECT_EQ(Loadout::PointsRemaining(start, m_Campaign), -1);
}

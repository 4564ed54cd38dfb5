// Ranked missions: the ladder, the rivals' accuracy and set-up, the stake and
// the settlement; and the UP NEXT draws of a mission start.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ScreenMessage.h"
#include "library/LibraryTestSupport.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "race/Car.h"
#include "race/RivalStatPoints.h"
#include "story/LoadoutItem.h"
#include "support/LogCapture.h"

namespace {

// Makes m_Campaign the game's current campaign on tier 1, so the ladder's items, the tier and the
// player's loadout all come from an object the test can change directly.
class RankedTest : public LibraryTest {
public:
    // Public because the race functions of StakeAndSettlement get a plain RankedTest&, through
    // which code outside this class cannot reach protected members.
    Game& G() { return *m_Game; }

protected:
    void SetUp() override {
        LibraryTest::SetUp();
        m_Campaign.m_Name = "Default";
        m_Campaign.m_MissionDifficulty = 1;
        m_Game->m_CurrentCampaign = &m_Campaign;
        t_CurrentMission = nullptr;
    }
    void TearDown() override {
        // The game holds plain pointers to the cars in m_Rivals and to m_Campaign. They are
        // dropped here, before the base class tears down and before the fixture's members are
        // destroyed.
        m_Game->m_ComputerCars.clear();
        m_Game->m_CurrentCampaign = nullptr;
        t_CurrentMission = nullptr;
        LibraryTest::TearDown();
    }
    // The campaign owns the item. The returned pointer survives later additions, since the list
    // holds smart pointers, but not a clearing of m_Items.
    LoadoutItem* AddItem(const std::string& name, int slot, bool rivalsCanUse, float lower, float upper) {
        auto item = std::make_unique<LoadoutItem>();
        item->m_Name = name;
        item->m_Title = name + " TITLE";
        item->m_Slot = slot;
        item->m_RankedRivalsCanUse = rivalsCanUse;
        item->m_RivalDifficultyLowerBound = lower;
        item->m_RivalDifficultyUpperBound = upper;
        m_Campaign.m_Items.push_back(std::move(item));
        return m_Campaign.m_Items.back().get();
    }
    // `count` computer rigs in the race's list.
    void Rivals(int count) {
        // m_Rivals owns the cars and the game's list points to them in the same order, so
        // m_Rivals[i] is the i-th computer car.
        m_Rivals.clear();
        m_Game->m_ComputerCars.clear();
        for (int i = 0; i < count; ++i) {
            m_Rivals.push_back(std::make_unique<Car>());
            m_Game->m_ComputerCars.push_back(m_Rivals.back().get());
        }
    }
    // The ladder is generated from the items the campaign has at this moment, so a test adds its
    // items before it calls this.
    std::unique_ptr<MissionNode> Ranked() {
        auto mission = std::make_unique<MissionNode>();
        mission->m_Name = "Ladder";
        mission->m_RankedRivals = true;
        mission->m_NumRivals = 5;
        mission->GenerateRankedRivals();
        return mission;
    }
    // Takes the messages out of the queue, so a call also serves to throw away what an earlier
    // case left behind.
    std::vector<std::string> ScreenMessages() {
        std::vector<std::string> texts;
        std::unique_ptr<ScreenMessage> message;
        while (m_Game->m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
        return texts;
    }

    Campaign m_Campaign;
    std::vector<std::unique_ptr<Car>> m_Rivals;
};

}  // namespace

TEST_F(RankedTest, Ladder) {
    // Low and High split the range of d at 0.5. Reserved and Active span all of it and must still
    // not be drawn, the one for its flag and the other for its slot.
    LoadoutItem* low = AddItem("Low", ItemSlot_Passive, true, 0.0f, 0.5f);
    AddItem("Reserved", ItemSlot_Passive, false, 0.0f, 1.0f);
    AddItem("Active", ItemSlot_Active, true, 0.0f, 1.0f);
    LoadoutItem* high = AddItem("High", ItemSlot_Passive, true, 0.5f, 1.0f);
    MissionNode mission;
    // Starts with more entries than a ladder has, so the generation must also cut the list down to
    // 100.
    mission.m_RankedEntries.resize(150);
    mission.m_RankedEntries[0].stats[0] = 7.0f;  // a value no step sets stays
    mission.GenerateRankedRivals();
    ASSERT_EQ(mission.m_RankedEntries.size(), 100u);

    struct Case {
        size_t index;
        float accuracy;
        int rating, rigClass, points, itemLevel;
    };
    // Ratings climb by 10 per index from 100: index 1 has 110 and index 99 has 100 + 990 = 1090.
    // The accuracy grows with the square root of index / 99, so index 1 is already at about 0.6 +
    // 0.4 * 0.1005 = 0.640.
    const Case cases[] = {{0, 0.6f, 100, 1, 0, 0}, {1, 0.6f + 0.39999998f * std::sqrt(1.0f / 99.0f), 110, 1, 2, 0},
                          {99, 1.0f, 1090, 4, 10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const RankedEntry& e = mission.m_RankedEntries[c.index];
        EXPECT_FLOAT_EQ(e.accuracy, c.accuracy);
        EXPECT_EQ(e.rating, c.rating);
        EXPECT_EQ(e.rigClass, c.rigClass);
        // A case fixes only the sum of stats 1 to 3. The cap of rigClass + 1 on stats 1 and 3 is 2
        // for the lowest entry and 5 for the highest.
        EXPECT_EQ(e.stats[1] + e.stats[2] + e.stats[3], static_cast<float>(c.points));
        EXPECT_LE(e.stats[3], static_cast<float>(c.rigClass + 1));
        EXPECT_LE(e.stats[1], static_cast<float>(c.rigClass + 1));
        EXPECT_EQ(e.itemLevel, c.itemLevel);
        EXPECT_EQ(e.name, RankedRivalNames()[c.index]);
    }
    EXPECT_EQ(mission.m_RankedEntries[0].stats[0], 7.0f);
    // Exact, where EXPECT_FLOAT_EQ above lets a few units in the last place pass: the top entry
    // must reach 1 itself.
    EXPECT_EQ(mission.m_RankedEntries[99].accuracy, 1.0f);
    // Items only from the passive ones the rivals may use, whose bounds hold d.
    for (size_t i = 0; i < 100; ++i) {
        // The change of item falls between index 24, where d is about 0.492, and index 25, where
        // it is about 0.503. No index gives exactly 0.5, so the bound shared by both items is not
        // met.
        const float d = std::sqrt(static_cast<float>(i) / 99.0f);
        const LoadoutItem* item = mission.m_RankedEntries[i].passiveItem;
        if (d < 0.5f) EXPECT_EQ(item, low) << i;
        else EXPECT_EQ(item, high) << i;
    }
    // The same ladder on every build; 120 different names, the first 100 used.
    MissionNode again;
    again.GenerateRankedRivals();
    for (size_t i = 0; i < 100; ++i) {
        const RankedEntry& a = mission.m_RankedEntries[i];
        const RankedEntry& b = again.m_RankedEntries[i];
        EXPECT_EQ(a.name, b.name);
        // stats[0] is left out of the comparison, because the first ladder carries the 7 that was
        // put there by hand.
        EXPECT_EQ(std::vector<float>(a.stats + 1, a.stats + 4), std::vector<float>(b.stats + 1, b.stats + 4)) << i;
        EXPECT_EQ(a.passiveItem, b.passiveItem);
    }
    const std::vector<std::string>& names = RankedRivalNames();
    EXPECT_EQ(names.size(), 120u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 120u);

    // Without a usable item nobody carries one.
    m_Campaign.m_Items.clear();
    // Clearing the items destroyed them, so the passiveItem pointers of the two ladders above must
    // not be followed any more; only this new ladder is read from here on.
    MissionNode bare;
    bare.GenerateRankedRivals();
    for (const RankedEntry& e : bare.m_RankedEntries) EXPECT_EQ(e.passiveItem, nullptr);
}

TEST_F(RankedTest, RivalAccuracy) {
    SongData song;
    struct Case {
        const char* name;
        float rating;
        int tier;
        int ultraSongDifficulty;  // -1: no song
        int notes;
        float expected;
    };
    // The expected values build on each other: 1 on standard gives 0.85, challenge closes 0.3 of
    // the gap to 1 (0.85 + 0.045 = 0.895), and ultra closes another 0.15 of what is left (0.895 +
    // 0.01575 = 0.91075). nextafter gives the smallest float above 0.5, so the step from 0.71 to
    // 0.725 is tested right at its edge.
    const Case cases[] = {
        {"0.5 ends the second quarter", 0.5f, 1, -1, 0, 0.71f},
        {"just above 0.5 steps up", std::nextafter(0.5f, 1.0f), 1, -1, 0, 0.725f},
        {"1", 1.0f, 1, -1, 0, 0.85f},
        {"1 on challenge", 1.0f, 2, -1, 0, 0.895f},
        {"1 on ultra", 1.0f, 3, -1, 0, 0.91075f},
        {"1000 expert notes on ultra", 1.0f, 3, 4, 1000, 0.84097f},
        {"500 notes are not above 500", 1.0f, 3, 4, 500, 0.91075f},
        {"an ultra tier below expert", 1.0f, 3, 3, 1000, 0.91075f},
        {"the note count is for ultra alone", 1.0f, 2, 4, 1000, 0.895f},
        {"a mission without a rating rates 0", 0.0f, 1, -1, 0, 0.575f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionNode mission;
        mission.m_DifficultyRating = c.rating;
        // One song serves all cases, so its note count is set anew each time, also where the
        // mission gets no song.
        song.m_ButtonCount[4] = c.notes;
        mission.m_Song = c.ultraSongDifficulty >= 0 ? &song : nullptr;
        // The -1 only says that there is no song; it is raised to 0 and does not reach the mission
        // as a difficulty.
        mission.m_SongDifficulty[3] = std::max(c.ultraSongDifficulty, 0);
        EXPECT_NEAR(mission.GetRivalAccuracy(c.tier), c.expected, 1e-4f);
    }
}

TEST_F(RankedTest, RivalSetUp) {
    // Neither item is open to ranked rivals, yet Coolant is expected on the rival: that flag
    // limits the ladder's draws, not an item the mission names itself.
    LoadoutItem* coolant = AddItem("Coolant", ItemSlot_Passive, false, 0.0f, 1.0f);
    LoadoutItem* other = AddItem("Other", ItemSlot_Defense, false, 0.0f, 1.0f);
    struct Case {
        const char* name;
        int tier;
        bool usePlayersRigStats;
        float playerRating;
        std::string item;
        float expectedRating;
        LoadoutItem* expectedItem;
        int expectedLevel;
    };
    // Halfway from the mission's 0.2 to a player at 0.8 is 0.2 + 0.6 / 2 = 0.5; a player at 0.1
    // leaves 0.2. The levels 4, 5 and 6 belong to tiers 1, 2 and 3, so the array is read at tier -
    // 1 and tier 0 has no place in it.
    const Case cases[] = {
        {"standard keeps the mission's rating", 1, false, 0.8f, "Coolant", 0.2f, coolant, 4},
        {"challenge moves halfway to a higher player", 2, false, 0.8f, "Coolant", 0.5f, coolant, 5},
        {"ultra too", 3, false, 0.8f, "Coolant", 0.5f, coolant, 6},
        {"the players' rig stats on standard", 1, true, 0.8f, "Coolant", 0.5f, coolant, 4},
        {"a lower player changes nothing", 3, false, 0.1f, "Coolant", 0.2f, coolant, 6},
        {"casual takes level 0", 0, false, 0.0f, "Coolant", 0.2f, coolant, 0},
        {"an item the campaign lacks: none, the level kept", 1, false, 0.0f, "Missing", 0.2f, nullptr, 9},
        {"no item named", 1, false, 0.0f, "", 0.2f, nullptr, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionNode mission;
        mission.m_DifficultyRating = 0.2f;
        mission.m_UsePlayersRigStats = c.usePlayersRigStats;
        mission.m_RivalPassiveItem = c.item;
        mission.m_RivalPassiveItemLevel[0] = 4;
        mission.m_RivalPassiveItemLevel[1] = 5;
        mission.m_RivalPassiveItemLevel[2] = 6;
        m_Campaign.m_MissionDifficulty = c.tier;
        Car rival;
        // Leftovers from an earlier set-up: the item in slot 2 must be gone afterwards, while the
        // level 9 must stay wherever no item is found.
        rival.m_EquippedItems[2] = other;
        rival.m_EquippedItemLevels[0] = 9;
        // The call does two things: it returns the points and the class, and it changes the
        // rival's equipment. The class passed in comes back as it was, since this mission is not a
        // ranked one.
        const RigSetup setup = mission.GetRivalSetup(rival, c.playerRating, 3.0f);
        // The points come from the same function the game code has at hand, so what is tested here
        // is the rating they are worked out from, not the table of points.
        const std::array<float, 4> points = RivalStatPointsForTrack(c.expectedRating);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(setup.points[i], points[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(setup.rigClass, 3.0f);
        EXPECT_EQ(rival.m_EquippedItems[0], c.expectedItem);
        EXPECT_EQ(rival.m_EquippedItems[2], nullptr);
        EXPECT_EQ(rival.m_EquippedItemLevels[0], c.expectedLevel);
    }
}

// Six computer rigs on five ladder entries: the sixth (the extra racer, the
// pace car) gets no entry and races as an ordinary rival.
TEST_F(RankedTest, RivalsTakeTheirEntriesAndNoMore) {
    AddItem("Coolant", ItemSlot_Passive, true, 0.0f, 1.0f);
    auto mission = Ranked();
    // Only the sixth car is measured against this rating; the five with an entry take their values
    // from the ladder.
    mission->m_DifficultyRating = 0.25f;
    mission->m_RankedIndices = {10, 20, 30, 40, 50};
    Rivals(6);
    // Besides taking the stake, this call hands the drawn entries to the computer cars in list
    // order, so the cars must be in the list before it.
    mission->OnRankedRaceLost();
    for (int i = 0; i < 5; ++i) {
        Car& rival = *m_Rivals[static_cast<size_t>(i)];
        ASSERT_EQ(rival.m_RankedIndex, 10 * (i + 1));
        const RankedEntry& entry = mission->m_RankedEntries[static_cast<size_t>(rival.m_RankedIndex)];
        mission->ApplyToRival(rival);
        EXPECT_EQ(rival.m_AIDifficulty, entry.accuracy);
        // Reset so that the last check of the loop shows GetRivalSetup setting the accuracy by
        // itself, without ApplyToRival.
        rival.m_AIDifficulty = 0.0f;
        // The class 2 passed in gives way to the entry's own rigClass; for the extra car below the
        // same 2 is kept.
        const RigSetup setup = mission->GetRivalSetup(rival, 0.0f, 2.0f);
        EXPECT_EQ(std::vector<float>(setup.points, setup.points + 4), std::vector<float>(entry.stats, entry.stats + 4));
        EXPECT_EQ(setup.rigClass, static_cast<float>(entry.rigClass));
        EXPECT_EQ(rival.m_EquippedItems[0], entry.passiveItem);
        EXPECT_EQ(rival.m_EquippedItemLevels[0], entry.itemLevel);
        EXPECT_EQ(rival.m_AIDifficulty, entry.accuracy);
    }
    Car& extra = *m_Rivals[5];
    EXPECT_EQ(extra.m_RankedIndex, -1);
    mission->ApplyToRival(extra);
    // Without an entry the accuracy comes from the mission's rating for the campaign's tier, which
    // SetUp left at 1.
    EXPECT_EQ(extra.m_AIDifficulty, mission->GetRivalAccuracy(1));
    const RigSetup setup = mission->GetRivalSetup(extra, 0.0f, 2.0f);
    const std::array<float, 4> points = RivalStatPointsForTrack(0.25f);
    EXPECT_EQ(std::vector<float>(setup.points, setup.points + 4), std::vector<float>(points.begin(), points.end()));
    EXPECT_EQ(setup.rigClass, 2.0f);
    // An index beyond the ladder counts as none.
    extra.m_RankedIndex = 100;
    // The ladder has 100 entries, 0 to 99, so 100 is the first index past its end.
    EXPECT_EQ(mission->RankedEntryOf(extra), nullptr);
}

TEST(RankDelta, ByPlace) {
    const std::pair<int, int> cases[] = {{1, 20}, {2, 10}, {3, 5}, {4, -5}, {5, -10}, {6, -20}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& [place, delta] : cases) {
        int32_t rank = 100;
        EXPECT_EQ(ApplyRankDeltaForPlace(place, rank), delta) << place;
        EXPECT_EQ(rank, 100 + delta) << place;
    }
    int32_t rank = 3;
    // 3 - 5 would be -2, so the rank stops at 0 while the return value is still the full -5.
    EXPECT_EQ(ApplyRankDeltaForPlace(4, rank), -5) << "the delta, not the change after the floor";
    EXPECT_EQ(rank, 0);
    rank = INT32_MAX - 5;
    // The sum passes INT32_MAX by 15, which would overflow in 32 bits; here too the full delta is
    // returned.
    EXPECT_EQ(ApplyRankDeltaForPlace(1, rank), 20);
    EXPECT_EQ(rank, INT32_MAX) << "summed in 64 bits, held to the int range";
}

TEST_F(RankedTest, StakeAndSettlement) {
    struct Case {
        const char* name;
        int tier;
        // One rank per tier, indexed like m_MissionDifficulty: 0 casual, 1 standard, 2 challenge,
        // 3 ultra.
        std::array<int32_t, 4> ranks;
        std::function<void(RankedTest&, MissionNode&)> race;  // after the set-up
        std::array<int32_t, 4> expected;
        int32_t ratingChange;                  // 99: unchanged
        std::vector<std::string> messages;
        bool saved;
    };
    // The usual order of a race: the stake is taken at the start, the place becomes known, then
    // the settlement gives the stake back and applies the delta. Standard 100 goes to 90, and a
    // win ends at 100 + 20 = 120. The inner lambda captures by value because it outlives the call
    // that makes it.
    auto settle = [](int place, bool failed = false) {
        return [=](RankedTest& f, MissionNode& m) {
            m.OnRankedRaceLost();
            f.G().m_PlayerRigs[0].m_FinalPlace = place;
            m.OnRankedRaceWon(failed);
        };
    };
    // A win pulls the lower tiers to the new rank even where that lowers them: challenge 300
    // becomes 320 and standard falls from 500 to 320. A loss moves the played tier alone, and so
    // does a win that cannot raise the rank, as at INT32_MAX, where casual stays 0. Place 7 has no
    // delta but is still a settlement: the stake returns, "0" is shown and the progress is saved.
    const std::vector<Case> cases = {
        {"a quit before the results keeps the stake", 1, {0, 100, 300, 500},
         [](RankedTest&, MissionNode& m) { m.OnRankedRaceLost(); }, {0, 90, 300, 500}, 99, {}, false},
        {"a restart takes another", 1, {0, 100, 300, 500},
         [](RankedTest&, MissionNode& m) {
             // Each start takes 10 without giving the last stake back: 100, 90, 80.
             m.OnRankedRaceLost();
             m.OnRankedRaceLost();
         },
         {0, 80, 300, 500}, 99, {}, false},
        {"a win (casual follows)", 1, {0, 100, 300, 500}, settle(1), {120, 120, 300, 500}, 20, {"+20"}, true},
        {"fourth", 1, {0, 100, 300, 500}, settle(4), {0, 95, 300, 500}, -5, {"-5"}, true},
        {"a place without a delta", 1, {0, 100, 300, 500}, settle(7), {0, 100, 300, 500}, 0, {"0"}, true},
        {"a failed race that was not wrecked settles", 1, {0, 100, 300, 500}, settle(2, true), {110, 110, 300, 500}, 10,
         {"+10"}, true},
        {"a wrecked player settles nothing", 1, {0, 100, 300, 500},
         [](RankedTest& f, MissionNode& m) {
             m.OnRankedRaceLost();
             f.G().m_PlayerRigs[0].m_Wrecked = true;
             // First place is set on purpose: the wreck outweighs it, so the stake stays lost and
             // the rank remains 90.
             f.G().m_PlayerRigs[0].m_FinalPlace = 1;
             m.OnRankedRaceWon(false);
         },
         {0, 90, 300, 500}, 99, {}, false},
        {"a challenge win sets the lower tiers equal, higher ones too", 2, {0, 500, 300, 500}, settle(1),
         {320, 320, 320, 500}, 20, {"+20"}, true},
        {"a loss leaves the lower tiers", 2, {0, 500, 300, 500}, settle(6), {0, 500, 280, 500}, -20, {"-20"}, true},
        {"near the int limit: held there, no rise", 1, {0, INT32_MAX, 300, 500}, settle(1), {0, INT32_MAX, 300, 500}, 20,
         {"+20"}, true},
        {"fourth on a rank of 3", 1, {0, 3, 300, 500}, settle(4), {0, 0, 300, 500}, -5, {"-5"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether a case saved is told by the file's existence, so the file of the case before
        // must go first. The messages and the wreck flag are cleared for the same reason.
        std::filesystem::remove_all(m_Dir.Path() / "saves");
        ScreenMessages();
        m_Game->m_PlayerRigs[0].m_Wrecked = false;
        m_Campaign.m_MissionDifficulty = c.tier;
        auto mission = Ranked();
        // 99 is no delta of any place, so finding it afterwards shows that nothing was written.
        mission->m_RatingChange = 99;
        std::copy(c.ranks.begin(), c.ranks.end(), mission->m_Ranks);
        Rivals(0);
        c.race(*this, *mission);
        EXPECT_EQ(std::vector<int32_t>(mission->m_Ranks, mission->m_Ranks + 4),
                  std::vector<int32_t>(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(mission->m_RatingChange, c.ratingChange);
        EXPECT_EQ(ScreenMessages(), c.messages);
        EXPECT_EQ(std::filesystem::exists(m_Dir.Path() / "saves" / "progress.json"), c.saved);
    }

    // The racing rivals' entries move by their own places; the others keep theirs.
    auto mission = Ranked();
    // Two entries for three cars: the third car has none, and its second place must not move any
    // entry.
    mission->m_RankedIndices = {3, 7};
    Rivals(3);
    mission->OnRankedRaceLost();
    const int places[3] = {1, 6, 2};
    for (int i = 0; i < 3; ++i) {
        m_Rivals[static_cast<size_t>(i)]->m_Finished = true;
        m_Rivals[static_cast<size_t>(i)]->m_FinalPlace = places[i];
    }
    m_Game->m_PlayerRigs[0].m_Wrecked = false;
    m_Game->m_PlayerRigs[0].m_FinalPlace = 3;
    mission->OnRankedRaceWon(false);
    // By the step of 10 per index, entry 3 starts at 130 and gains 20 for first place, and entry 7
    // starts at 170 and loses 20 for sixth.
    EXPECT_EQ(mission->m_RankedEntries[3].rating, 130 + 20);
    EXPECT_EQ(mission->m_RankedEntries[7].rating, 170 - 20);
    EXPECT_EQ(mission->m_RankedEntries[2].rating, 120);

    // Not a ranked mission: neither stake nor settlement.
    MissionNode plain;
    // A new mission has m_RankedRivals off, so both calls must leave the standard rank at its
    // initial 100.
    plain.OnRankedRaceLost();
    plain.OnRankedRaceWon(false);
    EXPECT_EQ(plain.m_Ranks[1], 100);
}

// ---- UP NEXT ----

TEST_F(RankedTest, UpNextRivals) {
    AddItem("Coolant", ItemSlot_Passive, true, 0.0f, 1.0f);
    struct Case {
        const char* name;
        int tier;
        int32_t rank;
        int numRivals;
        size_t ladder;  // entries kept
        std::function<void(const MissionNode&, const std::vector<std::array<std::string, 4>>&)> check;
    };
    // Column 1 holds the rating as text. It is compared as a number, since as text "1000" would
    // come before "500"; equal ratings may stand in either order.
    auto sortedHighestFirst = [](const std::vector<std::array<std::string, 4>>& rows) {
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(std::stoi(rows[i - 1][1]), std::stoi(rows[i][1]));
    };
    const std::vector<Case> cases = {
        {"five rivals around the player, highest rating first", 1, 500, 5, 100,
         [&](const MissionNode& m, const std::vector<std::array<std::string, 4>>& rows) {
             ASSERT_EQ(rows.size(), 6u);
             ASSERT_EQ(m.m_RankedIndices.size(), 5u);
             sortedHighestFirst(rows);
             for (int32_t index : m.m_RankedIndices) {
                 const int32_t rating = m.m_RankedEntries[static_cast<size_t>(index)].rating;
                 // Ratings 400 to 600 are the ladder's entries 30 to 50, so there are 21
                 // candidates for the five seats.
                 EXPECT_GE(rating, 500 - 100);
                 EXPECT_LE(rating, 500 + 100);
             }
         }},
        {"no rivals: the player alone", 1, 500, 0, 100,
         [](const MissionNode& m, const std::vector<std::array<std::string, 4>>& rows) {
             EXPECT_TRUE(m.m_RankedIndices.empty());
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0][0], "Ruzezi");
             EXPECT_EQ(rows[0][1], "500");
         }},
        {"below every entry a draw at or under 0 takes the lowest", 0, 0, 1, 100,
         [](const MissionNode& m, const std::vector<std::array<std::string, 4>>& rows) {
             // Rank 0 lies under the whole ladder, whose lowest rating is 100, so the rival is
             // certain and the player stands last in the table.
             ASSERT_EQ(m.m_RankedIndices.size(), 1u);
             EXPECT_EQ(m.m_RankedEntries[static_cast<size_t>(m.m_RankedIndices[0])].rating, 100);
             ASSERT_EQ(rows.size(), 2u);
             EXPECT_EQ(rows[1][0], "Ruzezi");
         }},
        {"picking stops when the pool is empty", 1, 100, 5, 3,
         [&](const MissionNode& m, const std::vector<std::array<std::string, 4>>& rows) {
             // The set alone would hide an entry drawn twice; the row count below, three rivals
             // and the player, rules that out.
             EXPECT_EQ(std::set<int32_t>(m.m_RankedIndices.begin(), m.m_RankedIndices.end()),
                       (std::set<int32_t>{0, 1, 2}));
             EXPECT_EQ(rows.size(), 4u);
             sortedHighestFirst(rows);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks hold for every draw and not for one lucky seed, so each case runs with
        // several.
        for (uint32_t seed : {1u, 2u, 77u}) {
            m_Campaign.m_MissionDifficulty = c.tier;
            auto mission = Ranked();
            mission->m_NumRivals = c.numRivals;
            mission->m_Ranks[c.tier] = c.rank;
            // The ladder ascends by rating, so cutting it keeps the lowest entries. This must come
            // before the reversal, which would leave the highest ones.
            mission->m_RankedEntries.resize(c.ladder);
            // Shuffled ratings are sorted back into place first.
            std::reverse(mission->m_RankedEntries.begin(), mission->m_RankedEntries.end());
            testsupport::LogCapture capture;
            mission->PrepareUpNext(seed);
            for (size_t i = 1; i < mission->m_RankedEntries.size(); ++i)
                EXPECT_LT(mission->m_RankedEntries[i - 1].rating, mission->m_RankedEntries[i].rating);
            c.check(*mission, UpNextRows());
            if (c.ladder < static_cast<size_t>(c.numRivals))
                EXPECT_NE(capture.Text().find("5 rivals but only 3 ladder entries"), std::string::npos);
        }
    }
}

TEST_F(RankedTest, UpNextTexts) {
    LoadoutItem* coolant = AddItem("Coolant", ItemSlot_Passive, true, 0.0f, 1.0f);
    SongData song;
    song.m_Name = "Mossvane";
    auto mission = Ranked();
    mission->m_Song = &song;
    mission->m_NumRivals = 1;
    // Rank 0 with one rival makes the lowest entry the certain draw, so both rows can be written
    // out in full below.
    mission->m_Ranks[1] = 0;
    m_Campaign.m_RigClass = 3;
    m_Campaign.m_Loadout[0] = coolant;
    // The player's item level counts from 0 and is shown one higher, so 1 reads "(2)". A ladder
    // entry's itemLevel is shown as it stands, so its 2 reads "(2)" as well.
    coolant->m_Level = 1;
    const int32_t points[4] = {0, 2, 3, 1};
    std::copy(points, points + 4, m_Game->m_PlayerRigs[0].m_StatPoints);
    // The entry is filled in before PrepareUpNext, which makes the texts from it. The 2.5 shows
    // that a fraction is printed, while whole numbers come without decimals.
    RankedEntry& lowest = mission->m_RankedEntries[0];
    lowest.stats[0] = 0.0f;
    lowest.stats[1] = 2.5f;
    lowest.stats[2] = 3.0f;
    lowest.stats[3] = 1.0f;
    lowest.passiveItem = coolant;
    lowest.itemLevel = 2;
    lowest.rigClass = 2;
    mission->PrepareUpNext(5u);
    EXPECT_EQ(UpNextTitle(), "UP NEXT: MOSSVANE");
    const auto rows = UpNextRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::array<std::string, 4>{lowest.name, "100", "II", "0/2.5/3/1 Coolant TITLE (2)"}));
    EXPECT_EQ(rows[1], (std::array<std::string, 4>{"Ruzezi", "0", "III", "0/2/3/1 Coolant TITLE (2)"}));

    // Without an item the player's row ends with the points; neither song nor substitute: the title alone.
    m_Campaign.m_Loadout[0] = nullptr;
    mission->m_Song = nullptr;
    mission->PrepareUpNext(5u);
    EXPECT_EQ(UpNextTitle(), "UP NEXT: ");
    EXPECT_EQ(UpNextRows()[1][3], "0/2/3/1");
}

TEST_F(RankedTest, UpNextRandomTrack) {
    // The three flags are each enough to keep a song out of the draw; Mine, Shut and Veiled have
    // one each.
    auto add = [](const std::string& name, bool ugc = false, bool locked = false, bool hidden = false) {
        auto song = std::make_unique<SongData>();
        song->m_Name = name;
        song->m_Key = name + "Key";
        song->m_IsUgc = ugc;
        song->m_Locked = locked;
        song->m_Hidden = hidden;
        g_SongList.push_back(std::move(song));
        return g_SongList.back().get();
    };
    SongData* a = add("Aster");
    add("Mine", true);
    add("Shut", false, true);
    add("Veiled", false, false, true);
    SongData* b = add("Briar");
    // Dorareza is an ordinary candidate and also the song fallen back on when every eligible one
    // was raced lately.
    SongData* dorareza = add("Dorareza");
    struct Case {
        const char* name;
        std::vector<std::string> recent;
        std::set<SongData*> expected;
    };
    // Recent songs are listed by key, not by name. GoneKey belongs to no song, so the recent list
    // can be longer than the list of candidates.
    const std::vector<Case> cases = {
        {"any eligible song", {}, {a, b, dorareza}},
        {"never a recent one", {"AsterKey", "DorarezaKey"}, {b}},
        {"every eligible song raced lately: Dorareza", {"AsterKey", "BriarKey", "DorarezaKey"}, {dorareza}},
        {"more recent songs than eligible ones", {"AsterKey", "BriarKey", "DorarezaKey", "GoneKey"}, {dorareza}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<SongData*> drawn;
        // Forty seeds must together bring up every expected song and no other; a missing
        // substitute would show as a null in the set.
        for (uint32_t seed = 0; seed < 40; ++seed) {
            MissionNode mission;
            mission.m_RandomTrack = true;
            mission.m_RecentSongs = c.recent;
            mission.PrepareUpNext(seed);
            drawn.insert(mission.m_SubstituteSong);
            EXPECT_EQ(mission.GetSong(), mission.m_SubstituteSong);
        }
        EXPECT_EQ(drawn, c.expected);
    }
    // Without a song of that name: no substitute, logged.
    dorareza->m_Name = "Elsewhere";
    testsupport::LogCapture capture;
    MissionNode mission;
    mission.m_RandomTrack = true;
    mission.m_RecentSongs = {"AsterKey", "BriarKey", "DorarezaKey"};
    mission.PrepareUpNext(3u);
    EXPECT_EQ(mission.m_SubstituteSong, nullptr);
    EXPECT_NE(capture.Text().find("no song named Dorareza: no substitute"), std::string::npos);
}

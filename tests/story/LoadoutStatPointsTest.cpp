// Stat point rows: prices, spreading points over the stats, buying points into
// the pool or (per stat) straight into a stat, their words and sounds.
#include <gtest/gtest.h>

#include "story/LoadoutTestSupport.h"
#include "story/StatPoints.h"
#include "support/LogCapture.h"

namespace {

// Works the stat rows and the points row with keys, clicks and direct calls, then compares points,
// credits, sounds and speech. Two counts meet here: the points bought belong to the campaign, the
// points allocated belong to a player's rig, and their difference is what can still be spread. A
// per-stat campaign has no such pool, and paying there raises the stat at once. Campaign values
// are generally set before SetUpPanels and Open, and Sounds is called before the input under test
// to discard what came earlier.
class LoadoutStatPointsTest : public ::testing::Test, public LoadoutFixture {
protected:
    Car& Rig() { return G().m_PlayerCars[0]; }
    // Writes all four stats directly, past the pool and class limits, so a test can start from a
    // state the panel itself might refuse. Index 0 is HEALTH, 1 GRIP and 3 ACCELERATION.
    void Allocate(int a, int b, int c, int d) {
        const int32_t points[4] = {a, b, c, d};
        std::copy(points, points + 4, Rig().m_StatPoints);
    }
};

}  // namespace

TEST(StatPointPrices, FollowThePointsBoughtAndCapAtTheLastRow) {
    // The index is the number of points already bought, so 0 prices the first point and 9 the
    // tenth. Past 19 the price stays at 35000, and a negative index also gets that highest price,
    // not the lowest.
    const std::pair<int32_t, int32_t> cases[] = {{0, 100}, {1, 150}, {9, 5000}, {10, 8000},
                                                 {18, 32000}, {19, 35000}, {500, 35000}, {-1, 35000}};
    for (const auto& [index, price] : cases) EXPECT_EQ(StatPointPrice(index), price) << index;
    EXPECT_EQ(StatName(3), "ACCELERATION");
    EXPECT_EQ(StatName(4), "");
}

TEST_F(LoadoutStatPointsTest, RaisesStopAtThePoolAndTheClassAndMakeNoSoundWhenRefused) {
    struct Case {
        const char* what;
        int rigClass, bought;
        int points[4];
        int stat;
        bool raise;
        int after;
        std::vector<std::string> sounds;
    };
    // A raise needs both a free point and room in the stat. The first row has room but 3 - (2 + 1)
    // = 0 points left; the second has 10 - 2 = 8 points left, so only the class 1 limit of two can
    // stop it.
    const Case cases[] = {
        {"no points left", 3, 3, {2, 1, 0, 0}, 2, true, 0, {}},
        {"class 1 holds two", 1, 10, {2, 0, 0, 0}, 0, true, 2, {}},
        {"a raise", 1, 10, {1, 0, 0, 0}, 0, true, 2, {"SettingAdjust"}},
        {"a lower at 0", 3, 3, {0, 0, 0, 0}, 1, false, 0, {}},
        {"a lower", 3, 3, {0, 2, 0, 0}, 1, false, 1, {"SettingAdjust"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Default().m_RigClass = c.rigClass;
        Default().m_StatPointsBought = c.bought;
        Allocate(c.points[0], c.points[1], c.points[2], c.points[3]);
        LoadoutUI& panel = SetUpPanels();
        panel.Open();
        // Row 0 is the rig row, so stat n sits at row n + 1.
        panel.m_StatsMenu.SetSelected(1 + c.stat, false);
        Sounds();
        Press(c.raise ? sf::Keyboard::Right : sf::Keyboard::Left);
        EXPECT_EQ(Rig().m_StatPoints[c.stat], c.after);
        EXPECT_EQ(Sounds(), c.sounds);
    }
    // 3 bought, 2 + 1 allocated: 0 of 3 remain.
    Default().m_RigClass = 3;
    Default().m_StatPointsBought = 3;
    Allocate(2, 1, 0, 0);
    LoadoutUI& panel = SetUpPanels();
    panel.Open();
    panel.Draw();
    EXPECT_EQ(panel.m_PointsRow.m_StatusText.GetString(), "POINTS REMAINING: 0 / 3");
    // Class 1: two boxes per stat row, never three.
    Default().m_RigClass = 1;
    // The panel is neither set up nor opened again: the new class shows at the next draw. Without
    // the clear, outlines of the earlier draw would be counted too.
    canvas.Clear();
    panel.Draw();
    EXPECT_EQ(canvas.Of(RecordingCanvas::Piece::Outline).size(), 4u * 2u);
}

TEST_F(LoadoutStatPointsTest, BuyingPointsIntoThePool) {
    struct Case {
        const char* what;
        int bought, credits;
        bool offered;
    };
    // The first point costs 100, so the first two rows stand on either side of the price. In the
    // third, 100000 credits would cover the 8000 listed for index 10, which leaves the limit of
    // ten as the reason for the refusal.
    const Case cases[] = {{"exactly the price", 0, 100, true},
                          {"one credit short", 0, 99, false},
                          {"all ten bought", 10, 100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Default().m_StatPointsBought = c.bought;
        Default().m_Credits = c.credits;
        LoadoutUI& panel = SetUpPanels();
        panel.Open();
        testsupport::LogCapture log;
        FileWrites writes(folder.Path() / "saves", "progress.json");
        Sounds();
        panel.m_PointsRow.AskPurchase();
        EXPECT_EQ(panel.m_AskYesNo.IsOpen(), c.offered);
        EXPECT_EQ(Sounds(), c.offered ? std::vector<std::string>{} : std::vector<std::string>{"Refusal"});
        // The log line comes with the question, not with the answer: it is counted here before
        // Escape declines.
        EXPECT_EQ(testsupport::CountOf(log.Text(), "LOADOUT: purchased a stat point\n"), c.offered ? 1 : 0);
        // Declining must leave the points as they were and write nothing to the progress file,
        // neither by rename nor in place.
        if (c.offered) Press(sf::Keyboard::Escape);
        EXPECT_EQ(Default().m_StatPointsBought, c.bought);
        EXPECT_EQ(writes.Take(), (FileWrites::Counts{0, 0}));
    }
    // Player 2 never buys.
    Default().m_StatPointsBought = 0;
    SetUpPanels();
    // The last round left 100000 credits and the count is back at 0, so neither money nor the
    // limit explains this refusal.
    panels[1].m_PointsRow.AskPurchase();
    EXPECT_FALSE(panels[1].m_AskYesNo.IsOpen());
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Refusal"});
}

TEST_F(LoadoutStatPointsTest, TheTenthPointDisablesTheRowAndMovesTheSelectionUpSilently) {
    Default().m_StatPointsBought = 9;
    Default().m_Credits = 6000;
    LoadoutUI& panel = SetUpPanels();
    panel.Open();
    PointsRemainingMenuItem& row = panel.m_PointsRow;
    panel.m_StatsMenu.SetSelected(row.m_Index, false);
    // The row's own text still carries the [confirmbutton] placeholder; it has not yet been
    // replaced by a key or button name.
    EXPECT_EQ(row.GetNarrationText(),
              "purchase a stat point for 5000 credits. you currently have 9 stat points and 6000 credits. press "
              "[confirmbutton] to purchase.");
    Press(sf::Keyboard::Return);
    ASSERT_EQ(panel.m_AskYesNo.m_QuestionText.GetString(), "PURCHASE A POINT FOR 5000 CREDITS?");
    // The question's speech and sounds are dropped here, so the exact lists below hold only what
    // the YES causes.
    narrator.requests.clear();
    Sounds();
    FileWrites writes(folder.Path() / "saves", "progress.json");
    // Without a working watch the counts would stay at zero and say nothing about the save.
    ASSERT_TRUE(writes.Ok());
    Press(sf::Keyboard::Return);
    // The YES saves once, through the atomic writer.
    EXPECT_EQ(writes.Take(), (FileWrites::Counts{1, 0}));
    EXPECT_EQ(Default().m_StatPointsBought, 10);
    EXPECT_EQ(Default().m_Credits, 1000);
    // Comparing the whole list shows the silence as well: moving the selection adds no second text
    // here and no cursor sound below.
    EXPECT_EQ(Spoken(), std::vector<std::string>{"purchased. you have purchased all available stat points. you "
                                                 "currently have 10 stat points and 1000 credits."});
    EXPECT_EQ(Sounds(), std::vector<std::string>{"UnlockSound"});
    EXPECT_TRUE(row.m_Disabled);
    // The disabled row cannot keep the selection, which goes to the last stat row just above it.
    EXPECT_EQ(panel.m_StatsMenu.m_SelectedIndex, row.m_Index - 1);
    EXPECT_EQ(SavedProgress()["campaign-Default"]["rigStatPoints"], 10);
}

TEST_F(LoadoutStatPointsTest, TheStatRowsNarration) {
    Default().m_RigClass = 2;
    Default().m_StatPointsBought = 4;
    Allocate(0, 1, 0, 0);
    LoadoutUI& panel = SetUpPanels();
    // The two threes have different sources: a class 2 rig holds 3 points per stat, and 4 bought
    // less 1 allocated leaves 3 to spend.
    EXPECT_EQ(panel.m_StatRows[1].GetNarrationText(),
              "GRIP stat point allocation. 1 out of 3 points allocated to GRIP. Reduces sliding on turns.\nHelps to "
              "maintain speed on curvy tracks. you have 3 stat points available to spend. press left and right to "
              "change the number of points allocated for GRIP. ");
}

TEST_F(LoadoutStatPointsTest, PerStatCampaignsBuyStraightIntoAStatAndKeepItAcrossARestart) {
    PerStatCampaign& campaign = UsePerStatCampaign();
    Allocate(0, 0, 0, 0);
    LoadoutUI& panel = SetUpPanels();
    panel.Open();
    // No pool row there.
    EXPECT_EQ(panel.m_PointsRow.m_Menu, nullptr);
    // With no points allocated, the first one costs 100 and lands in HEALTH as soon as the
    // question is answered.
    panel.m_StatsMenu.SetSelected(1, false);
    Press(sf::Keyboard::Return);
    ASSERT_EQ(panel.m_AskYesNo.m_QuestionText.GetString(), "PURCHASE A HEALTH POINT FOR 100 CREDITS?");
    Press(sf::Keyboard::Return);
    EXPECT_EQ(Rig().m_StatPoints[0], 1);
    EXPECT_EQ(campaign.m_Credits, 900);
    panel.m_StatsMenu.SetSelected(2, false);
    Press(sf::Keyboard::Return);
    // GRIP has no points yet, but the price follows the points over all stats: the one in HEALTH
    // moves it from 100 to 150.
    EXPECT_EQ(panel.m_AskYesNo.m_QuestionText.GetString(), "PURCHASE A GRIP POINT FOR 150 CREDITS?");
    Press(sf::Keyboard::Escape);
    EXPECT_EQ(campaign.m_Credits, 900);
    // Refusals speak their reason over the refusal effect.
    struct Refusal {
        int points, credits;
        const char* said;
    };
    // Each case isolates one reason. Four points fill a stat at class 3 whatever the credits; with
    // room in the stat, 10 credits are below the price.
    for (const Refusal& r : {Refusal{4, 100000, "can't allocate more points"}, Refusal{0, 10, "not enough credits"}}) {
        Rig().m_StatPoints[2] = r.points;
        campaign.m_Credits = r.credits;
        panel.m_StatsMenu.SetSelected(3, false);
        Sounds();
        Press(sf::Keyboard::Return);
        EXPECT_FALSE(panel.m_AskYesNo.IsOpen());
        EXPECT_EQ(LastSpoken(), r.said);
        EXPECT_EQ(Sounds(), std::vector<std::string>{"Refusal"});
    }
    // Emptied again so that the refusal case's value does not go into the save.
    Rig().m_StatPoints[2] = 0;
    // A point bought this way is no pool point, yet the next start keeps it.
    SaveProgress(false);
    // Both the rig's points and the campaign's stored allocation are wiped, so the 1 found
    // afterwards can only have come from the file.
    Rig().m_StatPoints[0] = 0;
    campaign.m_StatAllocations[0] = 0;
    ReadProgressDocument(LoadProgressDocument());
    EXPECT_EQ(campaign.m_StatAllocations[0], 1);
}

// The boundary stands at the row's x + 0.316 + 0.035 per allocated point: a
// release right of it raises, anything else lowers; per-stat campaigns take
// the mouse path too, and a point lowered there is not refunded.
TEST_F(LoadoutStatPointsTest, AMouseReleaseRaisesRightOfTheBoundaryAndLowersLeftOfIt) {
    struct Case {
        const char* what;
        bool perStat;
        int points;
        // Distance of the click from the boundary in window heights, negative to the left. With 1
        // point the boundary is at x + 0.351, so 0.01 clicks at x + 0.361 and gives 2.
        float fromBoundary;
        int after;
    };
    const Case cases[] = {
        {"right of it raises", false, 1, 0.01f, 2},
        {"left of it lowers", false, 2, -0.01f, 1},
        {"left of it, at 0", false, 0, -0.01f, 0},
        {"per stat, left of it lowers", true, 2, -0.01f, 1},
        {"per stat, right of it: no pool to raise from", true, 1, 0.01f, 1},
    };
    Default().m_RigClass = 3;
    // Ten points at class 3 leave both room and pool in the base campaign cases. The per-stat
    // campaign does not share this count, so a click on the right finds nothing to raise from.
    Default().m_StatPointsBought = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Switches once, at the first per-stat row; later rows stay on that campaign, so the
        // per-stat cases must come last.
        if (c.perStat && !Default().BuysStatPointsPerStat() && G().m_CurrentCampaign == &Default())
            UsePerStatCampaign();
        Campaign& campaign = *G().m_CurrentCampaign;
        campaign.m_Credits = 1000;
        Allocate(c.points, 0, 0, 0);
        LoadoutUI& panel = SetUpPanels();
        panel.Open();
        panel.Draw();
        const ScreenRect r = panel.m_StatRows[0].GetRect();
        Sounds();
        Click(r.x + 0.316f + 0.035f * static_cast<float>(c.points) + c.fromBoundary, r.y + 0.01f);
        EXPECT_EQ(Rig().m_StatPoints[0], c.after);
        // Holds for all five rows: a raise from the pool costs nothing more, and a lowered point
        // gives nothing back.
        EXPECT_EQ(campaign.m_Credits, 1000);
        // A sound is expected just when the value changes; a click without effect is silent and
        // plays no refusal.
        EXPECT_EQ(Sounds(), c.after != c.points ? std::vector<std::string>{"SettingAdjust"} : std::vector<std::string>{});
    }
}

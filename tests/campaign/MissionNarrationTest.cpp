// What the mission grid and a mission say: the arrival, the help, the selected
// mission's description with its neighbours, the objectives before the race,
// a ranked line-up and the results, over small fixture grids.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignTestFixture.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "screens/ScreensTestSupport.h"
#include "story/LoadoutItem.h"
#include "support/MissionMaps.h"

namespace {

// An objective with a title and a result text.
class Objective : public MissionRequirement {
public:
    // The title, tier, bounty and completion are base class members and are set in the body. An
    // empty result stands for an objective that has nothing to add after the race.
    Objective(const std::string& title, int tier, int bounty, bool done, std::string result = "") : m_Result(result) {
        m_Description = title;
        m_Tier = tier;
        m_Bounty = bounty;
        m_Completed = done;
    }
    int Evaluate(Car&) override { return -1; }
    std::string ResultText(Car&) const override { return m_Result; }
    std::unique_ptr<MissionRequirement> Clone() const override { return std::make_unique<Objective>(*this); }
    std::string m_Result;
};

// Holds a front end with its game and fills the global mission maps by hand. A test adds missions
// with Add, opens the screen with Open, and then reads either the text a method returns or the
// last thing spoken.
class MissionNarration : public ::testing::Test {
public:
    // The mission maps and selected indices are globals, so they are emptied before a test adds
    // its own. The body can already use game, as the member initializers have run by then.
    MissionNarration() {
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
        game->m_CurrentCampaign = game->m_Campaigns.front().get();
        Default().m_MissionDifficulty = 1;
        game->m_UnlockedBoost = false;
    }
    // Undoes the changes in order: first the screen goes, while the missions it shows still exist,
    // then the settings are put back, and the maps that own the missions are emptied near the end.
    ~MissionNarration() override {
        front.game->GoToScreen(nullptr);
        front.game->m_ScreensToDelete.clear();
        {
            std::lock_guard<std::mutex> lock(game->m_ShopMutex);
            game->m_PendingUnlocks.clear();
        }
        Default().m_RandomLayout = false;
        game->m_UnlockedBoost = false;
        game->m_LastInputDevice = 0;
        // Cleared before the maps are, as it could otherwise be left pointing at a mission freed
        // with them.
        t_CurrentMission = nullptr;
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
    }
    Campaign& Default() { return *game->m_Campaigns.front(); }
    // The vector owns the mission and the map by name holds a bare pointer to it. The returned
    // reference stays valid as more missions are added, because each one has its own heap
    // allocation. A repeated name replaces the entry in the name map but stays in the vector.
    MissionNode& Add(const std::string& name, float x, float y) {
        auto mission = std::make_shared<MissionNode>();
        mission->m_Name = name;
        mission->m_Title = name;
        mission->m_Coordinates[0] = x;
        mission->m_Coordinates[1] = y;
        mission->m_AvailableByDefault = true;
        g_CampaignMissions["Default"].push_back(mission);
        g_CampaignMissionsByName["Default"][name] = mission.get();
        return *mission;
    }
    // The index is stored in the slot of the current difficulty before the screen is made, so a
    // test has to set the difficulty first. The index is not checked here, which lets tests pass a
    // stale one.
    MissionScreen& Open(int selected = 0) {
        GetSelectedMissionIndices()[static_cast<size_t>(Default().m_MissionDifficulty)] = selected;
        game->GoToScreen(std::make_unique<MissionScreen>(false));
        front.game->m_ScreensToDelete.clear();
        return front.ScreenAs<MissionScreen>();
    }
    // Returns an empty string when nothing was spoken, since back() on an empty list is undefined.
    std::string LastSpoken() { return front.ui.Spoken().empty() ? std::string() : front.ui.Spoken().back(); }

    // Has to be declared before game, which is a reference to one of its members.
    FrontEndFixture front;
    ScopedGame& game = front.game;
};

struct DescribeCase {
    // Becomes part of the test's name through the generator below, so it may hold letters and
    // digits but no spaces.
    const char* name;
    std::function<void(MissionNarration&)> setUp;  // the first mission added is selected
    std::string expected;
};

class Describe : public MissionNarration, public ::testing::WithParamInterface<DescribeCase> {};

TEST_P(Describe, TheSelectedMission) {
    // Runs before Open because a case may change the difficulty, and with it the slot in which
    // Open stores the selection.
    GetParam().setUp(*this);
    MissionScreen& screen = Open();
    EXPECT_EQ(screen.DescribeSelectedMission(), GetParam().expected);
}

// The coordinates are the mission's x and y. As the cases show, a smaller y means above and a
// smaller x means left.
const DescribeCase kDescribeCases[] = {
    {"Alone", [](MissionNarration& t) { t.Add("Alpha", 0, 0); }, "Alpha, not yet complete"},
    {"TutorialWithGold",
     [](MissionNarration& t) {
         MissionNode& m = t.Add("Alpha", 0, 0);
         m.m_Tutorial = true;
         m.m_States[1] = 2;
     },
     "Alpha, a tutorial, gold medal"},
    {"StandardOnlyTakesItsStandardState",
     [](MissionNarration& t) {
         MissionNode& m = t.Add("Alpha", 0, 0);
         m.m_StandardDifficultyOnly = true;
         // The state is read from slot 1 although difficulty 3 is selected, so the text names
         // bronze and not the state of slot 3.
         m.m_States[1] = 0;
         t.Default().m_MissionDifficulty = 3;
     },
     "Alpha, bronze medal"},
    {"AboveAndToTheRight",
     [](MissionNarration& t) {
         t.Add("Alpha", 0, 0);
         // One neighbour lies straight above and the other mostly to the right. Both directions go
         // into one phrase, and two directions make it plural.
         t.Add("Up", 0, -3);
         t.Add("Right", 2.5f, 0.5f);
     },
     "Alpha, not yet complete, there are missions above to the right "},
    {"FourAndAHalfLeftIsTooFarThreeAndAHalfIsNot",
     [](MissionNarration& t) {
         t.Add("Alpha", 0, 0);
         // Together with the next case this brackets the reach to the left: 3.5 is still mentioned
         // and 4.5 is not.
         t.Add("Far", -4.5f, 0);
     },
     "Alpha, not yet complete"},
    {"ThreeAndAHalfLeft",
     [](MissionNarration& t) {
         t.Add("Alpha", 0, 0);
         t.Add("Near", -3.5f, 0);
     },
     "Alpha, not yet complete, there is a mission to the left "},
    {"DiagonalUpLeftIsOnlyLeft",
     [](MissionNarration& t) {
         t.Add("Alpha", 0, 0);
         // Equally far in both directions, yet only the left is named, so a diagonal neighbour is
         // not announced twice.
         t.Add("Diagonal", -1, -1);
     },
     "Alpha, not yet complete, there is a mission to the left "},
    {"RandomLayoutCells",
     [](MissionNarration& t) {
         MissionNode& m = t.Add("Alpha", 0, 0);
         // With the random layout on, the column and row are spoken as the position, in that
         // order.
         m.m_LayoutColumn = 10;
         m.m_LayoutRow = 0;
         t.Default().m_RandomLayout = true;
     },
     "Alpha at 10 0, not yet complete"},
    {"RankedSaysTheRating",
     [](MissionNarration& t) {
         MissionNode& m = t.Add("Alpha", 0, 0);
         m.m_RankedRivals = true;
         // A gold state is set on purpose: a ranked mission speaks its rating in place of the
         // medal.
         m.m_States[1] = 2;
         m.m_Ranks[1] = 140;
     },
     "Alpha, your rating is 140"},
    {"TwoOfThreeBonusObjectives",
     [](MissionNarration& t) {
         MissionNode& m = t.Add("Alpha", 0, 0);
         // One open objective out of three is enough for the whole set to count as not complete.
         for (bool done : {true, true, false})
             m.m_OptionalRequirements.push_back(std::make_shared<Objective>("b", 1, 10, done));
     },
     "Alpha, not yet complete and bonus objective not complete"},
    {"AllBonusObjectivesOfTheTier",
     [](MissionNarration& t) {
         MissionNode& m = t.Add("Alpha", 0, 0);
         for (bool done : {true, true, true})
             m.m_OptionalRequirements.push_back(std::make_shared<Objective>("b", 1, 10, done));
         // Still open, but it belongs to tier 2, so it does not spoil the completed set of tier 1.
         m.m_OptionalRequirements.push_back(std::make_shared<Objective>("other tier", 2, 10, false));
     },
     "Alpha, not yet complete and bonus objective complete"},
};

INSTANTIATE_TEST_SUITE_P(MissionScreen, Describe, ::testing::ValuesIn(kDescribeCases),
                         [](const ::testing::TestParamInfo<DescribeCase>& info) { return std::string(info.param.name); });

TEST_F(MissionNarration, ArrivalNamesTheTierAndTheSelection) {
    Add("Alpha", 0, 0).m_Tutorial = true;
    Open();
    EXPECT_EQ(LastSpoken(),
              "Mission selection, a grid of missions, standard difficulty, selected Alpha, a tutorial, not yet "
              "complete. press f1 for more.");
    // Difficulty 0 has no spoken name here, which leaves the two spaces before "difficulty" in the
    // expected text.
    Default().m_MissionDifficulty = 0;
    Open();
    // rfind with position 0 can match at the very start alone, so a result of 0 means that the
    // text begins with these words.
    EXPECT_EQ(LastSpoken().rfind("Mission selection, a grid of missions,  difficulty, selected Alpha", 0), 0u);
}

TEST_F(MissionNarration, ArrivalSpeaksTheFrontUnlockOrElseTheGrid) {
    Add("Alpha", 0, 0);
    {
        std::lock_guard<std::mutex> lock(game->m_ShopMutex);
        // Queued before the screen opens, since the arrival text is spoken on opening.
        game->m_PendingUnlocks = {"boost"};
    }
    Open();
    EXPECT_EQ(LastSpoken().rfind("Mission selection.  SPEED BOOST unlocked.", 0), 0u);
    {
        std::lock_guard<std::mutex> lock(game->m_ShopMutex);
        game->m_PendingUnlocks = {"freeplay"};  // no spoken text of its own
    }
    Open();
    EXPECT_EQ(LastSpoken().rfind("Mission selection, a grid of missions, standard difficulty, selected Alpha", 0), 0u);
}

TEST_F(MissionNarration, AnEmptyCampaignOrAStaleIndexSaysNoNonsense) {
    // No missions exist yet, so the name after "selected" stays blank. With one mission added,
    // index 9 is out of range and Alpha is described instead.
    Open(3);
    EXPECT_EQ(LastSpoken(), "Mission selection, a grid of missions, standard difficulty, selected . press f1 for more.");
    Add("Alpha", 0, 0);
    EXPECT_EQ(Open(9).DescribeSelectedMission(), "Alpha, not yet complete");
}

TEST_F(MissionNarration, HelpCountsTheTierAndListsTheKeys) {
    // Seven missions with tier 1 states: two golds, one bronze and three incomplete make six in
    // the expected text, and the one at -2 is left out of the count. The repeated names do no
    // harm, as the list keeps both.
    for (int state : {2, 2, 0, -1, -1, -1, -2}) Add("M" + std::to_string(state), 0, 0).m_States[1] = state;
    // Goes to the first M2, which is also the selected mission, so it shows in the description as
    // well as in the "1 out of 1".
    g_CampaignMissions["Default"].front()->m_OptionalRequirements.push_back(
        std::make_shared<Objective>("b", 1, 10, true));
    MissionScreen& screen = Open();
    const std::string help = screen.HelpText();
    EXPECT_EQ(help.rfind("selected M2, gold medal and bonus objective complete, ", 0), 0u) << help;
    EXPECT_NE(help.find("standard difficulty is 0.00% complete. 2 gold, 1 bronze, 3 incomplete, 1 out of 1 bonus "
                        "objectives. press [confirmbutton] to start the mission"),
              std::string::npos)
        << help;
    // A medal that nobody has won is left out of the list instead of being read as 0.
    EXPECT_EQ(help.find("silver"), std::string::npos);
    EXPECT_NE(help.find("press j and k to select missions, "), std::string::npos);
    EXPECT_NE(help.find("press control f to search. "), std::string::npos);
    // The key hints follow the last device used: with 1 the help speaks of the right stick instead
    // of j and k.
    game->m_LastInputDevice = 1;
    EXPECT_NE(screen.HelpText().find("press the right stick up and down to select missions, "), std::string::npos);
    // The percentage the last frame stored, with two decimals.
    screen.m_CompletionPercent[1] = 12.5f;
    EXPECT_NE(screen.HelpText().find("standard difficulty is 12.50% complete. "), std::string::npos);
    // Only slot 1 of the states was filled, so all seven count as incomplete here, and the bonus
    // objective of tier 1 is not counted.
    Default().m_MissionDifficulty = 0;
    EXPECT_NE(screen.HelpText().find(" difficulty is 0.00% complete. 7 incomplete, 0 out of 0 bonus objectives. "),
              std::string::npos)
        << screen.HelpText();
}

TEST_F(MissionNarration, ObjectivesModifiersTrackAndOpenBonusObjectives) {
    MissionNode& m = Add("Alpha", 0, 0);
    SongData substitute;
    substitute.m_Name = "Night Drive";
    struct Case {
        const char* name;
        // The steps build on one another: all cases work on the same mission, so their order
        // matters and each changes just what is new.
        std::function<void()> setUp;
        std::string expected;
    };
    const Case cases[] = {
        {"none", [] {}, "MISSION OBJECTIVE, "},
        {"one",
         [&] { m.m_Requirements[1].push_back(std::make_shared<Objective>("Finish the race", 1, 0, false)); },
         "MISSION OBJECTIVE, Finish the race, "},
        {"two and boost off",
         [&] {
             // The second objective turns the heading into the plural. The boost notice needs both
             // the unlocked boost and a mission that forbids it.
             m.m_Requirements[1].push_back(std::make_shared<Objective>("Finish first", 1, 0, false));
             game->m_UnlockedBoost = true;
             m.m_BoostEnabled = false;
         },
         "boost is disabled for this mission, MISSION OBJECTIVES, Finish the race, Finish first, "},
        {"modifiers, random track, ranked, bonus",
         [&] {
             // Removes "Finish first", which brings the singular heading back.
             m.m_Requirements[1].pop_back();
             game->m_UnlockedBoost = false;
             m.m_Modifiers = {0, 9};
             m.m_RandomTrack = true;
             m.m_SubstituteSong = &substitute;
             m.m_RankedRivals = true;
             m.m_OptionalRequirements.push_back(std::make_shared<Objective>("Hit 100 notes", 1, 50, false));
             // Neither this one, already done, nor the next, of tier 3, may appear; the text
             // offers only open bonus objectives of the current tier.
             m.m_OptionalRequirements.push_back(std::make_shared<Objective>("Done already", 1, 50, true));
             m.m_OptionalRequirements.push_back(std::make_shared<Objective>("Ultra only", 3, 50, false));
         },
         "MISSION OBJECTIVE, Finish the race, Modifiers: Health Drain, Slippery Track, on track Night Drive. press "
         "[helpbutton] for more info. BONUS OBJECTIVE, Hit 100 notes - worth 50 credits, "},
        {"one modifier, no substitute",
         [&] {
             // One modifier gives the singular "Modifier". With the substitute gone no track is
             // named, although the random track flag is still set, and without ranked rivals the
             // hint about the help button goes too.
             m.m_Modifiers = {6};
             m.m_SubstituteSong = nullptr;
             m.m_RankedRivals = false;
         },
         "MISSION OBJECTIVE, Finish the race, Modifier: No Speed Boost, BONUS OBJECTIVE, Hit 100 notes - worth 50 "
         "credits, "},
    };
    for (const Case& c : cases) {
        c.setUp();
        EXPECT_EQ(m.NarrateObjectives(), c.expected) << c.name;
    }
    // Not ranked: the pre-race help is the objectives.
    EXPECT_EQ(m.NarratePreRace(), m.NarrateObjectives());
}

TEST_F(MissionNarration, ARankedLineUpHighestRatingFirst) {
    MissionNode& m = Add("Alpha", 0, 0);
    SongData song;
    song.m_Name = "Skyline";
    m.m_Song = &song;
    m.m_RankedRivals = true;
    m.m_Ranks[1] = 120;
    LoadoutItem item;
    item.m_Title = "Shield";
    m.m_RankedEntries.resize(3);
    // Has no item, so its part of the text skips the equipped item. The second value, 0.5, is not
    // spoken for either rival.
    m.m_RankedEntries[0] = RankedEntry{"low", 0.5f, {2.5f, 3.0f, 1.0f, 0.25f}, 90, nullptr, 0, 1};
    m.m_RankedEntries[1] = RankedEntry{"high", 0.5f, {1.0f, 1.0f, 1.0f, 1.0f}, 300, &item, 2, 3};
    // Indices 0 and 1 give ratings 90 and 300, and the text puts 300 first. Index 7 is skipped, as
    // the ladder has three entries, and the third entry goes unmentioned because no index points
    // to it.
    m.m_RankedIndices = {0, 1, 7};  // 7 lies outside the ladder
    EXPECT_EQ(m.NarratePreRace(),
              "next track is Skyline. your rating is 120. rivals: high. rating 300. rig class 3. rig stats 1 1 1 1. "
              "equipped item Shield level 2. low. rating 90. rig class 1. rig stats 2.5 3 1 0.25. ");
    // A random track without its substitute names no track.
    m.m_RandomTrack = true;
    EXPECT_EQ(m.NarratePreRace().rfind("your rating is 120. ", 0), 0u);
}

TEST_F(MissionNarration, ResultsFollowEachObjectiveAndTheBonusOnesWhenAsked) {
    MissionNode& m = Add("Alpha", 0, 0);
    m.m_Requirements[1].push_back(std::make_shared<Objective>("Finish the race", 1, 0, false, "finished 2nd"));
    // Has no result text, so its title is followed directly by the end of the list, with no empty
    // item in between.
    m.m_Requirements[1].push_back(std::make_shared<Objective>("Hold on", 1, 0, false));
    m.m_OptionalRequirements.push_back(std::make_shared<Objective>("Hit 100 notes", 1, 50, true));
    Car& rig = game->m_PlayerRigs[0];
    // With false the bonus objective is left out even though it is complete; with true it follows
    // under its own heading.
    EXPECT_EQ(m.NarrateObjectiveResults(rig, false), "MISSION OBJECTIVES, Finish the race, finished 2nd, Hold on, ");
    EXPECT_EQ(m.NarrateObjectiveResults(rig, true),
              "MISSION OBJECTIVES, Finish the race, finished 2nd, Hold on, BONUS OBJECTIVE, Hit 100 notes, complete. ");
}

}  // namespace

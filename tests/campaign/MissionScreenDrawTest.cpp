// The mission grid's frame as a recording canvas sees it at 1280 x 720: node
// geometry, links, pips, medals, labels, the bottom panel, the announcements,
// the button states and the completion text.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignTestFixture.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "campaign/MissionScreenTexts.h"
#include "campaign/RampValue.h"
#include "editors/WorldEditor.h"
#include "library/RecordingCanvas.h"
#include "library/SongSelectionAssets.h"
#include "screens/ScreensTestSupport.h"
#include "support/LogCapture.h"
#include "support/MissionMaps.h"

namespace {

using Piece = RecordingCanvas::Piece;

// Builds a small campaign by hand, opens the mission screen on it and lets tests query what the
// last frames recorded. Missions live in global maps that outlast a test, so they are cleared both
// before and after each one.
class MissionDraw : public ::testing::Test {
public:
    MissionDraw() {
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
        // A plain pointer into the campaign list, which keeps ownership.
        game->m_CurrentCampaign = game->m_Campaigns.front().get();
        Default().m_MissionDifficulty = 1;
        game->m_windowWidth = 1280;
        game->m_windowHeight = 720;
        game->m_LayoutWidth = 1152;
    }
    ~MissionDraw() override {
        // The screen goes before the maps are cleared, so that it never outlives the missions it
        // draws.
        front.game->GoToScreen(nullptr);
        front.game->m_ScreensToDelete.clear();
        {
            // The pending unlocks are only touched under the shop mutex; the inner block releases
            // it before the rest of the cleanup.
            std::lock_guard<std::mutex> lock(game->m_ShopMutex);
            game->m_PendingUnlocks.clear();
        }
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
    }
    Campaign& Default() { return *game->m_Campaigns.front(); }
    // Appends a mission, so the order of calls is the list order and the first one added has index
    // 0. The list owns the mission and the map by name holds a plain pointer to it; the returned
    // reference is good until the maps are cleared.
    MissionNode& Add(const std::string& name, float x, float y, std::vector<MissionNode*> prerequisites = {}) {
        auto mission = std::make_shared<MissionNode>();
        mission->m_Name = name;
        mission->m_Title = name;
        mission->m_Coordinates[0] = x;
        mission->m_Coordinates[1] = y;
        mission->m_Optional = false;
        // Has to be read before the next line moves the prerequisites away.
        mission->m_AvailableByDefault = prerequisites.empty();
        mission->m_Prerequisites = std::move(prerequisites);
        g_CampaignMissions["Default"].push_back(mission);
        g_CampaignMissionsByName["Default"][name] = mission.get();
        return *mission;
    }
    // Puts the selection in the slot of the current tier before the screen is built, so a test
    // that wants another tier sets it before calling this.
    MissionScreen& Open(int selected = 0) {
        GetSelectedMissionIndices()[static_cast<size_t>(Default().m_MissionDifficulty)] = selected;
        game->GoToScreen(std::make_unique<MissionScreen>(false));
        front.game->m_ScreensToDelete.clear();
        return front.ScreenAs<MissionScreen>();
    }
    MissionScreen& Screen() { return front.ScreenAs<MissionScreen>(); }
    // One frame drawn after the scroll has settled.
    void Frame() {
        // The first draw and the 10 s step let the scroll reach its target; clearing the canvas
        // then leaves just the second draw in the recording.
        Screen().Draw();
        front.clock.AdvanceMs(10000);
        canvas.Clear();
        Screen().Draw();
    }
    // Circles drawn through the mission graph program.
    std::vector<Piece> Nodes() const {
        // The fully transparent fill tells the node circles from the pips, which go through the
        // same program with an opaque black fill.
        std::vector<Piece> out;
        for (const Piece& p : canvas.Of(Piece::Shape))
            if (p.shaded && p.fill == sf::Color(0, 0, 0, 0)) out.push_back(p);
        return out;
    }
    // Returns the black discs, one for each objective shown, whether completed or not; a completed
    // one gets a white shape as well.
    std::vector<Piece> Pips() const {
        std::vector<Piece> out;
        for (const Piece& p : canvas.Of(Piece::Shape))
            if (p.shaded && p.fill == sf::Color(0, 0, 0, 255)) out.push_back(p);
        return out;
    }
    // The links between missions; lines drawn without the program are left out.
    std::vector<Piece> ShadedLines() const {
        std::vector<Piece> out;
        for (const Piece& p : canvas.Of(Piece::Line))
            if (p.shaded) out.push_back(p);
        return out;
    }
    // Matches the exact wording, for texts whose content is built at run time. TextsOf on the
    // canvas finds a text by its RenderText object instead.
    std::vector<Piece> Texts(const std::string& text) const {
        std::vector<Piece> out;
        for (const Piece& p : canvas.Of(Piece::Text))
            if (p.text == text) out.push_back(p);
        return out;
    }
    // IndexOf gives a negative index when no such step was recorded.
    bool HasStep(const std::string& name) const { return canvas.IndexOf(Piece::Step, nullptr, name) >= 0; }
    // Announces an unlock by its key, which is either a bare word such as "shop" or a kind and a
    // name split by a colon.
    void Queue(const std::string& key) {
        std::lock_guard<std::mutex> lock(game->m_ShopMutex);
        game->m_PendingUnlocks.push_back(key);
    }

    FrontEndFixture front;
    // Refers into front, which therefore has to be declared before it.
    ScopedGame& game = front.game;
    RecordingCanvas canvas;
};

// ---- Geometry ----

TEST_F(MissionDraw, NodesSitOnTheGridAroundTheFocusWithTheLens) {
    // Selected and at the grid's origin when the screen opens, which fixes the focus there.
    MissionNode& m = Add("Mission1", 0.0f, 0.0f);
    MissionScreen& screen = Open();
    struct Case {
        float gx, gy;
        float x, y, radius, fade;
    };
    // A unit is 135 px across and 90 down; the focus is (640, 288).
    const Case cases[] = {
        {0.0f, 0.0f, 640.0f, 288.0f, 46.8f, 1.0f},
        {1.0f, 0.0f, 775.0f, 288.0f, 46.8f - (135.0f - 36.0f) / 180.0f * 10.8f, 1.0f - 0.4f * 135.0f / 640.0f},
        {0.0f, 0.4f, 640.0f, 324.0f, 46.8f, 1.0f - 0.4f * 36.0f / 640.0f},
        {0.0f, -2.0f, 640.0f, 108.0f, 46.8f - (180.0f - 36.0f) / 180.0f * 10.8f, 1.0f - 0.4f * 180.0f / 640.0f},
        {0.0f, 3.0f, 640.0f, 558.0f, 36.0f, 1.0f - 0.4f * 270.0f / 640.0f},
        {-5.0f, 0.0f, -35.0f, 288.0f, 36.0f, 0.6f},
    };
    // The mission is moved without drawing a frame, so the focus stays at (0, 0) and the
    // coordinates are plain offsets from it. At (1, 0) the distance is 135 px: 99 px past the
    // inner 36, so the radius is 46.8 - 99 / 180 * 10.8 = 40.86 and the fade 1 - 0.4 * 135 / 640 =
    // 0.916. From 216 px on the radius stays at 36, and from 640 px on the fade stays at 0.6, as
    // the node 675 px out shows.
    for (const Case& c : cases) {
        m.m_Coordinates[0] = c.gx;
        m.m_Coordinates[1] = c.gy;
        const auto [x, y] = screen.GetNodeScreenPosition(m);
        EXPECT_NEAR(x, c.x, 0.01f) << c.gx << "," << c.gy;
        EXPECT_NEAR(y, c.y, 0.01f) << c.gx << "," << c.gy;
        EXPECT_NEAR(screen.GetNodeRadius(m), c.radius, 0.01f) << c.gx << "," << c.gy;
        EXPECT_NEAR(screen.NodeFade(x, y), c.fade, 0.001f) << c.gx << "," << c.gy;
    }
}

TEST_F(MissionDraw, TheScrollRampsTowardsTheSelectionWithoutOvershoot) {
    struct Case {
        int64_t elapsed;
        float current, target, expected;
    };
    const Case cases[] = {
        {10000, 0.0f, 1.0f, 1.0f},   // settled, never beyond
        {-5, 0.3f, 1.0f, 0.3f},      // a clock step back moves nothing
        {16, 0.0f, 1.0f, 0.1f},      // one step closes 10 % of the gap
        {16, 1.0f, 0.0f, 0.9f},
        {16, 0.0f, 1000.0f, 10.0f},  // at most 10 units a step
        {16, 0.0f, 0.0f, 0.0f},
    };
    // A gap of 1000 shows the cap at work: 10 % of it would be 100, but the step is held to 10.
    for (const Case& c : cases)
        EXPECT_NEAR(RampValue(c.elapsed, 16, c.current, c.target, 0.1f, 10.0f), c.expected, 1e-5f)
            << c.elapsed << " " << c.current << " " << c.target;
}

// ---- The frame ----

TEST_F(MissionDraw, AnEmptyGridDrawsTheBackgroundOnly) {
    // Index 0 is selected although the list is empty, so both drawing and describing have to cope
    // with a selection that names no mission.
    Open();
    Screen().Draw();
    EXPECT_TRUE(HasStep("waveform background"));
    EXPECT_TRUE(canvas.Of(Piece::Rect).empty());
    EXPECT_TRUE(canvas.Of(Piece::Text).empty());
    EXPECT_FALSE(HasStep("buttons"));
    EXPECT_EQ(Screen().DescribeSelectedMission(), "");
}

TEST_F(MissionDraw, AStaleIndexDrawsTheFirstMission) {
    Add("Mission1", 2.0f, 1.0f);
    Add("Mission2", 4.0f, 1.0f);
    // Index 7 lies outside a list of two; the screen has to fall back to index 0 instead of
    // reading past the end.
    Open(7);
    Frame();
    const std::vector<Piece> nodes = Nodes();
    ASSERT_EQ(nodes.size(), 2u);
    // The first node settled at the focus with the selected outline.
    EXPECT_NEAR(nodes[0].rect.x + nodes[0].radius, 640.0f, 0.01f);
    // The rect starts at the circle's top left corner, so adding the radius gives its centre.
    EXPECT_NEAR(nodes[0].rect.y + nodes[0].radius, 288.0f, 0.01f);
    EXPECT_NEAR(nodes[0].radius, 46.8f, 0.01f);
    // Outlines scale with the window height: 3.6 px for the selected node and 2.16 px for the
    // other at 720.
    EXPECT_NEAR(nodes[0].thickness, 0.005f * 720.0f, 1e-3f);
    EXPECT_NEAR(nodes[1].thickness, 0.003f * 720.0f, 1e-3f);
    // Finding the name at position 0 means the description starts with it.
    EXPECT_EQ(Screen().DescribeSelectedMission().rfind("Mission1", 0), 0u);
}

// One row of the table below. Setting up and checking are split so that the shared test body can
// draw the settled frame between them.
struct DrawCase {
    const char* name;
    std::function<void(MissionDraw&)> setUp;  // adds missions; the first is selected
    std::function<void(MissionDraw&)> check;   // after a settled frame
};

// Joins the fixture with the table row, so the row's functions can use the fixture's public
// helpers.
class MissionDrawCases : public MissionDraw, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(MissionDrawCases, Draws) {
    GetParam().setUp(*this);
    // A row may open the screen itself; for the others it opens here, after the row has set the
    // tier, the flags and the queued keys that the screen should find.
    if (!game->m_CurrentScreen) Open();
    Frame();
    GetParam().check(*this);
}

// Lets a check reach the first mission again after its set-up has returned; the list must not be
// empty.
MissionNode* First() { return g_CampaignMissions["Default"].front().get(); }

// The fixture starts every row on tier 1, which is why most rows write m_States[1]. In a
// BonusObjective the second argument is the tier it counts for and the third the credits it
// offers.
const DrawCase kDrawCases[] = {
    {"LockedMissionHasNoLinksPipsOrLabels",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         // Mission1 gets no result here, so its dependant stays locked. The tutorial flag and the
         // objective are set to show that a locked node hides both.
         MissionNode& b = t.Add("Mission2", 2, 0, {&a});
         b.m_Tutorial = true;
         b.m_OptionalRequirements.push_back(std::make_shared<campaigntest::BonusObjective>(-1, 1, 10));
         t.Open();
     },
     [](MissionDraw& t) {
         EXPECT_TRUE(t.ShadedLines().empty());
         ASSERT_EQ(t.Nodes().size(), 2u);
         // A locked node keeps its white outline but at alpha 136.
         EXPECT_EQ(t.Nodes()[1].outline, sf::Color(255, 255, 255, 136));
         EXPECT_TRUE(t.Pips().empty());
         EXPECT_TRUE(t.canvas.TextsOf(t.Screen().m_TutorialLabel).empty());
     }},
    {"AnOpenMissionLinksRimToRimAndShowsItsPipsAndLabels",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         // A result on tier 1 is what opens Mission2 there.
         a.m_States[1] = 2;
         MissionNode& b = t.Add("Mission2", 2, 0, {&a});
         b.m_Tutorial = true;
         b.m_DrawOptionalMarker = true;
         b.m_OptionalRequirements.push_back(std::make_shared<campaigntest::BonusObjective>(-1, 1, 10));
         auto done = std::make_shared<campaigntest::BonusObjective>(-1, 1, 10);
         done->m_Completed = true;
         b.m_OptionalRequirements.push_back(done);
         // Another tier's objective adds no pip.
         b.m_OptionalRequirements.push_back(std::make_shared<campaigntest::BonusObjective>(-1, 2, 10));
         t.Open();
     },
     [](MissionDraw& t) {
         const std::vector<Piece> lines = t.ShadedLines();
         ASSERT_EQ(lines.size(), 1u);
         // The selected node has the full lens radius, while 270 px is beyond the lens and leaves
         // the plain 36.
         const float r0 = 46.8f, r1 = 36.0f;  // Mission2 lies 270 px to the right
         EXPECT_NEAR(lines[0].rect.x, 910.0f - r1, 0.01f);
         // For a line, w holds the x of its far end and not a width: the link runs from 874 to
         // 686.8, so it touches both rims without entering the circles.
         EXPECT_NEAR(lines[0].rect.w, 640.0f + r0, 0.01f);
         EXPECT_EQ(lines[0].colour, sf::Color(255, 255, 255, 255));
         const std::vector<Piece> pips = t.Pips();
         ASSERT_EQ(pips.size(), 2u);
         // The pip radius is 5.4 px. Two pips stand 2.5 radii apart around the node's centre, at
         // 903.25 and 916.75, and two radii below its rim, at y 334.8.
         const float s = 0.15f * r1;
         EXPECT_NEAR(pips[0].rect.x + s, 910.0f - 1.25f * s, 0.01f);
         EXPECT_NEAR(pips[1].rect.x + s, 910.0f + 1.25f * s, 0.01f);
         EXPECT_NEAR(pips[0].rect.y + s, 288.0f + r1 + 2.0f * s, 0.01f);
         // Only the completed objective of this tier adds an opaque white shape.
         int filled = 0;
         for (const Piece& p : t.canvas.Of(Piece::Shape))
             if (p.fill == sf::Color(255, 255, 255, 255)) ++filled;
         EXPECT_EQ(filled, 1);
         EXPECT_EQ(t.canvas.TextsOf(t.Screen().m_TutorialLabel).size(), 1u);
         EXPECT_EQ(t.canvas.TextsOf(t.Screen().m_OptionalLabel).size(), 1u);
         // Mission1's gold medal turns on the pixel square of side 1.5 r.
         const std::vector<Piece> medals = t.canvas.Of(Piece::Medal);
         ASSERT_EQ(medals.size(), 1u);
         EXPECT_EQ(medals[0].kind2, 2);
         EXPECT_EQ(medals[0].mode, 0);
         EXPECT_NEAR(medals[0].rect.w, 1.5f * r0, 0.01f);
         // The medal's centre lies 3.6 px below the node's, and its alpha is the fade at that
         // distance from the focus.
         EXPECT_NEAR(medals[0].rect.y + medals[0].rect.h / 2, 288.0f + 3.6f, 0.01f);
         EXPECT_NEAR(medals[0].alpha, 1.0f - 0.4f * 3.6f / 640.0f, 1e-4f);
     }},
    {"StandardOnlyShowsItsStandardMedalAndDimsTheSelector",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         a.m_StandardDifficultyOnly = true;
         a.m_States[1] = 1;
         // The result is stored for tier 1 while tier 3 is chosen, so the medal shows only if the
         // screen reads the standard tier for such a mission.
         t.Default().m_MissionDifficulty = 3;
         t.Open();
     },
     [](MissionDraw& t) {
         ASSERT_EQ(t.canvas.Of(Piece::Medal).size(), 1u);
         EXPECT_EQ(t.canvas.Of(Piece::Medal)[0].kind2, 1);
         MissionScreenTexts& texts = g_MissionScreenTexts;
         ASSERT_EQ(t.canvas.TextsOf(texts.m_MissionDifficultyHeader).size(), 1u);
         EXPECT_NEAR(t.canvas.TextsOf(texts.m_MissionDifficultyHeader)[0].alpha, 0.4f, 1e-5f);
         // The first name keeps full strength; the second is dimmed through the draw alpha and the
         // third through its colour's alpha.
         EXPECT_EQ(t.canvas.TextsOf(texts.m_TierNames[0])[0].colour.a, 255);
         EXPECT_NEAR(t.canvas.TextsOf(texts.m_TierNames[1])[0].alpha, 0.5f, 1e-5f);
         EXPECT_EQ(t.canvas.TextsOf(texts.m_TierNames[2])[0].colour.a, 85);
     }},
    {"FailedForEachMedalOffersFourBounties",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         a.m_BountyForEachMedal = true;
         a.m_Bounty = 25;
         // With -2 on a mission that pays for each medal, four bounties are open: 4 * 25 = 100.
         a.m_States[1] = -2;
     },
     [](MissionDraw& t) { EXPECT_EQ(t.Texts("100 CREDITS AVAILABLE").size(), 1u); }},
    {"GoldOffersOnlyTheOpenBonusObjectives",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         a.m_BountyForEachMedal = true;
         a.m_Bounty = 25;
         a.m_States[1] = 2;
         a.m_OptionalRequirements.push_back(std::make_shared<campaigntest::BonusObjective>(-1, 1, 40));
         // Belongs to tier 3, so its 70 credits must not join the 40 of the tier 1 objective; the
         // gold result leaves no medal bounty either.
         a.m_OptionalRequirements.push_back(std::make_shared<campaigntest::BonusObjective>(-1, 3, 70));
     },
     [](MissionDraw& t) { EXPECT_EQ(t.Texts("40 CREDITS AVAILABLE").size(), 1u); }},
    {"NothingToEarnDrawsNoCreditsText",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         a.m_BountyForEachMedal = false;
         a.m_Bounty = 25;
         // Without a bounty for each medal, a result of 0 already leaves nothing of the 25 to
         // earn, and no text may appear, not even one offering 0.
         a.m_States[1] = 0;
     },
     [](MissionDraw& t) { EXPECT_TRUE(t.canvas.TextsOf(t.Screen().m_CreditsText).empty()); }},
    {"ARandomTrackOffersSixBountiesOnChallengeAndHidesTheArtist",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         a.m_RandomTrack = true;
         a.m_Bounty = 10;
         // Six bounties of 10 give the 60 expected on tier 2.
         t.Default().m_MissionDifficulty = 2;
     },
     [](MissionDraw& t) {
         EXPECT_EQ(t.Texts("60 CREDITS AVAILABLE").size(), 1u);
         EXPECT_TRUE(t.canvas.TextsOf(g_MissionScreenTexts.m_ArtistHeader).empty());
         EXPECT_EQ(t.canvas.TextsOf(g_MissionScreenTexts.m_TrackHeader).size(), 1u);
     }},
    {"AFixedDifficultyCampaignHidesTheSelectorOnly",
     [](MissionDraw& t) {
         t.Add("Mission1", 0, 0);
         t.Default().m_FixedMissionDifficulty = true;
     },
     [](MissionDraw& t) {
         // Reset first without harm to the checks, since they read the frame that is already
         // recorded.
         t.Default().m_FixedMissionDifficulty = false;
         EXPECT_TRUE(t.canvas.TextsOf(g_MissionScreenTexts.m_MissionDifficultyHeader).empty());
         EXPECT_TRUE(t.canvas.TextsOf(g_MissionScreenTexts.m_TierNames[0]).empty());
         EXPECT_EQ(t.canvas.TextsOf(g_MissionScreenTexts.m_MissionSelectHeader).size(), 1u);
         EXPECT_EQ(t.canvas.TextsOf(g_MissionScreenTexts.m_MissionTitle).size(), 1u);
     }},
    {"TheShopAnnouncementPromptsForTheShopAndShowsUpgrades",
     [](MissionDraw& t) {
         t.Add("Mission1", 0, 0);
         t.Queue("shop");
     },
     [](MissionDraw& t) {
         // The shop key swaps the usual continue prompt for its own, so exactly one of the two may
         // be drawn.
         EXPECT_EQ(t.canvas.TextsOf(t.Screen().m_ShopContinueText).size(), 1u);
         EXPECT_TRUE(t.canvas.TextsOf(t.Screen().m_ContinueText).empty());
         EXPECT_TRUE(t.Screen().m_UpgradesButton.m_Active);
         EXPECT_FALSE(t.Screen().m_StartButton.m_Active);
         EXPECT_FALSE(t.HasStep("search box"));
     }},
    {"ClassThreeTitlesItsRig",
     [](MissionDraw& t) {
         t.Add("Mission1", 0, 0);
         t.Queue("class3");
     },
     [](MissionDraw& t) {
         EXPECT_EQ(t.Texts("CLASS III RIG UNLOCKED").size(), 1u);
         EXPECT_EQ(t.canvas.TextsOf(t.Screen().m_ContinueText).size(), 1u);
     }},
    {"ARigSkinDrawsTheTurningRig",
     [](MissionDraw& t) {
         t.Add("Mission1", 0, 0);
         // The part after the colon names the rig and ends up in the "Vedevur's Rig" text.
         t.Queue("rigskin:Vedevur");
     },
     [](MissionDraw& t) {
         EXPECT_EQ(t.canvas.TextsOf(t.Screen().m_AnnouncementTitles[12]).size(), 1u);
         EXPECT_EQ(t.Texts("Vedevur's Rig").size(), 1u);
         EXPECT_TRUE(t.HasStep("rig preview"));
     }},
    {"KeysNamingNothingDarkenOnlyThenPrompt",
     [](MissionDraw& t) {
         t.Add("Mission1", 0, 0);
         // No song has this name, so the announcement has nothing to show, yet the player still
         // needs the prompt to get past it.
         t.Queue("track:no such song");
     },
     [](MissionDraw& t) {
         const std::vector<Piece> rects = t.canvas.Of(Piece::Rect);
         // Other rectangles may be drawn in the same frame, so any one with the overlay's colour
         // is enough.
         bool dark = false;
         for (const Piece& p : rects) dark = dark || p.colour == sf::Color(0, 0, 0, 221);
         EXPECT_TRUE(dark);
         for (const RenderText& title : t.Screen().m_AnnouncementTitles) EXPECT_TRUE(t.canvas.TextsOf(title).empty());
         EXPECT_EQ(t.canvas.TextsOf(t.Screen().m_ContinueText).size(), 1u);
         EXPECT_FALSE(t.HasStep("rig preview"));
     }},
    {"StartWithStoryWaitsForAnAttempt",
     [](MissionDraw& t) { t.Add("Mission1", 0, 0); },
     [](MissionDraw& t) {
         EXPECT_FALSE(t.Screen().m_StartWithStoryButton.m_Active);
         EXPECT_TRUE(t.Screen().m_StartButton.m_Active);
         // The attempt is counted for the current tier, and the button's state follows with the
         // next draw.
         First()->m_Attempts[1] = 1;
         t.Screen().Draw();
         EXPECT_TRUE(t.Screen().m_StartWithStoryButton.m_Active);
     }},
    {"NodesFarOutAreNotDrawnButTheirLinksAre",
     [](MissionDraw& t) {
         MissionNode& a = t.Add("Mission1", 0, 0);
         // A result of 0 is enough to open the mission behind it, without which there would be no
         // link to draw.
         a.m_States[1] = 0;
         // 40 units are 5400 px to the right, far outside the window, but the link starts at a
         // visible node and has to be drawn.
         t.Add("Far", 40, 0, {&a});
     },
     [](MissionDraw& t) {
         EXPECT_EQ(t.Nodes().size(), 1u);
         EXPECT_EQ(t.ShadedLines().size(), 1u);
     }},
    {"CasualCompletionIsZeroNotNan",
     [](MissionDraw& t) {
         t.Add("Mission1", 0, 0);
         // No objective counts are set for tier 0; dividing zero by zero would give NaN in both
         // the text and the stored percentage.
         t.Default().m_MissionDifficulty = 0;
     },
     [](MissionDraw& t) {
         EXPECT_EQ(t.Texts("0.00% COMPLETE").size(), 1u);
         EXPECT_EQ(t.Screen().m_CompletionPercent[0].load(), 0.0f);
     }},
    {"CompletionCountsTheTiersObjectives",
     [](MissionDraw& t) {
         t.Add("Mission1", 0, 0);
         t.Default().m_ObjectiveCounts[1] = 3;
         t.Default().m_CompletedObjectiveCounts[1] = 1;
         t.Open();
         // Set again after opening, so the frame works with 1 of 3 whatever opening did to the
         // count.
         t.Default().m_CompletedObjectiveCounts[1] = 1;
     },
     [](MissionDraw& t) { EXPECT_EQ(t.Texts("33.33% COMPLETE").size(), 1u); }},
    {"TheQuestionMarkPulsesBetweenPointThreeAndPointEight",
     [](MissionDraw& t) { t.Add("Mission1", 0, 0).m_UnlocksItem = true; },
     [](MissionDraw& t) {
         // Both start at the opposite extreme, so the first mark replaces them.
         float low = 1.0f, high = 0.0f;
         for (int step = 0; step < 40; ++step) {
             t.front.clock.AdvanceMs(47);
             t.canvas.Clear();
             t.Screen().Draw();
             const std::vector<Piece> marks = t.canvas.TextsOf(t.Screen().m_UnknownLabel);
             ASSERT_EQ(marks.size(), 1u);
             low = std::min(low, marks[0].alpha);
             high = std::max(high, marks[0].alpha);
         }
         // The first two checks hold the pulse inside its range; the next two demand that it comes
         // close to both ends, which a constant alpha would fail.
         EXPECT_GE(low, 0.3f - 1e-4f);
         EXPECT_LE(high, 0.8f + 1e-4f);
         EXPECT_LT(low, 0.35f);
         EXPECT_GT(high, 0.75f);
     }},
};

// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(MissionScreen, MissionDrawCases, ::testing::ValuesIn(kDrawCases),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(MissionDraw, WithoutSimdeckTheEnvironmentStaysAndOneLineIsLogged) {
    testsupport::LogCapture log;
    // Removed before the screen opens, so no frame ever finds it.
    g_Environments.erase("Simdeck");
    Add("Mission1", 0, 0);
    Open();
    Frame();
    // Two calls draw four frames, and still only one line may be logged.
    Frame();
    // The lookup must not add an entry either, as the map's index operator would.
    EXPECT_EQ(g_Environments.count("Simdeck"), 0u);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "MissionScreen: no Simdeck environment"), 1);
}

// The node a result opened shows inside a circle growing one clip unit per
// 1500 ms: 270 px right of the focus lies 0.42 units out.
TEST_F(MissionDraw, TheRevealGrowsFromTheResultThatOpenedIt) {
    MissionNode& first = Add("Mission1", 0, 0);
    first.m_States[1] = 2;
    Add("Mission2", 2, 0, {&first});
    Add("Other", 0, 3);
    // Set before opening, because the screen takes the reveal from the result that was just
    // completed.
    game->m_NewlyCompletedMission = &first;
    Open();
    // Collects the values in the order they were recorded, which is what the indices below rely
    // on.
    auto uniforms = [this] {
        std::vector<float> values;
        for (const Piece& p : canvas.Of(Piece::Uniform)) values.push_back(p.value);
        return values;
    };
    testsupport::LogCapture log;
    // Frame() is avoided here: its 10 s step would end the reveal before it could be measured. 300
    // of 1500 ms gives the 0.2 below.
    front.clock.AdvanceMs(300);
    Screen().Draw();
    // Links then nodes, each in list order.
    std::vector<float> values = uniforms();
    // One value for each of the three missions, first for the links and then for the nodes, so
    // indices 1 and 4 belong to Mission2. The missions the result did not open get 999.
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], 999.0f);
    EXPECT_NEAR(values[1], 0.2f, 1e-3f);
    EXPECT_EQ(values[2], 999.0f);
    EXPECT_NEAR(values[4], 0.2f, 1e-3f);
    canvas.Clear();
    front.clock.AdvanceMs(1000);
    // After 1300 ms the circle reaches 0.867, past the 0.42 at which Mission2 lies, so the reveal
    // is logged now.
    Screen().Draw();
    values = uniforms();
    EXPECT_NEAR(values[4], 1.3f / 1.5f, 1e-3f);
    // Drawn once more without moving the clock, to show that the line is not logged again.
    Screen().Draw();
    const std::string text = log.Text();
    EXPECT_EQ(testsupport::CountOf(text, "MissionScreen: revealed Mission2"), 1) << text;
    EXPECT_EQ(testsupport::CountOf(text, "MissionScreen: revealed Other"), 0) << text;
}

TEST_F(MissionDraw, TheHintArrowPointsUpAndRight) {
    Add("Mission1", 0, 0);
    Open();
    // The arrows depend on this flag, which is set before the frame that is checked.
    game->m_ShowNextMissionHint = true;
    Frame();
    std::vector<Piece> arrows;
    for (const Piece& p : canvas.Of(Piece::Image))
        if (p.object == &g_RightArrowYellowImage) arrows.push_back(p);
    ASSERT_EQ(arrows.size(), 2u);
    // Both arrows use the same right-pointing image, so a turn of -90 degrees makes the first
    // point up.
    EXPECT_EQ(arrows[0].rotation, -90.0f);
    EXPECT_EQ(arrows[1].rotation, 0.0f);
    game->m_ShowNextMissionHint = false;
}

// A tier switch on the main thread while the render thread draws the grid, which
// reads the tier for the selection, the pips and the panel; run under the thread
// sanitizer.
TEST_F(MissionDraw, TierSwitchesWhileFramesDrawTheGrid) {
    Add("A", 0, 0);
    Add("B", 2, 0);
    Open();
    Frame();
    // Atomic because the main thread sets it while the drawing thread polls it.
    std::atomic<bool> done{false};
    std::thread frames([&] {
        while (!done.load()) Screen().Draw();
    });
    // Cycles through tiers 1, 2 and 3; the last pass has i = 299, and 1 + 299 % 3 = 3 is the tier
    // expected at the end.
    for (int i = 0; i < 300; ++i) Screen().SetMissionDifficulty(1 + i % 3);
    done = true;
    // Joined before the final check and before the fixture takes the screen down, so no frame is
    // still being drawn then.
    frames.join();
    EXPECT_EQ(Default().m_MissionDifficulty, 3);
}

}  // namespace

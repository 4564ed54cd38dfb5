// The race HUD's texts and layout, the bar fit, the mission dialog step, the
// helpers' rules, the on-screen messages and the terminal texts, without a screen.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionRequirement.h"
#include "graphics/HealthBarModel.h"
#include "graphics/Model.h"
#include "graphics/ViewTransform.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "race/rivals/RacerType.h"
#include "race/rivals/StayAheadType.h"
#include "render/HudLayout.h"
#include "render/MissionDialogStep.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RaceFrame.h"
#include "story/TerminalText.h"

using nlohmann::json;

// Each row pairs what a formatter returned with the exact text it should give. The clock cuts to
// whole milliseconds instead of rounding, so 59.9996 stays at 0'59"999 and never shows 60 seconds;
// a negative or NaN time reads as zero.
TEST(HudTexts, RaceClockAccuracyAndSpeed) {
    struct Case {
        std::string got, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The speed text is 100 divided by the factor, cut to a whole number, so 0.5 gives 200%. The
    // trailing space is part of the text. A tiny factor such as 1e-30 would give 1e32, which no
    // int holds, so the result is pinned to the int limits by its sign.
    const Case cases[] = {
        {FormatRaceClock(65.25), "1'05\"250"},
        {FormatRaceClock(-3.0), "0'00\"000"},
        {FormatRaceClock(0.0), "0'00\"000"},
        {FormatRaceClock(std::nan("")), "0'00\"000"},
        {FormatRaceClock(59.9996), "0'59\"999"},
        {FormatRaceClock(600.001), "10'00\"001"},
        {FormatAccuracy(0.9725f), "97.25%"},
        {FormatAccuracy(1.0f), "100.00%"},
        {FormatAccuracy(nan), "0.00%"},
        {FormatSpeedValue(1.0f), "100% "},
        {FormatSpeedValue(0.5f), "200% "},
        {FormatSpeedValue(0.8f), "124% "},  // int() truncates 124.99999
        // A factor of 0 or one that is not finite: never a division by zero or
        // an undefined conversion.
        {FormatSpeedValue(0.0f), "0% "},
        {FormatSpeedValue(nan), "0% "},
        {FormatSpeedValue(inf), "0% "},
        {FormatSpeedValue(1e-30f), std::to_string(INT_MAX) + "% "},
        {FormatSpeedValue(-1e-30f), std::to_string(INT_MIN) + "% "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

    // The rank: one player, no editor, a rank.
    EXPECT_TRUE(ShowsLeaderboardRank(1, false, 3));
    // Each refusal changes one argument of the accepted call above, so a failure points to a
    // single rule; -1 stands for having no rank.
    EXPECT_FALSE(ShowsLeaderboardRank(2, false, 3));
    EXPECT_FALSE(ShowsLeaderboardRank(1, true, 3));
    EXPECT_FALSE(ShowsLeaderboardRank(1, false, -1));
}

TEST(HudLayout, LeftEdgeTimelineAndMedals) {
    // 1920 x 1080: U = 1728, e = -0.0556; a 4:3 window puts the edge inside.
    EXPECT_NEAR(HudLeftEdge(1920.0f, 1728.0f), -0.0556f, 1e-4f);
    // The edge is (1 - width / U) / 2. Both 16:9 windows have a ratio of 1.111 and so share
    // -0.0556, while 960 / 1152 = 0.833 gives about +0.083.
    EXPECT_NEAR(HudLeftEdge(1280.0f, 1152.0f), -0.0556f, 1e-4f);
    EXPECT_GT(HudLeftEdge(960.0f, 1152.0f), 0.0f);
    // A layout width of 0 has no ratio to take, so the edge is 0 instead of an infinity.
    EXPECT_EQ(HudLeftEdge(100.0f, 0.0f), 0.0f);

    // Starts at a value no layout uses, so the checks on mode prove that the call wrote it.
    int mode = -1;
    ScreenRect r = TimelineLayout(1, false, -0.0556f, mode);
    EXPECT_EQ(mode, 1);
    EXPECT_NEAR(r.x, -0.0556f + 0.016666668f, 1e-6f);
    r = TimelineLayout(1, true, 0.0f, mode);
    EXPECT_NEAR(r.x, 0.063541666f, 1e-6f);
    r = TimelineLayout(2, true, -0.0556f, mode);
    EXPECT_EQ(mode, 2);
    EXPECT_NEAR(r.x, 0.563f, 1e-6f);
    EXPECT_NEAR(r.w, 0.476f, 1e-6f);

    // A time medal moves by f^0.975 and on past the timeline's end.
    const ScreenRect line{100.0f, 20.0f, 400.0f, 10.0f};
    EXPECT_NEAR(TimelineMedalX(line, 0.5f), 95.0f + std::pow(0.5f, 0.975f) * 400.0f, 1e-3f);
    // At the full fraction the power is 1, so the medal stands at 95 + 400 = 495, which is 5 short
    // of the line's end at 500.
    EXPECT_NEAR(TimelineMedalX(line, 1.0f), 495.0f, 1e-3f);
    EXPECT_GT(TimelineMedalX(line, 1.5f), 495.0f);

    // The three points fit a straight fall that reaches zero at 60; at 80 that line would be below
    // zero, so the alpha is held at 0.
    EXPECT_FLOAT_EQ(HudAlpha(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(HudAlpha(30.0f), 0.5f);
    EXPECT_FLOAT_EQ(HudAlpha(80.0f), 0.0f);
}

TEST(HudLayout, BoostPrompt) {
    // The baseline that the cases vary: past the song's start, boost ready and a capacity of 100,
    // so that boost power reads directly as a percentage.
    BoostPromptState beginner;
    beginner.rigLevel = 0;
    beginner.songTime = 44100.0f;
    beginner.boostReady = true;
    beginner.capacity = 100.0f;
    struct Case {
        const char* what;
        BoostPromptState state;
        bool ready;
        BoostPromptLabel label;
    };
    std::vector<Case> cases;
    // Works on a copy of the baseline, so a change made for one case can't leak into the next.
    auto with = [&](const char* what, auto change, bool ready, BoostPromptLabel label) {
        BoostPromptState s = beginner;
        change(s);
        cases.push_back({what, s, ready, label});
    };
    // The 70 % limit is strict: exactly 70 of 100 is still not ready, and 71 is.
    with("beginner at 70 %", [](BoostPromptState& s) { s.boostPower = 70.0f; }, false, BoostPromptLabel::Boost);
    with("beginner above 70 %", [](BoostPromptState& s) { s.boostPower = 71.0f; }, true, BoostPromptLabel::Boost);
    with("no boost ready", [](BoostPromptState& s) { s.boostPower = 90.0f; s.boostReady = false; }, false,
         BoostPromptLabel::Boost);
    with("before the song", [](BoostPromptState& s) { s.boostPower = 90.0f; s.songTime = 0.0f; }, false,
         BoostPromptLabel::Boost);
    with("not a beginner", [](BoostPromptState& s) { s.boostPower = 90.0f; s.rigLevel = 2; }, false,
         BoostPromptLabel::Boost);
    with("a tutorial mission", [](BoostPromptState& s) { s.boostPower = 90.0f; s.rigLevel = 2; s.missionTutorial = true; },
         true, BoostPromptLabel::Boost);
    // The weapon replaces the 70 % rule with a full gauge: 100 is ready at rig level 3, where a
    // plain boost prompt would stay off, and 99 isn't ready even for a beginner. The label is Fire
    // in both.
    with("weapon at full power", [](BoostPromptState& s) { s.backtraceWeapon = true; s.boostPower = 100.0f; s.rigLevel = 3; },
         true, BoostPromptLabel::Fire);
    with("weapon below full", [](BoostPromptState& s) { s.backtraceWeapon = true; s.boostPower = 99.0f; }, false,
         BoostPromptLabel::Fire);
    with("hyper tutorial", [](BoostPromptState& s) { s.boostPower = 90.0f; s.hyperTutorial = true; }, true,
         BoostPromptLabel::Hyper);
    with("prompt flag cleared", [](BoostPromptState& s) { s.boostPower = 90.0f; s.boostPromptFlag = false; }, true,
         BoostPromptLabel::Hyper);
    // Hyper drift turns the prompt off at 90 %, a level that is ready for the same beginner
    // otherwise; the next weapon case shows that it overrules a full gauge too.
    with("hyper drift", [](BoostPromptState& s) { s.boostPower = 90.0f; s.hyperDrift = true; }, false,
         BoostPromptLabel::Boost);
    with("weapon in hyper drift", [](BoostPromptState& s) { s.backtraceWeapon = true; s.boostPower = 100.0f; s.hyperDrift = true; },
         false, BoostPromptLabel::Fire);
    // Without a capacity there is no share to compare, so 90 units of power don't count as ready.
    with("no capacity", [](BoostPromptState& s) { s.boostPower = 90.0f; s.capacity = 0.0f; }, false,
         BoostPromptLabel::Boost);
    // Readiness and label are checked apart because a label is chosen even while the prompt isn't
    // ready.
    for (const Case& c : cases) {
        EXPECT_EQ(BoostPromptReady(c.state), c.ready) << c.what;
        EXPECT_EQ(ChooseBoostPromptLabel(c.state), c.label) << c.what;
    }
}

TEST(HudBars, LostAndGainedPartsAndTheBoostBackground) {
    const glm::vec4 fill(0.0f, 1.0f, 0.0f, 1.0f);
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f), white(1.0f);
    struct Case {
        // d is the share the bar still shows and h the share now held. With d above h the part
        // from h to d is red, as lost; with d below h the part from d to h is white, as gained.
        float d, h;
        std::vector<BarSegment> expected;
    };
    const Case cases[] = {
        {0.8f, 0.5f, {{0.0f, 0.5f, fill}, {0.5f, 0.8f, red}}},
        {0.5f, 0.8f, {{0.0f, 0.5f, fill}, {0.5f, 0.8f, white}}},
        {0.6f, 0.6f, {{0.0f, 0.6f, fill}}},
    };
    for (const Case& c : cases) {
        const std::vector<BarSegment> got = HealthBarSegments(c.d, c.h, fill);
        // Has to stop the test on a mismatch, because the loop below indexes the expected list by
        // the size of the returned one.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].from, c.expected[i].from);
            EXPECT_FLOAT_EQ(got[i].to, c.expected[i].to);
            EXPECT_EQ(got[i].colour, c.expected[i].colour);
        }
    }
    const glm::vec4 grey(0.8f, 0.8f, 0.8f, 1.0f);
    // The background starts white and blends into the given colour over 44100 samples, one second.
    // Halfway, at 22050, red is (1.0 + 0.8) / 2 = 0.9; from the full second on the colour stays.
    EXPECT_EQ(BoostBackgroundColour(0, grey), white);
    EXPECT_NEAR(BoostBackgroundColour(22050, grey).r, 0.9f, 1e-5f);
    EXPECT_EQ(BoostBackgroundColour(44100, grey), grey);
    EXPECT_EQ(BoostBackgroundColour(441000, grey), grey);
}

TEST(HudHints, BoostActivatedAndTutorialReset) {
    // The hint opens strictly after its start and lasts under one second: from 1000 it shows from
    // 1001 up to 45099 and is gone at 1000 + 44100 = 45100. The last argument suppresses it inside
    // that span.
    EXPECT_FALSE(ShowsBoostActivated(1000, 1000, false));
    EXPECT_TRUE(ShowsBoostActivated(1001, 1000, false));
    EXPECT_TRUE(ShowsBoostActivated(45099, 1000, false));
    EXPECT_FALSE(ShowsBoostActivated(45100, 1000, false));
    EXPECT_FALSE(ShowsBoostActivated(2000, 1000, true));

    struct Case {
        bool active;
        int64_t sinceStart;
        int32_t sinceEndMs;
        float alpha, text;
    };
    // While a reset is active the alpha climbs to 255 over 44100 samples, so 22050 gives 127.5.
    // After its end it holds for a second and then fades over the next: 1500 ms leaves half and
    // 2000 ms nothing. An end time of -1 means that no reset has ended, so nothing shows.
    const Case cases[] = {
        {true, 0, -1, 0.0f, 1.0f},        {true, 22050, -1, 127.5f, 1.0f}, {true, 88200, -1, 255.0f, 1.0f},
        {false, 0, -1, 0.0f, 0.0f},       {false, 0, 0, 255.0f, 1.0f},     {false, 0, 999, 255.0f, 1.0f},
        {false, 0, 1500, 127.5f, 0.5f},   {false, 0, 2000, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starts outside the valid range, so a call that left the text's share unwritten would
        // fail the check below.
        float text = -1.0f;
        EXPECT_NEAR(TutorialResetAlpha(c.active, c.sinceStart, c.sinceEndMs, text), c.alpha, 0.01f);
        EXPECT_NEAR(text, c.text, 0.01f);
    }
}

TEST(HudHelpers, RivalMarkerRulesAndClamp) {
    // The first flag hides the marker whatever the rest says. The second one picks the clock that
    // counts: without it the third argument may reach 132300 (3 s), with it the fourth may reach
    // 220500 (5 s), and both limits are inclusive.
    EXPECT_FALSE(RivalMarkerShown(true, true, 0, 0));
    EXPECT_TRUE(RivalMarkerShown(false, false, 132300, 0));
    EXPECT_FALSE(RivalMarkerShown(false, false, 132301, 0));
    EXPECT_TRUE(RivalMarkerShown(false, true, 500000, 0));
    EXPECT_TRUE(RivalMarkerShown(false, true, 0, 220500));
    EXPECT_FALSE(RivalMarkerShown(false, true, 0, 220501));

    // Left of centre goes left, right goes right, the middle keeps its side.
    bool left = false;
    // The four calls share one flag and depend on their order. 0.3 sets the left side and 0.5 then
    // keeps it; 0.7 sets the right side and the same 0.5 now lands on the right. Without this
    // memory a marker near the centre would jump from side to side.
    EXPECT_NEAR(MarkerSideX(0.3f, 2.0f, left), 0.3f - 0.075f, 1e-6f);
    EXPECT_TRUE(left);
    EXPECT_NEAR(MarkerSideX(0.5f, 2.0f, left), 0.5f - 0.075f, 1e-6f);
    EXPECT_TRUE(left);
    EXPECT_NEAR(MarkerSideX(0.7f, 2.0f, left), 0.7f + 0.075f, 1e-6f);
    EXPECT_FALSE(left);
    EXPECT_NEAR(MarkerSideX(0.5f, 2.0f, left), 0.5f + 0.075f, 1e-6f);
    EXPECT_FALSE(left);

    // Clamped 0.02 H inside the window along the line to the centre.
    float x = 2000.0f, y = 360.0f;
    // The margin 14.4 is 0.02 x 720. The point already lies at the centre's height, so only x
    // moves, from 2000 to 1265.6.
    ClampMarkerToWindow(x, y, 1280.0f, 720.0f, 14.4f);
    EXPECT_NEAR(x, 1280.0f - 14.4f, 1e-3f);
    EXPECT_NEAR(y, 360.0f, 1e-3f);
    // 1000 right of the centre and 1000 above it. The top margin is met first: 345.6 of the 1000
    // fit, so both offsets shrink by 0.3456 and x ends at 985.6, well inside the right margin.
    x = 640.0f + 1000.0f;
    y = 360.0f - 1000.0f;
    ClampMarkerToWindow(x, y, 1280.0f, 720.0f, 14.4f);
    EXPECT_NEAR(y, 14.4f, 1e-3f);
    EXPECT_NEAR(x - 640.0f, 360.0f - y, 1e-3f);  // the direction stays
    // A point already inside the margins has to come back unchanged, not pulled towards the
    // centre.
    x = 100.0f;
    y = 100.0f;
    ClampMarkerToWindow(x, y, 1280.0f, 720.0f, 14.4f);
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 100.0f);
}

TEST(HudHelpers, PromptBindingAndKeyTextScale) {
    // Action 10 has no binding of its own here and uses that of action 9; the others map to
    // themselves.
    EXPECT_EQ(PromptBindingAction(10), 9);
    EXPECT_EQ(PromptBindingAction(9), 9);
    EXPECT_EQ(PromptBindingAction(3), 3);
    // One or two characters scale by height, longer names by width.
    EXPECT_FLOAT_EQ(KeyTextScale(1, 40.0f, 10.0f, 8.0f), 2.0f);
    // For short names the scale is half of 40 over the text height of 10, which is 2, and the
    // width plays no part. The five characters below take 40 / 80 = 0.5 from their width instead.
    EXPECT_FLOAT_EQ(KeyTextScale(2, 40.0f, 10.0f, 16.0f), 2.0f);
    EXPECT_FLOAT_EQ(KeyTextScale(5, 40.0f, 10.0f, 80.0f), 0.5f);
    // A text height of 0 gives a scale of 0 even for a long name, which is otherwise scaled by its
    // width alone.
    EXPECT_FLOAT_EQ(KeyTextScale(5, 40.0f, 0.0f, 80.0f), 0.0f);
}

TEST(HudHelpers, MissionPanelPieces) {
    std::unique_ptr<MissionRequirement> survive = MissionRequirement::Create({{"type", "survive"}});
    // The created requirement had no bounty in its JSON, so it is set by hand for the label to
    // print.
    survive->m_Bounty = 500;
    EXPECT_EQ(BonusObjectiveLabel(*survive), "FINISH THE RACE (500 CREDITS)");
    for (int state : {-2, -1, 3}) EXPECT_FALSE(IsMedalState(state)) << state;
    for (int state : {0, 1, 2}) EXPECT_TRUE(IsMedalState(state)) << state;
    // No current campaign or a difficulty outside the lists: empty lists.
    MissionNode mission;
    // RequirementsFor has to cope with a missing campaign at a plausible index as well as with
    // indices below and above the lists.
    EXPECT_TRUE(mission.RequirementsFor(0).empty());
    EXPECT_TRUE(mission.RequirementsFor(-1).empty());
    EXPECT_TRUE(mission.RequirementsFor(9).empty());
    EXPECT_TRUE(mission.BonusObjectivesFor(4).empty());
}

TEST(HudBars, FitPlacesVerticesAlongTheEdge) {
    // A chain whose x grows with z, seen through identity matrices: a vertex's
    // projected x tells the distance ahead it was placed at.
    math::Vec3 chain[20];
    // The points are 2 apart in z and 0.02 in x, so x is 0.01 times the distance along the chain,
    // and a vertex placed at distance d has to come out at 0.01 d.
    for (int i = 0; i < 20; ++i) chain[i] = math::Vec3(0.01f * static_cast<float>(i) * 2.0f, 0.0f, 2.0f * i);
    Model source(4);
    // More negative z lies further ahead. The source x of 5 doesn't appear in the expected values,
    // since the chain decides where a vertex goes sideways.
    for (float z : {0.0f, -1.0f, -2.0f}) {
        Model::Data vertex;
        vertex.position = math::Vec3(5.0f, 0.25f, z);
        source.m_Data.push_back(vertex);
    }
    HealthBarModel bar;
    // One entry for each source vertex, since the checks below walk both lists by the same index.
    bar.m_Data.assign(3, HealthBarModelData{0, 0, 0, 0, 0});
    ViewTransform view;
    for (float offset : {0.0f, 2.0f, 6.0f}) {
        bar.ComputeFit(0, source, chain, math::Vec3(0.0f), math::Vec3(0, 0, 1), math::Vec3(1, 0, 0), view, 1280.0f,
                       720.0f, false, offset);
        // The extremes start the wrong way round, so the first vertex sets both.
        float smallest = 1e30f, largest = -1e30f;
        for (int i = 0; i < 3; ++i) {
            // The distance ahead starts at 2.8 and grows by 2.25 for each unit of source z. The
            // furthest case is 2.8 + 2 x 2.25 + 6 = 13.3, well within the chain's 38.
            const float d = 2.8f - source.m_Data[i].position.z * 2.25f + offset;
            EXPECT_NEAR(bar.m_Data[i].x, 0.01f * d, 1e-4f) << "vertex " << i << " offset " << offset;
            // One unit across projects to 1: A = W / H x 2, the thickness A x (0.2 + y).
            EXPECT_NEAR(bar.m_Data[i].y, 1280.0f / 720.0f * 2.0f * (0.2f + 0.25f), 1e-4f);
            // Turns the projected range of -1 to 1 into pixels: d = 2.8 gives 0.028, which is
            // (1.028 / 2) x 1280 = 657.92.
            const float pixel = (0.01f * d + 1.0f) * 0.5f * 1280.0f;
            smallest = std::min(smallest, pixel);
            largest = std::max(largest, pixel);
        }
        EXPECT_NEAR(bar.m_MinScreenX, smallest, 1e-2f);
        EXPECT_NEAR(bar.m_MaxScreenX, largest, 1e-2f);
    }
    // The second player's half adds its width.
    bar.ComputeFit(1, source, chain, math::Vec3(0.0f), math::Vec3(0, 0, 1), math::Vec3(1, 0, 0), view, 1280.0f, 720.0f,
                   true, 0.0f);
    EXPECT_GT(bar.m_MinScreenX, 640.0f);
}

namespace {

// Fills in a trigger time of 1 s unless the test gives its own, so an entry is already due at the
// 2 s of the context below and only the key under test decides. An empty argument works too, as
// the assignment turns a null value into an object.
json Entry(json fields) {
    if (!fields.contains("time")) fields["time"] = 1.0;
    return fields;
}

// A context in which a plain entry is taken; each case below changes a single field of it to close
// one gate.
DialogStepContext AtTwoSeconds() {
    DialogStepContext context;
    context.drawBeat = 2.0f;  // no song: beats are seconds
    context.missionDifficulty = 1;
    context.narration = 1;
    return context;
}

}  // namespace

TEST(MissionDialogStep, TriggersSkipsAndKeys) {
    struct Case {
        const char* what;
        json entry;
        DialogStepContext context;
        // advance moves the list past the entry, and skipped tells that its content is dropped on
        // the way. An entry that still waits has both false.
        bool advance, skipped;
    };
    DialogStepContext noFive = AtTwoSeconds();
    noFive.rhythmInput5Used = false;
    DialogStepContext noSeven = AtTwoSeconds();
    noSeven.rhythmInput7Used = false;
    DialogStepContext fourInputs = AtTwoSeconds();
    fourInputs.numberOfRhythmInputs = 4;
    DialogStepContext holdsOff = AtTwoSeconds();
    holdsOff.holdsDisabled = true;
    DialogStepContext spoken = AtTwoSeconds();
    spoken.narration = 2;
    DialogStepContext challenge = AtTwoSeconds();
    challenge.missionDifficulty = 2;
    // The trigger time has to be passed, not just reached, so 2.0 waits at beat 2.0. An onEvent
    // entry waits even with its time long gone. Malformed items are skipped so that they can't
    // block the list, and a standardOnly of the wrong type counts as absent.
    const Case cases[] = {
        {"trigger equal to the beat waits", Entry({{"time", 2.0}}), AtTwoSeconds(), false, false},
        {"trigger passed", Entry({}), AtTwoSeconds(), true, false},
        {"onEvent holds the list", json{{"onEvent", "x"}, {"time", 0.0}}, AtTwoSeconds(), false, false},
        {"not an object", json::array({1, 2}), AtTwoSeconds(), true, true},
        {"a number", json(5), AtTwoSeconds(), true, true},
        {"kind 3 without input 5", Entry({{"buttonstutorial", 3}}), noFive, true, true},
        {"kind 3 with input 5", Entry({{"buttonstutorial", 3}}), AtTwoSeconds(), true, false},
        {"kind 4 without input 7", Entry({{"buttonstutorial", 4}}), noSeven, true, true},
        {"kind 7 with four inputs", Entry({{"buttonstutorial", 7}}), fourInputs, true, true},
        {"kind 2 with four inputs", Entry({{"buttonstutorial", 2}}), fourInputs, true, false},
        {"hold tutorial, holds off", Entry({{"holdTutorial", true}}), holdsOff, true, true},
        {"narration only, no narration", Entry({{"narrationOnly", true}}), spoken, true, true},
        {"narration only, narrating", Entry({{"narrationOnly", true}}), AtTwoSeconds(), true, false},
        {"standard only, challenge", Entry({{"standardOnly", true}}), challenge, true, true},
        {"standard only of the wrong type", Entry({{"standardOnly", "yes"}}), challenge, true, false},
    };
    for (const Case& c : cases) {
        const DialogStepDecision d = DecideDialogEntry(c.entry, c.context);
        EXPECT_EQ(d.advance, c.advance) << c.what;
        EXPECT_EQ(d.skipped, c.skipped) << c.what;
    }
    // With four inputs a kind 2 entry is shown as kind 7 rather than dropped, whereas an entry
    // that asks for kind 7 itself is skipped, as the table shows.
    EXPECT_EQ(DecideDialogEntry(Entry({{"buttonstutorial", 2}}), fourInputs).buttonsTutorialKind, 7);

    // The audio text replaces the normal one only when both hold: cues are on and the entry has
    // such a text.
    DialogStepContext cues = AtTwoSeconds();
    cues.audibleCues = true;
    EXPECT_EQ(DecideDialogEntry(Entry({{"text", "see"}, {"audioModeText", "hear"}}), cues).text, "hear");
    EXPECT_EQ(DecideDialogEntry(Entry({{"text", "see"}}), cues).text, "see");
    EXPECT_EQ(DecideDialogEntry(Entry({{"text", "see"}, {"audioModeText", "hear"}}), AtTwoSeconds()).text, "see");

    // Keys of the wrong type take their defaults.
    const DialogStepDecision wrong = DecideDialogEntry(
        Entry({{"duration", "long"}, {"text", 5}, {"playerHealth", "lots"}, {"trainingwheels", 1}, {"buttonstutorial", 2.5}}),
        AtTwoSeconds());
    EXPECT_TRUE(wrong.advance);
    EXPECT_FLOAT_EQ(wrong.duration, 8.0f);
    EXPECT_EQ(wrong.text, "");
    // The value stays empty rather than 0, so an unreadable change of health is told apart from a
    // change of nothing.
    EXPECT_FALSE(wrong.playerHealth.has_value());
    // The types are strict: a number 1 isn't taken as true, and 2.5 isn't cut down to kind 2.
    EXPECT_FALSE(wrong.trainingWheels);
    EXPECT_EQ(wrong.buttonsTutorialKind, 0);

    const DialogStepDecision full = DecideDialogEntry(
        Entry({{"shakeCamera", true}, {"playerHealth", -0.1}, {"playerBoost", 0.5}, {"rivalBoost", 0.25},
               {"BoostDisabledForTutorial", true}, {"hilighthealth", true}, {"duration", 3.0}}),
        AtTwoSeconds());
    EXPECT_TRUE(full.shakeCamera);
    EXPECT_FLOAT_EQ(*full.playerHealth, -0.1f);
    EXPECT_FLOAT_EQ(*full.playerBoost, 0.5f);
    EXPECT_FLOAT_EQ(full.rivalBoost, 0.25f);
    EXPECT_TRUE(full.boostDisabledForTutorial);
    EXPECT_TRUE(full.highlightHealth);
    EXPECT_FLOAT_EQ(full.duration, 3.0f);
}

namespace {

// A game with a dialog list, one player of 100 health and 40 boost capacity.
class DialogGame : public ::testing::Test {
protected:
    // The current song and mission are cleared because an earlier test may have left them set.
    // Without a song, the times in the entries are plain seconds.
    void SetUp() override {
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        Car& rig = m_Game->m_PlayerCars[0];
        rig.m_MaxHealth = 100.0f;
        rig.m_Health = 100.0f;
        // The capacity is held in units of 40 power: the thousand-entry test expects a share of
        // 0.001 to add 0.04.
        rig.m_BoostCapacity = 1.0f;
        rig.m_BoostPower = 0.0f;
        m_Game->m_NumPlayers = 1;
    }
    // The particles live in a global registry, so swirls left there would outlast the game and be
    // counted by a later test.
    void TearDown() override { ClearParticles(); }
    void SetLines(const json& lines) {
        // The list and its index change together under the dialog lock, so a frame on another
        // thread can't pair a new list with an old position.
        std::lock_guard<std::mutex> lock(m_Game->m_DialogMutex);
        *m_Game->m_DialogLines = lines;
        m_Game->m_NextDialogLine = 0;
    }
    // Runs one dialog step as the render thread would, with the song at the given time: 5 s
    // becomes sample 220500, for both the drawn and the track time.
    void Frame(double seconds) {
        RaceFrame frame;
        frame.drawTime = static_cast<int64_t>(seconds * 44100.0);
        frame.trackTime = frame.drawTime;
        m_Game->UpdateMissionDialog(frame);
    }
    ScopedGame m_Game;
};

}  // namespace

TEST_F(DialogGame, OneEntryAFrameAndEffectsThroughTheMainThread) {
    SetLines(json::array({Entry({{"narrationOnly", true}}), Entry({{"text", "one"}, {"shakeCamera", true}}),
                          Entry({{"playerHealth", -0.1}}), Entry({{"time", 50.0}})}));
    m_Game->m_Narration = 2;  // the first entry skips
    Frame(5.0);
    EXPECT_EQ(m_Game->m_NextDialogLine, 1);  // the index moves on a skip too
    // The second entry with the shake is due as well, but a frame takes one entry only, even when
    // that one was skipped.
    EXPECT_FLOAT_EQ(m_Game->m_RaceCamera[0].shake.velocity, 0.0f);
    Frame(5.0);
    EXPECT_EQ(m_Game->m_NextDialogLine, 2);
    // The camera shake takes effect within the frame, unlike the change of health further down,
    // which is queued.
    EXPECT_FLOAT_EQ(m_Game->m_RaceCamera[0].shake.velocity, 1.25f);
    Frame(5.0);
    EXPECT_EQ(m_Game->m_NextDialogLine, 3);
    // Queued, not yet applied: the rig is the simulation's.
    EXPECT_FLOAT_EQ(m_Game->m_PlayerCars[0].m_Health, 100.0f);
    // The change is a share of the full health: -0.1 of 100 takes 10. Applying a second time has
    // to change nothing, which shows that the queue was emptied.
    m_Game->ApplyDialogRigEffects();
    EXPECT_FLOAT_EQ(m_Game->m_PlayerCars[0].m_Health, 90.0f);
    m_Game->ApplyDialogRigEffects();
    EXPECT_FLOAT_EQ(m_Game->m_PlayerCars[0].m_Health, 90.0f);
    Frame(5.0);
    EXPECT_EQ(m_Game->m_NextDialogLine, 3);  // not yet at 50 s

    // After the song has ended, or during a tutorial restart, nothing is taken.
    SetLines(json::array({Entry({})}));
    // The two flags are raised one at a time, and the entry is taken once both are down, which
    // proves that it was due all along and only the flags held it back.
    m_Game->m_SongFinished.store(true);
    Frame(5.0);
    EXPECT_EQ(m_Game->m_NextDialogLine, 0);
    m_Game->m_SongFinished.store(false);
    m_Game->m_TutorialResetActive.store(true);
    Frame(5.0);
    EXPECT_EQ(m_Game->m_NextDialogLine, 0);
    m_Game->m_TutorialResetActive.store(false);
    Frame(5.0);
    EXPECT_EQ(m_Game->m_NextDialogLine, 1);

    // Without a mission the list is null and the step does nothing.
    {
        std::lock_guard<std::mutex> lock(m_Game->m_DialogMutex);
        *m_Game->m_DialogLines = nullptr;
    }
    // There is nothing to compare here; the step only has to get through a null list without
    // failing.
    Frame(5.0);
}

TEST_F(DialogGame, EffectsOfAThousandEntriesAreAppliedOnceEach) {
    json lines = json::array();
    for (int i = 0; i < 1000; ++i) lines.push_back(Entry({{"playerBoost", 0.001}}));
    SetLines(lines);
    std::atomic<bool> done{false};
    // The render thread takes one entry a frame while the main thread applies.
    std::thread render([&] {
        for (int i = 0; i < 1000; ++i) Frame(5.0);
        // Set after the last frame, so once the main thread sees it, every effect is already
        // queued.
        done.store(true);
    });
    while (!done.load()) m_Game->ApplyDialogRigEffects();
    render.join();
    // Picks up what was queued between the loop's last apply and the moment the flag was seen.
    m_Game->ApplyDialogRigEffects();
    EXPECT_EQ(m_Game->m_NextDialogLine, 1000);
    // The thousand shares add up to 40. One lost entry would leave the sum 0.04 short, four times
    // the tolerance, which is there for the rounding of the additions.
    EXPECT_NEAR(m_Game->m_PlayerCars[0].m_BoostPower, 1000 * 40.0f * 0.001f, 1e-2f);
}

namespace {

// The live particles of one kind in the registry.
int LiveParticlesOfKind(const std::string& kind) {
    // Held for the whole walk, so no other thread can remove a particle between reading its
    // pointer and looking into it. Particles of other classes have no kind to compare and are
    // passed over by the cast.
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    int n = 0;
    for (Particle* particle : g_Particles)
        if (auto* spawned = dynamic_cast<NewParticle*>(particle); spawned && spawned->m_Kind == kind) ++n;
    return n;
}

}  // namespace

TEST_F(DialogGame, OnlyALossOfHealthSwirlsAndEveryPlayerSwirls) {
    struct Case {
        const char* name;
        double health;
        int players;
        int swirls;
    };
    const Case cases[] = {
        {"a loss, one player", -0.1, 1, 1},
        {"a loss, two players", -0.1, 2, 2},
        {"a gain", 0.1, 2, 0},
        {"none at all", 0.0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Swirls and spins of the previous case would otherwise still be there and be counted in
        // this one.
        ClearParticles();
        m_Game->m_NumPlayers = c.players;
        for (Car& rig : m_Game->m_PlayerCars) rig.m_Spin = 0.0f;
        SetLines(json::array({Entry({{"playerHealth", c.health}})}));
        Frame(5.0);
        // Drawn at once on this thread; the health waits for the main thread.
        EXPECT_EQ(LiveParticlesOfKind("ZigZagSwirl"), c.swirls);
        // Both rigs are checked: a swirl gives a full turn of 2 pi, and in a race for one player
        // the second rig has to stay still.
        for (int i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ(m_Game->m_PlayerCars[i].m_Spin, i < c.swirls ? 6.2831853f : 0.0f) << i;
        // Empties the queue, so this case's change of health isn't applied during the next one.
        m_Game->ApplyDialogRigEffects();
    }
}

TEST_F(DialogGame, AStayAheadLineLeadsOnlyASingleStayAheadRival) {
    MissionNode mission;
    t_CurrentMission = &mission;
    Car first, second, racer;
    auto* firstType = first.SetAIType<StayAheadType>();
    auto* secondType = second.SetAIType<StayAheadType>();
    racer.SetAIType<RacerType>();
    struct Case {
        const char* name;
        std::vector<Car*> rivals;
        bool led;
    };
    const Case cases[] = {
        {"one stay-ahead rival among racers", {&racer, &first, &racer}, true},
        {"two of them", {&first, &second}, false},
        {"none", {&racer}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same two rivals serve all the cases, so a lead set by one of them has to be wiped
        // first.
        for (StayAheadType* type : {firstType, secondType})
            type->m_OverrideLead = type->m_OverrideStart = type->m_OverrideDuration = StayAheadType::kNoOverride;
        m_Game->m_ComputerCars = c.rivals;
        SetLines(json::array({Entry({{"stayAheadDistanceSeconds", 2.5}, {"duration", 3.0}})}));
        Frame(5.0);
        // Nothing changes on the render thread.
        EXPECT_EQ(firstType->m_OverrideLead, StayAheadType::kNoOverride);
        m_Game->ApplyDialogRigEffects();
        // The lead is in samples: 2.5 s x 44100 = 110250. It starts at the frame that took the
        // entry, at 5 s, and not when the main thread applies it.
        EXPECT_EQ(firstType->m_OverrideLead, c.led ? 110250 : StayAheadType::kNoOverride);
        EXPECT_EQ(firstType->m_OverrideStart, c.led ? 5 * 44100 : StayAheadType::kNoOverride);
        EXPECT_EQ(firstType->m_OverrideDuration, c.led ? 3 * 44100 : StayAheadType::kNoOverride);
        EXPECT_EQ(secondType->m_OverrideLead, StayAheadType::kNoOverride);
    }
    // Without a mission nothing is queued; a huge lead or duration is held to a
    // million seconds rather than overflowing.
    m_Game->m_ComputerCars = {&first};
    // The last case left the override unset, so finding it unset again shows that nothing was
    // applied.
    t_CurrentMission = nullptr;
    SetLines(json::array({Entry({{"stayAheadDistanceSeconds", 2.5}})}));
    Frame(5.0);
    m_Game->ApplyDialogRigEffects();
    EXPECT_EQ(firstType->m_OverrideLead, StayAheadType::kNoOverride);
    t_CurrentMission = &mission;
    SetLines(json::array({Entry({{"stayAheadDistanceSeconds", 1e30}, {"duration", 1e30}})}));
    Frame(5.0);
    m_Game->ApplyDialogRigEffects();
    // The product, 44.1 thousand million samples, doesn't fit in 32 bits, hence the 64-bit factor.
    EXPECT_EQ(firstType->m_OverrideLead, int64_t{44100} * 1000000);
    EXPECT_EQ(firstType->m_OverrideDuration, int64_t{44100} * 1000000);
    // The list and the current mission point at objects local to this test, which are gone before
    // the fixture is torn down.
    m_Game->m_ComputerCars.clear();
    t_CurrentMission = nullptr;
}

TEST(ScreenMessages, OrderExpiryAndFloods) {
    // The fake clock is installed before the game is made and removed after it, so the game never
    // sees real time and the expiry can be tested to the millisecond.
    platform::FakeClock clock(10'000'000);
    platform::ScopedClockSource guard(&clock);
    ScopedGame game;
    // No window: nothing is drawn, but messages still arrive and expire.
    game->PostScreenMessage("first", false);
    game->PostScreenMessage("second", false);
    // Posting only queues a message; the draw step moves it to the shown list, in the order of
    // posting.
    game->DrawScreenMessages();
    ASSERT_EQ(game->m_ShownScreenMessages.size(), 2u);
    EXPECT_EQ(game->m_ShownScreenMessages[0]->text, "first");
    EXPECT_EQ(game->m_ShownScreenMessages[1]->text, "second");
    // The lifetime of 10 s is inclusive: at exactly 10000 ms both messages are still shown, and
    // one more millisecond removes them.
    clock.AdvanceMs(10000);
    game->DrawScreenMessages();
    EXPECT_EQ(game->m_ShownScreenMessages.size(), 2u);
    clock.AdvanceMs(1);
    game->DrawScreenMessages();
    EXPECT_TRUE(game->m_ShownScreenMessages.empty());

    // Four threads posting at once lose nothing.
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&game, t] {
            for (int i = 0; i < 500; ++i) game->PostScreenMessage(std::to_string(t) + ":" + std::to_string(i), false);
        });
    for (std::thread& poster : posters) poster.join();
    // A single step has to take over the whole queue, 4 x 500 = 2000 messages, and not just one a
    // frame.
    game->DrawScreenMessages();
    EXPECT_EQ(game->m_ShownScreenMessages.size(), 2000u);
    // Never drawn, so this message is still in the queue when the messages are freed; both the
    // shown list and the queue have to end up empty.
    game->PostScreenMessage("queued at quit", false);
    game->FreeScreenMessages();
    EXPECT_TRUE(game->m_ShownScreenMessages.empty());
    std::unique_ptr<ScreenMessage> left;
    EXPECT_FALSE(game->m_ScreenMessages.try_dequeue(left));
}

namespace {

// A text entry whose draw takes a while and says when it is done.
class SlowTerminalText : public TerminalText {
public:
    // Keeps a reference to the caller's counter, which therefore has to outlive the entry; the
    // test clears the list before its counter goes away.
    explicit SlowTerminalText(std::atomic<int>& drawn) : TerminalText("slow", nullptr, 0.02f), m_Drawn(drawn) {}
    void Draw() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Counted after the sleep, so a count of 1 means that the draw has finished and not merely
        // begun.
        ++m_Drawn;
    }
    std::atomic<int>& m_Drawn;
};

}  // namespace

TEST(TerminalTexts, NewestFirstDrawnLowestAndAClearWaitsForTheDraw) {
    ScopedGame game;
    game->AddTerminalText(std::make_unique<TerminalText>("oldest", nullptr, 0.02f));
    game->AddTerminalText(std::make_unique<TerminalText>("middle", nullptr, 0.02f));
    game->AddTerminalText(std::make_unique<TerminalText>("newest", nullptr, 0.02f));
    ASSERT_EQ(game->m_TerminalTexts.size(), 3u);
    // New texts go in at the front, so index 0 is the newest and is drawn lowest.
    EXPECT_EQ(game->m_TerminalTexts.front()->m_String, "newest");
    game->UpdateTerminalTexts();
    // The lines are 0.04 apart, twice the text height of 0.02: index 0 stands at 0.96 and index 2
    // at 0.96 - 2 x 0.04 = 0.88.
    EXPECT_NEAR(game->m_TerminalTexts[0]->m_Y, 0.96f, 1e-5f);
    EXPECT_NEAR(game->m_TerminalTexts[2]->m_Y, 0.88f, 1e-5f);
    EXPECT_FLOAT_EQ(game->m_TerminalTexts[0]->GetFade(), 0.04f);

    std::atomic<int> drawn{0};
    game->AddTerminalText(std::make_unique<SlowTerminalText>(drawn));
    std::thread render([&] { game->UpdateTerminalTexts(); });
    // Spins until the lock is taken, which means that the update is under way, or until the draw
    // is already done. Clearing earlier could empty the list before the render thread ever reached
    // the slow entry.
    while (drawn.load() == 0 && game->m_TerminalTextMutex.try_lock()) {
        // Let go at once, or the render thread could never take the lock this loop waits for.
        game->m_TerminalTextMutex.unlock();
        std::this_thread::yield();
    }
    // Has to block on the lock held by the update; returning sooner would free the entry while its
    // Draw still runs, and the count below would be 0.
    game->ClearTerminalTexts();
    EXPECT_EQ(drawn.load(), 1);  // the clear waited for the draw
    EXPECT_TRUE(game->m_TerminalTexts.empty());
    // Joined only after the checks, since the join waits for the draw as well and would hide a
    // clear that didn't.
    render.join();
}

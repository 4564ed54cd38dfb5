// The objectives that count the rig's events during the race or watch it for
// a failure, and the two that prepare the race (top speed, the dive).
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/requirements/BoostThroughStraightsReq.h"
#include "campaign/requirements/DataStabilityTest.h"
#include "campaign/requirements/SpeedStabilityTest.h"
#include "campaign/requirements/SpeedThresholdRequirement.h"
#include "campaign/requirements/SpyRequirement.h"
#include "campaign/requirements/TopSpeedRequirement.h"
#include "core/Game.h"
#include "editors/WorldEditor.h"
#include "race/Car.h"
#include "race/MoveTestSupport.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"

using json = nlohmann::json;

namespace {

// Adds a campaign and a mission to the rigs, track, harness and sound recorder of MoveFixture.
// Most tests set a rig's counters by hand and call Update or Evaluate with sample times; 735
// samples are one tick, a sixtieth of a second.
class RigEventObjectivesTest : public MoveFixture {
public:
    void SetUp() override {
        // The base goes first, because the lines below write to the game it provides.
        MoveFixture::SetUp();
        t_ThreadRole = 1;
        m_Campaign.m_Name = "Default";
        m_Campaign.m_MissionDifficulty = 1;
        m_Game->m_CurrentCampaign = &m_Campaign;
        t_CurrentMission = &m_Mission;
        m_Game->m_Narration = 1;
    }
    void TearDown() override {
        // The campaign is a member of this fixture, so the game lets go of it before the base
        // tears down.
        m_Game->m_CurrentCampaign = nullptr;
        t_ThreadRole = 0;
        MoveFixture::TearDown();
    }
    std::unique_ptr<MissionRequirement> Made(const json& object) {
        std::unique_ptr<MissionRequirement> made = MissionRequirement::Create(object);
        made->Init(m_Mission, object);
        return made;
    }
    // A track that climbs steadily (pitch ~0.1) instead of the flat one.
    void ClimbingTrack() {
        Track& track = *m_Game->m_Track;
        track.m_ControlPoints.clear();
        for (int i = 0; i <= 60; ++i) {
            TrackControlPoint point;
            const float s = 50.0f * static_cast<float>(i);
            point.position = math::Vec3(0.0f, 0.1f * s, s);
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            track.m_ControlPoints.push_back(point);
        }
        track.RebuildSpline();
    }

    Campaign m_Campaign;
    MissionNode m_Mission;
};

std::vector<std::string> SpokenTexts(const RecordingNarrator& narrator) {
    std::vector<std::string> texts;
    for (const NarrationRequest& request : narrator.requests) texts.push_back(request.text);
    return texts;
}

}  // namespace

TEST_F(RigEventObjectivesTest, CountsOfBoostsCollisionsAndDestruction) {
    Car& rig = Player();
    // A count of -1 stands for no boost at all. This holds from the start and is lost with the
    // first boost: -1 while racing, -2 once finished. Without a "count" one boost is enough.
    auto never = Made({{"type", "boostCount"}, {"count", -1}});
    EXPECT_EQ(never->Description(), "Don't use the SPEED BOOST ability.");
    auto once = Made({{"type", "boostCount"}});
    EXPECT_EQ(never->Evaluate(rig), 2);
    EXPECT_EQ(once->Evaluate(rig), -1);
    rig.m_BoostCount = 1;
    EXPECT_EQ(never->Evaluate(rig), -1);
    EXPECT_EQ(once->Evaluate(rig), 2);
    rig.m_Finished = true;
    EXPECT_EQ(never->Evaluate(rig), -2);
    auto charged = Made({{"type", "chargedBoostCount"}});
    EXPECT_EQ(charged->Evaluate(rig), -2);
    rig.m_ChargedBoostCount = 1;
    EXPECT_EQ(charged->Evaluate(rig), 2);
    rig.m_Finished = false;

    auto bots = Made({{"type", "noCollisions"}, {"bots", true}});
    // Despite the type's name, "bots" asks for collisions with rivals: five give bronze, six
    // silver and seven gold, and more do no harm.
    const int botStates[] = {-1, 0, 1, 2, 2};
    for (int n = 4; n <= 8; ++n) {
        rig.m_RigCollisions = n;
        EXPECT_EQ(bots->Evaluate(rig), botStates[n - 4]) << n;
    }
    auto neither = Made({{"type", "noCollisions"}});
    EXPECT_EQ(neither->Description(), "");
    // With neither "bots" nor "cars" there is nothing to count, so finishing is enough. The "cars"
    // variant below fails at the finish although m_RigCollisions is still 8.
    EXPECT_EQ(neither->Evaluate(rig), -1);
    rig.m_Finished = true;
    EXPECT_EQ(neither->Evaluate(rig), 2);
    EXPECT_EQ(Made({{"type", "noCollisions"}, {"cars", true}})->Evaluate(rig), -2);
    rig.m_Finished = false;

    auto destroy = Made({{"type", "destroyBarriers"}});
    EXPECT_EQ(destroy->Description(), "Destroy at least 2/3/4 barriers");
    // The defaults of 2, 3 and 4 barriers are the three medals, so one barrier earns nothing and a
    // fifth adds nothing to gold.
    const int destroyStates[] = {-1, 0, 1, 2, 2};
    for (int n = 1; n <= 5; ++n) {
        rig.m_AttackCounts[1] = n;
        EXPECT_EQ(destroy->Evaluate(rig), destroyStates[n - 1]) << n;
    }
    // On a rival: failing while racing until the first discharge.
    auto discharge = Made({{"type", "dischargeOnRival"}});
    EXPECT_EQ(discharge->Evaluate(rig), -2);
    rig.m_Blocks = 1;
    EXPECT_EQ(discharge->Evaluate(rig), -1);

    auto sanity = Made({{"type", "sanity"}});
    auto low = Made({{"type", "lowSanity"}});
    // With a maximum of 100 the meter reads as a percentage. Exactly half is not enough for
    // "sanity", and the limit of "lowSanity" lies between 33.2 and 33.4.
    rig.m_PickupMax = 100.0f;
    rig.m_PickupMeter = 50.0f;
    EXPECT_EQ(sanity->Evaluate(rig), -1);
    rig.m_PickupMeter = 50.5f;
    EXPECT_EQ(sanity->Evaluate(rig), 2);
    rig.m_PickupMeter = 33.2f;
    EXPECT_EQ(low->Evaluate(rig), 2);
    rig.m_PickupMeter = 33.4f;
    EXPECT_EQ(low->Evaluate(rig), -1);
}

TEST_F(RigEventObjectivesTest, TheSpyLosesTheBotPastThreeSeconds) {
    testsupport::LogCapture log;
    // 132300 samples are three seconds. A lead of exactly that is still held, and one sample more
    // loses the bot.
    for (int64_t lead : {int64_t{132300}, int64_t{132301}}) {
        m_Harness->SetUpRigs(1, {lead});
        auto spy = Made({{"type", "spy"}});
        spy->Reset();
        m_Game->m_SongTime = 44100;
        spy->Update(Player(), 44100);
        spy->Update(Player(), 44100 + 735);
        EXPECT_FLOAT_EQ(m_Game->m_RequirementMeters[3].m_Value, static_cast<float>(lead) / 132300.0f);
        EXPECT_EQ(spy->Evaluate(Player()), lead > 132300 ? -1 : 2);
        // Losing the bot gives -1 at first and turns into -2 by 176400 samples, four seconds,
        // after the loss.
        m_Game->m_SongTime = 44100 + 176400;
        EXPECT_EQ(spy->Evaluate(Player()), lead > 132300 ? -2 : 2);
    }
    // The second update of the lost pass must not raise the event again, and the pass that keeps
    // the bot raises none, so both passes together leave one.
    EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event spyMissionFailed\n"), 1);
}

TEST_F(RigEventObjectivesTest, TheSpeedThresholdHoldsBeforeTheSongAndFailsOnce) {
    testsupport::LogCapture log;
    Car& rig = Player();
    auto watch = Made({{"type", "speedThreshold"}, {"speed", 120}});
    EXPECT_EQ(watch->Description(), "Keep speed above 120%");
    rig.m_Speed = 5.0f;
    // At a negative time, before the song starts, Update overwrites the speed, so a slow start
    // cannot count as a failure.
    watch->Update(rig, -735);
    EXPECT_EQ(rig.m_Speed, 52.0f);
    EXPECT_EQ(rig.m_ScrollSpeed, 52.0f);
    m_Game->m_SongTime = -735;
    EXPECT_EQ(watch->Evaluate(rig), -1);
    m_Game->m_SongTime = 0;
    EXPECT_EQ(watch->Evaluate(rig), 2);
    // Speed is kept as the percentage above 100, so 120% is 20 and a speed of 10 falls below it.
    // The failure is noted at 44100 and becomes final exactly 176400 samples later, not one sample
    // sooner.
    rig.m_Speed = 10.0f;
    watch->Update(rig, 44100);
    watch->Update(rig, 44100 + 735);
    m_Game->m_SongTime = 44100 + 176399;
    EXPECT_EQ(watch->Evaluate(rig), -1);
    m_Game->m_SongTime = 44100 + 176400;
    EXPECT_EQ(watch->Evaluate(rig), -2);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "dialog event speedMissionFailed\n"), 1);
    // No "speed": never fails.
    auto none = Made({{"type", "speedThreshold"}});
    rig.m_Speed = 0.0f;
    none->Update(rig, 44100);
    EXPECT_EQ(none->Evaluate(rig), 2);
}

TEST_F(RigEventObjectivesTest, StabilityTestsCountSecondsAndSpeakEvenOnes) {
    RecordingNarrator narrator;
    SpeedStabilityTest speed;
    DataStabilityTest data;
    speed.InitDefaults(m_Mission);
    data.InitDefaults(m_Mission);
    EXPECT_EQ(speed.Description(), "Keep your speed above 120% for 20 30 40 seconds.");
    EXPECT_EQ(data.Description(), "Have a combo of at least 50 for 20 30 40 seconds.");
    Car& rig = Player();
    rig.m_Speed = 20.5f;
    // At 60 ticks a second, 20, 30 and 40 seconds are 1200, 1800 and 2400 ticks. The last mark
    // checks that gold holds beyond that.
    const struct {
        int ticks;
        int state;
    } marks[] = {{1194, -1}, {1200, 0}, {1800, 1}, {2400, 2}, {3000, 2}};
    int ticked = 0;
    for (const auto& m : marks) {
        for (; ticked < m.ticks; ++ticked) speed.Update(rig, 0);
        EXPECT_EQ(speed.Evaluate(rig), m.state) << m.ticks;
    }
    std::vector<std::string> expected;
    // Speech comes at even seconds up to the gold mark of 40; the ten further seconds that were
    // ticked stay silent.
    for (int s = 2; s <= 40; s += 2) expected.push_back(std::to_string(s) + " seconds.");
    EXPECT_EQ(SpokenTexts(narrator), expected);
    rig.m_Speed = 20.0f;  // not above
    speed.Update(rig, 0);
    // Dropping to the limit pauses the count but does not clear it, so the seconds need not be
    // consecutive. Reset is what clears it.
    EXPECT_EQ(speed.m_Ticks, 3000);
    rig.m_Combo = 51;
    data.Update(rig, 0);
    EXPECT_EQ(data.m_Ticks, 1);
    speed.Reset();
    EXPECT_EQ(speed.Evaluate(rig), -1);
}

TEST_F(RigEventObjectivesTest, StraightsCountEveryFourSecondsOnLevelTrackForBothPlayers) {
    m_Harness->SetUpRigs(2, {});
    auto straights = Made({{"type", "BoostThroughStraights"}, {"count", 2}});
    auto& req = static_cast<BoostThroughStraightsReq&>(*straights);
    Car& one = m_Game->m_PlayerRigs[0];
    Car& two = m_Game->m_PlayerRigs[1];
    one.m_Boosting = two.m_Boosting = true;
    m_Recorder->TakePlayNames();
    // One sample short of four seconds does not count yet.
    req.Update(one, 176399);
    EXPECT_EQ(req.m_Done, 0);
    req.Update(one, 176400);
    // The four-second wait is shared between the players: the second boost comes one tick after
    // the first counted and adds nothing. The next one counts at 352800, four seconds after
    // 176400.
    req.Update(two, 176400 + 735);
    EXPECT_EQ(req.m_Done, 1);
    EXPECT_EQ(straights->Evaluate(one), -1);
    // The second player's boost feeds the same count.
    req.Update(two, 352800);
    EXPECT_EQ(req.m_Done, 2);
    EXPECT_EQ(straights->Evaluate(one), 2);
    // The first straight plays the progress sound, and the second, which meets the count of 2,
    // plays the completion sound instead.
    EXPECT_EQ(m_Recorder->TakePlayNames(),
              (std::vector<std::string>{"bonus_objective_progress", "speed_boost_unlock_01"}));
    two.m_Boosting = false;
    req.Update(two, 600000);
    EXPECT_EQ(req.m_Done, 2);
    // A climbing track is no straight.
    req.Reset();
    ClimbingTrack();
    // The same time and boost counted on the flat track above, so the slope alone makes the
    // difference.
    req.Update(one, 176400);
    EXPECT_EQ(req.m_Done, 0);
}

TEST_F(RigEventObjectivesTest, TopSpeedAndTheDive) {
    m_Mission.m_DifficultyRating = 0.0f;
    auto top = Made({{"type", "topSpeed"}});
    EXPECT_EQ(top->Description(), "ACHIEVE A TOP SPEED OF 150%");
    Car& rig = Player();
    // Empties the recorder, so that sounds from the setup do not show up in the check below.
    m_Recorder->TakePlayNames();
    rig.m_TopSpeedReached = 49.0f;
    top->Update(rig, 0);
    rig.m_TopSpeedReached = 50.0f;
    top->Update(rig, 735);
    // The speed of 50, which is 150%, was reached one tick earlier, so this update must not play
    // the sound again. The state still waits for the finish.
    top->Update(rig, 1470);
    EXPECT_EQ(m_Recorder->TakePlayNames(), std::vector<std::string>{"speed_boost_unlock_01"});
    EXPECT_EQ(top->Evaluate(rig), -1);
    rig.m_Finished = true;
    EXPECT_EQ(top->Evaluate(rig), 2);
    rig.m_Finished = false;

    m_Harness->SetUpRigs(1, {44100});
    Car& rival = *m_Harness->Rivals()[0];
    rival.m_BoostPower = 3.0f;
    rig.m_BoostPower = 0.0f;
    auto dive = Made({{"type", "DeepSequence"}});
    // Filling the boost is meant for the player; a rival handed to the same call keeps its own
    // amount.
    dive->PrepareRig(rig);
    dive->PrepareRig(rival);
    EXPECT_EQ(rig.m_BoostPower, rig.GetBoostCapacity());
    EXPECT_EQ(rival.m_BoostPower, 3.0f);
    WorldEditor& world = *m_Game->m_WorldEditor;
    // A node placed by hand beforehand shows that SetUpTrack replaces the water timeline: a single
    // node at position 0 remains.
    world.m_WaterLevel.m_Timeline.SetValue(Position(4.0f), 2.0f, 0);
    dive->SetUpTrack(m_Harness->GetSong(), m_Game->m_Track.get(), &m_Mission);
    EXPECT_TRUE(world.m_ShowWater);
    ASSERT_EQ(world.m_WaterLevel.m_Timeline.m_Nodes.size(), 1u);
    EXPECT_EQ(world.m_WaterLevel.m_Timeline.m_Nodes[0].m_Position.value, 0.0f);
    EXPECT_EQ(world.m_WaterLevel.m_Timeline.m_Nodes[0].m_Value, std::numeric_limits<float>::max());
    EXPECT_EQ(dive->Evaluate(rig), -1);
}

TEST_F(RigEventObjectivesTest, HyperTurnsCueTheTiersBonusObjective) {
    FixtureTrack(150.0f);
    auto turns = MissionRequirement::Create({{"type", "HyperThroughTurns"}, {"count", 2}});
    turns->Init(m_Mission, {{"count", 2}});
    turns->m_Tier = 1;
    turns->m_Optional = true;
    // The test never calls the objective's Update itself. It hands the objective to the mission,
    // and the cues must come out of the rig's own steps.
    m_Mission.m_OptionalRequirements = {std::shared_ptr<MissionRequirement>(std::move(turns))};
    Car& rig = Player();
    m_Recorder->TakePlayNames();
    // Three turns counted (3 s apart) in eight seconds of drifting round the bend.
    for (int64_t t = 44100; t < 44100 * 9; t += 735) {
        // Drift and boost are renewed before each step, so the rig neither leaves the drift nor
        // runs out of boost during the 480 steps.
        rig.m_HyperDrift = true;
        rig.m_BoostPower = rig.GetBoostCapacity();
        Step(rig, t);
    }
    ASSERT_GE(rig.m_HyperTurns, 2);
    int progress = 0, done = 0;
    for (const std::string& name : m_Recorder->TakePlayNames()) {
        progress += name == "bonus_objective_progress" ? 1 : 0;
        done += name == "speed_boost_unlock_01" ? 1 : 0;
    }
    // With a count of 2 the first turn plays the progress sound and the second the completion
    // sound. Turns beyond that are silent, so both sums stay at 1.
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(m_Mission.m_OptionalRequirements[0]->Evaluate(rig), 2);
}

// The movement step: following the track, steering sections, the walls and
// the full tube, the steering input, boost and hyper drift step by step,
// drafting, the race position and the boost-or-hyper hint.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RigAppearance.h"
#include "song/SongCommand.h"
#include "support/LogCapture.h"
#include "support/RaceHarness.h"
#include "support/RaceRecorder.h"
#include "MoveTestSupport.h"

namespace {

// Moves a rig by single steps and checks the state they leave. A test typically places the rig one
// frame, 735 samples or 1/60 s, before the sample it steps to, writes the fields that matter,
// steps once and reads the result together with recorded sounds, particles or log text. Steering,
// walls, boost, hyper drift and drafting are all worked out inside that one step, so a row must
// set up each field its result depends on. The race position, the hint and the gauge helpers are
// called directly, without a step.
class CarMoveTest : public MoveFixture {};

// The heading whose lateral velocity is v, so the step's first blend keeps v.
float HeadingFor(float v) { return std::atan(v / 1.6666666f); }

}  // namespace

TEST_F(CarMoveTest, MovementTable) {
    struct Case {
        const char* name;
        float radius;  // 0: straight
        // The hooks take the fixture and the rig as arguments, since the rig is looked up anew
        // after the loop has rebuilt the fixture.
        std::function<void(CarMoveTest&, Car&)> setUp;
        std::function<void(CarMoveTest&, Car&)> check;
    };
    // Static because the lambdas capture nothing and EXPECT_EQ binds a reference to it.
    static constexpr int64_t t = 88200;  // 2 s, beat 4
    const std::vector<Case> cases = {
        {"on the middle line of a straight track nothing moves; the slide halves", 0.0f,
         [](CarMoveTest&, Car& car) { car.m_SlideAmount = 0.4f; },
         [](CarMoveTest&, Car& car) {
             EXPECT_NEAR(car.m_Lateral.base, 0.0f, 1e-4f);
             EXPECT_NEAR(car.m_LateralVelocity, 0.0f, 1e-4f);
             EXPECT_NEAR(car.m_SlideAmount, 0.2f, 1e-4f);
             EXPECT_EQ(car.m_WallHits, 0);
         }},
        {"an agreeing input inside a section snaps onto the middle line's motion", 400.0f,
         [](CarMoveTest& f, Car& car) {
             f.SteeringSection(0, 0.0f, 64.0f);
             // This step is here to fill m_LastTurnTarget. The lines after it wind the lateral
             // record, velocity and heading back, so that the step under test starts from known
             // values.
             f.Step(car, t - 735);  // learns the turn
             // The input borrows the sign of the turn, because an input against the turn would not
             // agree with it.
             car.m_SteerInput = car.m_LastTurnTarget < 0.0f ? -0.5f : 0.5f;
             car.m_Lateral = {t - 735, 0.0f, 0.0f};
             car.m_LateralVelocity = 0.3f;
             car.m_Heading = 0.0f;
         },
         [](CarMoveTest&, Car& car) {
             EXPECT_EQ(car.m_SteerAlignStamp, t);
             EXPECT_TRUE(car.m_InSteeringSection);
             // Shows that the track really turns here, so the comparison below is with a real pull
             // and not with 0.
             EXPECT_GT(std::fabs(car.m_LastTurnTarget), 0.001f);
             EXPECT_NEAR(car.m_LateralVelocity, car.m_LastTurnTarget, 1e-5f);
         }},
        {"14700 samples after agreement the pull is gone", 400.0f,
         [](CarMoveTest& f, Car& car) {
             f.SteeringSection(0, 0.0f, 64.0f);
             f.Step(car, t - 735);
             // A zero input does not renew the stamp, so the age written below holds through the
             // step.
             car.m_SteerInput = 0.0f;
             car.m_SteerAlignStamp = t - 14700;
             car.m_Lateral = {t - 735, 0.0f, 0.0f};
             car.m_LateralVelocity = 0.3f;
             car.m_Heading = 0.0f;
         },
         [](CarMoveTest&, Car& car) {
             EXPECT_EQ(car.m_SteerAlignStamp, t - 14700);
             // With heading 0 the blend keeps 0.9 of the old velocity: 0.3 * 0.9 = 0.27. Nothing
             // is added toward the turn, because the pull has faded out after 14700 samples, a
             // third of a second.
             EXPECT_NEAR(car.m_LateralVelocity, 0.27f, 1e-5f);
         }},
        {"half way (7350 samples) the pull is half", 400.0f,
         [](CarMoveTest& f, Car& car) {
             f.SteeringSection(0, 0.0f, 64.0f);
             f.Step(car, t - 735);
             car.m_SteerInput = 0.0f;
             car.m_SteerAlignStamp = t - 7350;
             car.m_Lateral = {t - 735, 0.0f, 0.0f};
             car.m_LateralVelocity = 0.3f;
             car.m_Heading = 0.0f;
         },
         [](CarMoveTest&, Car& car) {
             // The pull fades evenly: 1 - 7350 / 14700 = 0.5, so the velocity ends midway between
             // the unpulled 0.27 and the turn target.
             EXPECT_NEAR(car.m_LateralVelocity, 0.27f + (car.m_LastTurnTarget - 0.27f) * 0.5f, 1e-5f);
         }},
        {"a missed steering note counts as no section", 0.0f,
         [](CarMoveTest& f, Car& car) {
             (void)car;
             SongCommand& command = *f.CurrentSong().m_PlayerCommands[0][3];
             ASSERT_FALSE(command.m_Notes.empty());
             // Marked in the song's own command before the note is handed over, so the song and
             // the section agree on it.
             command.m_Notes[0].m_Missed = true;
             f.SteeringSection(0, 0.0f, 64.0f, command.m_Notes[0]);
         },
         [](CarMoveTest&, Car& car) { EXPECT_FALSE(car.m_InSteeringSection); }},
        {"an unmissed steering note keeps the section", 0.0f,
         [](CarMoveTest& f, Car& car) {
             (void)car;
             f.SteeringSection(0, 0.0f, 64.0f, f.CurrentSong().m_PlayerCommands[0][3]->m_Notes[0]);
         },
         [](CarMoveTest&, Car& car) { EXPECT_TRUE(car.m_InSteeringSection); }},
        {"a player without commands keeps the section", 0.0f,
         [](CarMoveTest& f, Car& car) {
             (void)car;
             // Copied, because the clear below drops the command the note lives in. With no
             // commands left there is none to report a miss, and the section stands.
             const SongNote note = f.CurrentSong().m_PlayerCommands[0][3]->m_Notes[0];
             f.CurrentSong().m_PlayerCommands[0].clear();
             f.SteeringSection(0, 0.0f, 64.0f, note);
         },
         [](CarMoveTest&, Car& car) { EXPECT_TRUE(car.m_InSteeringSection); }},
        {"a full tube wraps a rig past the right wall round to the left, without a hit", 0.0f,
         [](CarMoveTest& f, Car& car) {
             // A cylinder value of 1 closes the track into a full tube, whose two sides meet.
             f.m_Game->m_Track->m_Cylinder.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
             car.m_Lateral = {t - 735, 0.0f, 12.5f};
             car.m_LateralVelocity = 0.3f;
             // A heading that matches the velocity keeps it at 0.3 through the blend, so the rig
             // moves exactly 0.3. The wall rows below do the same.
             car.m_Heading = HeadingFor(0.3f);
         },
         [](CarMoveTest& f, Car& car) {
             const float r = f.m_Game->m_Track->WallPositionAt(false, 4.0f, 1.0f);
             // 12.5 + 0.3 = 12.8 lies past the right wall at r, and the way round is 2r long,
             // hence 12.8 - 2r.
             EXPECT_NEAR(car.m_Lateral.base, 12.8f - 2.0f * r, 1e-3f);
             EXPECT_EQ(car.m_WallHits, 0);
             EXPECT_NEAR(car.m_LateralVelocity, 0.3f, 1e-5f);
         }},
        {"a wall hit above 0.15 hurts and bounces", 0.0f,
         [](CarMoveTest&, Car& car) {
             // 7.9 + 0.3 = 8.2 would cross the wall at 8, so the rig is held at 8 and hits at 0.3,
             // twice the 0.15 limit.
             car.m_Lateral = {t - 735, 0.0f, 7.9f};
             car.m_LateralVelocity = 0.3f;
             car.m_Heading = HeadingFor(0.3f);
             // With no shield the damage has to show in m_Health.
             car.m_Shield = 0.0f;
             car.m_MaxShield = 0.0f;
         },
         [](CarMoveTest& f, Car& car) {
             EXPECT_FLOAT_EQ(car.m_Lateral.base, 8.0f);
             EXPECT_EQ(car.m_WallHits, 1);
             // The rebound is -1.5 times the incoming velocity: 0.3 becomes -0.45.
             EXPECT_NEAR(car.m_LateralVelocity, -0.45f, 1e-5f);
             EXPECT_LT(car.m_Health, car.m_MaxHealth);
             EXPECT_EQ(car.m_ImpactShake.m_Velocity, 1.0f);
             ASSERT_FALSE(car.m_SpeedEffects.empty());
             EXPECT_FLOAT_EQ(car.m_SpeedEffects.back().duration, 0.2f);
             // The loss follows the rebound speed, not the incoming one: half of 0.45, times the
             // rig's miss damage.
             EXPECT_NEAR(car.m_SpeedEffects.back().loss, 0.45f * 0.5f * car.m_MissDamage, 1e-5f);
             const auto plays = f.m_Recorder->TakePlays();
             ASSERT_FALSE(plays.empty());
             EXPECT_EQ(plays.back().name, "player_miss_01");
             EXPECT_FLOAT_EQ(plays.back().pan, 1.0f);
         }},
        {"a slow wall touch bounces without harm", 0.0f,
         [](CarMoveTest&, Car& car) {
             // The left wall this time: -7.9 - 0.14 = -8.04 is held at -8, and 0.14 stays just
             // under the limit.
             car.m_Lateral = {t - 735, 0.0f, -7.9f};
             car.m_LateralVelocity = -0.14f;
             car.m_Heading = HeadingFor(-0.14f);
         },
         [](CarMoveTest&, Car& car) {
             EXPECT_FLOAT_EQ(car.m_Lateral.base, -8.0f);
             EXPECT_EQ(car.m_WallHits, 0);
             EXPECT_FLOAT_EQ(car.m_Health, car.m_MaxHealth);
             EXPECT_NEAR(car.m_LateralVelocity, 0.21f, 1e-5f);
             // The shake belongs to the touch itself, so it comes without damage too.
             EXPECT_EQ(car.m_ImpactShake.m_Velocity, 1.0f);
         }},
        {"without \"wallDamageEnabled\" a hard hit costs nothing", 0.0f,
         [](CarMoveTest& f, Car& car) {
             // t_CurrentMission holds a pointer and the step runs after this lambda has returned,
             // so the mission has to be static. It is reassigned first so that it starts from its
             // defaults.
             static MissionNode mission;
             mission = MissionNode();
             mission.m_WallDamageEnabled = false;
             t_CurrentMission = &mission;
             (void)f;
             car.m_Lateral = {t - 735, 0.0f, 7.9f};
             car.m_LateralVelocity = 0.3f;
             car.m_Heading = HeadingFor(0.3f);
         },
         [](CarMoveTest&, Car& car) {
             EXPECT_EQ(car.m_WallHits, 0);
             EXPECT_FLOAT_EQ(car.m_Health, car.m_MaxHealth);
             // Switching wall damage off leaves the bounce as strong as before.
             EXPECT_NEAR(car.m_LateralVelocity, -0.45f, 1e-5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once before this body and TearDown once after it, so tearing down first
        // and then building anew keeps the calls paired.
        TearDown();
        SetUp();
        FixtureTrack(c.radius);
        // Fetched after the rebuild; a reference kept from an earlier round could outlive its
        // game.
        Car& car = Player();
        car.m_Health = car.m_MaxHealth;
        c.setUp(*this, car);
        // Empties the recorder, so that sounds from a set-up step don't count as those of the
        // tested one.
        m_Recorder->TakePlays();
        Step(car, t);
        c.check(*this, car);
    }
}

// A computer rig decides by chance, once a second, whether it follows steering. The threshold is
// 0.3 * (1 - difficulty)^1.2: difficulty 1 gives 0, so practically any roll follows, while
// difficulty 0 gives 0.3 and the rig ignores steering about three times in ten.
TEST_F(CarMoveTest, ComputerRigsRollWhetherToFollowEachSecond) {
    struct Case {
        float difficulty;
        uint32_t seed;
    };
    for (const Case& c : {Case{1.0f, 1}, Case{1.0f, 2}, Case{0.0f, 3}, Case{0.0f, 4}, Case{0.0f, 5}, Case{0.0f, 11}}) {
        SCOPED_TRACE(c.seed);
        m_Harness->DestroyRivals();
        m_Harness->SetUpRigs(1, {4410});
        Car& rival = *m_Harness->Rivals()[0];
        rival.m_AIDifficulty = c.difficulty;
        platform::Srand(c.seed);
        // Draws the number the step is about to draw. This works because the seed is set again
        // below, and as long as the follow roll is the step's first use of the generator.
        const float roll = RandomRange(0.0f, 1.0f);
        const float threshold = 0.3f * std::pow(1.0f - c.difficulty, 1.2f);
        platform::Srand(c.seed);
        Step(rival, 88200);
        EXPECT_EQ(rival.m_FollowSecond, 2);
        EXPECT_EQ(rival.m_FollowsSteering, roll > threshold ? 1.0f : 0.0f);
        // The same second rolls no more.
        const float kept = rival.m_FollowsSteering;
        // With another seed a second roll could come out differently. Sample 88935 is still in
        // second 2, so the old result must stand.
        platform::Srand(c.seed + 100);
        Step(rival, 88200 + 735);
        EXPECT_EQ(rival.m_FollowsSteering, kept);
    }
}

TEST_F(CarMoveTest, SteerInputScalesBySensitivityAndOnlyWhenTheRigMaySteer) {
    struct Case {
        const char* name;
        int sensitivity;
        bool boosting;
        float x;
        float expected;  // m_SteerInput after, from 0
    };
    // The rows fit a factor of 0.5 + 0.1 * sensitivity, capped at 1: 0 gives 0.5, 3 gives 0.8, and
    // both 5 and 9 give 1.
    const std::vector<Case> cases = {
        {"sensitivity 0 halves", 0, true, 0.8f, 0.4f},
        {"sensitivity 5 passes whole", 5, true, 0.8f, 0.8f},
        {"sensitivity 9 passes whole", 9, true, -0.8f, -0.8f},
        {"sensitivity 3", 3, true, 1.0f, 0.8f},
        {"below 0.01 is ignored", 5, true, 0.009f, 0.0f},
        {"a rig that may not steer ignores it", 5, false, 0.8f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Car& car = Player();
        // The rows share one rig, so what an earlier row changed goes back to 0 first.
        car.m_SteerInput = 0.0f;
        car.m_Heading = 0.0f;
        car.m_Boosting = c.boosting;
        // Set before the call, so the last check shows an accepted input switching it off and an
        // ignored one leaving it alone.
        car.m_BoostAutoSteer = true;
        m_Game->m_SteeringSensitivity = c.sensitivity;
        car.SteerInput(88200, c.x);
        EXPECT_FLOAT_EQ(car.m_SteerInput, c.expected);
        EXPECT_FLOAT_EQ(car.m_Heading, c.expected / 42.0f);
        EXPECT_EQ(car.m_BoostAutoSteer, c.expected == 0.0f);
    }
    // Inside a steering section the rig may steer without boosting, until the
    // section is completed.
    SteeringSection(0, 2.0f, 8.0f);
    Car& car = Player();
    car.m_Boosting = false;
    EXPECT_TRUE(car.CanSteer(88200));
    EXPECT_FALSE(car.CanSteer(0));
    // A completed section is known by its start position, here beat 2.
    car.m_CompletedSteeringSection = Position(2.0f);
    EXPECT_FALSE(car.CanSteer(88200));
}

// A held boost costs 0.3 a step and hyper drift 0.45 / m_HyperDuration, which is 0.1125 for the
// 4.0 used here. The rows put time and power just to one side of a limit, so that a single step
// decides the outcome.
TEST_F(CarMoveTest, BoostAndHyperDriftStepByStep) {
    static constexpr int64_t t = 441000;
    struct Case {
        const char* name;
        std::function<void(Car&)> setUp;
        std::function<void(Car&, const std::string& log)> check;
    };
    const std::vector<Case> cases = {
        {"a held boost drains 0.3 a step",
         [](Car& car) {
             car.m_Boosting = car.m_BoostDraining = car.m_BoostHeld = true;
             car.m_BoostState = 1;
             car.m_BoostStart = t - 4410;
             car.m_BoostPower = 10.0f;
         },
         [](Car& car, const std::string&) {
             EXPECT_NEAR(car.m_BoostPower, 9.7f, 1e-5f);
             EXPECT_TRUE(car.m_BoostDraining);
             EXPECT_EQ(car.m_BoostState, 1);
         }},
        {"after 0.2 s held the boost reaches state 2",
         [](Car& car) {
             car.m_Boosting = car.m_BoostDraining = car.m_BoostHeld = true;
             car.m_BoostState = 1;
             // 9261 samples are 0.21 s, just past the 0.2 s (8820 samples) that state 1 lasts.
             car.m_BoostStart = t - 9261;
             car.m_BoostPower = 10.0f;
         },
         [](Car& car, const std::string&) { EXPECT_EQ(car.m_BoostState, 2); }},
        {"an empty gauge releases the boost",
         [](Car& car) {
             car.m_Boosting = car.m_BoostDraining = car.m_BoostHeld = true;
             car.m_BoostState = 2;
             car.m_BoostStart = t - 44100;
             // Less than the 0.3 a step costs, so the power runs out in this step and must stop at
             // 0, not at -0.1.
             car.m_BoostPower = 0.2f;
         },
         [](Car& car, const std::string&) {
             EXPECT_FALSE(car.m_BoostDraining);
             EXPECT_FALSE(car.m_BoostHeld);
             EXPECT_FLOAT_EQ(car.m_BoostPower, 0.0f);
         }},
        {"draining stops half a second after the press once the button is up",
         [](Car& car) {
             car.m_Boosting = car.m_BoostDraining = true;
             car.m_BoostHeld = false;
             // One sample past half a second (22050). The release is set to the present, so the
             // boost as a whole is still on after the draining stops.
             car.m_BoostStart = t - 22051;
             car.m_BoostEnd = t;
             car.m_BoostPower = 10.0f;
         },
         [](Car& car, const std::string&) {
             EXPECT_FALSE(car.m_BoostDraining);
             EXPECT_TRUE(car.m_Boosting);
         }},
        {"a released boost ends 44100 samples after the release; the first raises \"firsthyperdone\"",
         [](Car& car) {
             car.m_Boosting = true;
             car.m_BoostHeld = false;
             // One sample over the limit. The row below sits exactly on 44100 and still boosts, so
             // the comparison is strict.
             car.m_BoostEnd = t - 44101;
             car.m_BoostCount = 1;
             car.m_Lateral = {t - 735, 0.0f, 2.0f};
         },
         [](Car& car, const std::string& log) {
             EXPECT_FALSE(car.m_Boosting);
             EXPECT_NEAR(car.m_TargetLine, 0.0f, 1e-6f);  // the step's target line wins for a player
             EXPECT_EQ(testsupport::CountOf(log, "dialog event firsthyperdone"), 1);
         }},
        {"not yet 44100 samples after the release the boost goes on",
         [](Car& car) {
             car.m_Boosting = true;
             car.m_BoostHeld = false;
             car.m_BoostEnd = t - 44100;
             car.m_BoostCount = 1;
         },
         [](Car& car, const std::string& log) {
             EXPECT_TRUE(car.m_Boosting);
             EXPECT_EQ(testsupport::CountOf(log, "firsthyperdone"), 0);
         }},
        {"hyper drift below 0.2 after the drain ends; the first completion counts",
         [](Car& car) {
             car.m_HyperDrift = true;
             car.m_HyperStart = t - 441000;
             car.m_HyperLockout = 0;
             car.m_HyperDuration = 4.0f;
             // 0.2 plus half a step's drain: 0.25625 - 0.1125 = 0.14375 falls under 0.2, which
             // ends the drift and puts the power back to 0.2.
             car.m_BoostPower = 0.2f + 0.45f / 4.0f * 0.5f;
         },
         [](Car& car, const std::string& log) {
             EXPECT_FALSE(car.m_HyperDrift);
             EXPECT_FLOAT_EQ(car.m_BoostPower, 0.2f);
             EXPECT_EQ(car.m_HyperCompletions, 1);
             EXPECT_TRUE(car.m_HyperBegun);
             EXPECT_EQ(testsupport::CountOf(log, "dialog event hyperComplete1"), 1);
         }},
        {"a later drift without a hit does not count",
         [](Car& car) {
             car.m_HyperDrift = true;
             car.m_HyperStart = t - 441000;
             car.m_HyperDuration = 4.0f;
             car.m_HyperCompletions = 1;
             // Hits are kept per drift and indexed by the completions so far, so after one
             // completion the running drift reads entry 1.
             car.m_HyperHits[1] = 0;
             car.m_BoostPower = 0.21f;
         },
         [](Car& car, const std::string& log) {
             EXPECT_FALSE(car.m_HyperDrift);
             EXPECT_EQ(car.m_HyperCompletions, 1);
             EXPECT_EQ(testsupport::CountOf(log, "hyperComplete"), 0);
         }},
        {"a later drift with a hit counts",
         [](Car& car) {
             car.m_HyperDrift = true;
             car.m_HyperStart = t - 441000;
             car.m_HyperDuration = 4.0f;
             car.m_HyperCompletions = 1;
             car.m_HyperHits[1] = 3;
             car.m_BoostPower = 0.21f;
         },
         [](Car& car, const std::string& log) {
             EXPECT_EQ(car.m_HyperCompletions, 2);
             EXPECT_EQ(testsupport::CountOf(log, "dialog event hyperComplete2"), 1);
         }},
        {"during the lock-out the drift drains nothing",
         [](Car& car) {
             car.m_HyperDrift = true;
             car.m_HyperStart = t - 735;
             // Counted from m_HyperStart: 735 of the 44100 samples have passed, so the power must
             // stay at 20.
             car.m_HyperLockout = 44100;
             car.m_HyperDuration = 4.0f;
             car.m_BoostPower = 20.0f;
         },
         [](Car& car, const std::string&) {
             EXPECT_TRUE(car.m_HyperDrift);
             EXPECT_FALSE(car.m_HyperBegun);
             EXPECT_FLOAT_EQ(car.m_BoostPower, 20.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Car& car = Player();
        c.setUp(car);
        // Opened after the set-up and before the step, so the events counted are the step's own.
        testsupport::LogCapture capture;
        Step(car, t);
        c.check(car, capture.Text());
    }
}

TEST_F(CarMoveTest, DraftingNeedsARigAheadWithinASecondOnTheSameLine) {
    struct Case {
        const char* name;
        int64_t ahead;
        float historyX;
        bool drafts;
    };
    // The reach is open at both ends, more than 0 and less than 44100 samples ahead, and the side
    // distance must be under 1.5: 1.4 drafts, 1.5 does not.
    const std::vector<Case> cases = {
        {"level (d = 0) is not drafted", 0, 0.0f, false},
        {"half a second ahead on the same line", 22050, 0.0f, true},
        {"just ahead", 735, 1.4f, true},
        {"ahead but 1.5 to the side", 22050, 1.5f, false},
        {"a second ahead is out of reach", 44100, 0.0f, false},
        {"behind", -22050, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Harness->DestroyRivals();
        m_Harness->SetUpRigs(1, {c.ahead});
        Car& rival = *m_Harness->Rivals()[0];
        // Filling the whole history gives the same side position whatever moment of the rival's
        // past the step looks up.
        for (float& x : rival.m_LateralHistory) x = c.historyX;
        Car& car = Player();
        car.m_Drafting = false;
        // A draining boost makes drafting visible in the power: the drain halves from 0.3 to 0.15,
        // so 10 ends at 9.85 instead of 9.7.
        car.m_Boosting = car.m_BoostDraining = car.m_BoostHeld = true;
        car.m_BoostStart = 441000 - 4410;
        car.m_BoostState = 1;
        car.m_BoostPower = 10.0f;
        car.m_Lateral = {441000 - 735, 0.0f, 0.0f};
        car.m_LateralVelocity = 0.0f;
        car.m_Heading = 0.0f;
        Step(car, 441000);
        EXPECT_EQ(car.m_Drafting, c.drafts);
        EXPECT_NEAR(car.m_BoostPower, c.drafts ? 9.85f : 9.7f, 1e-4f);
    }
}

TEST_F(CarMoveTest, RacePosition) {
    m_Harness->SetUpRigs(1, {22050, -22050, 44100});
    Car& car = Player();
    EXPECT_EQ(car.GetRacePosition(441000), 3);  // two rivals ahead
    // This rival was one of the two ahead; once unranked it no longer counts, and the player moves
    // up to 2.
    m_Harness->Rivals()[2]->m_Ranked = false;
    EXPECT_EQ(car.GetRacePosition(441000), 2);
    // Ahead of this rival are the first one and the player, which makes it third.
    EXPECT_EQ(m_Harness->Rivals()[1]->GetRacePosition(441000), 3);
    car.m_Ranked = false;
    EXPECT_EQ(car.GetRacePosition(441000), 0);
    car.m_Ranked = true;
    // Once a rig has finished, its stored place wins over the positions on the track, which would
    // give 2 here.
    car.m_Finished = true;
    car.m_FinalPlace = 4;
    EXPECT_EQ(car.GetRacePosition(441000), 4);
    car.m_Finished = false;
    // Two players: the time offset alone decides; at 0 player 1 leads.
    m_Game->m_NumPlayers = 2;
    Car& second = m_Game->m_PlayerRigs[1];
    for (int64_t gap : {int64_t{100}, int64_t{0}, int64_t{-100}}) {
        m_Game->m_TwoPlayerGap = gap;
        EXPECT_EQ(car.GetRacePosition(441000), gap > 0 ? 1 : 2) << gap;
        EXPECT_EQ(second.GetRacePosition(441000), gap > 0 ? 2 : 1) << gap;
        // In this mode a rival gets the same answer as the second player, whatever its own
        // position.
        EXPECT_EQ(m_Harness->Rivals()[0]->GetRacePosition(441000), gap > 0 ? 2 : 1) << gap;
    }
}

// The return value tells whether a choice was made, and suggest then holds true for a boost or
// false for hyper drift. Where no choice is made, the checks expect suggest to keep its old value.
TEST_F(CarMoveTest, BoostOrHyperChoice) {
    Car& car = Player();
    // Held boost: no decision, the hint stays.
    car.m_SuggestBoost = true;
    car.m_BoostHeld = true;
    bool suggest = true;
    EXPECT_FALSE(car.ChooseBoostOrHyper(441000, suggest));
    EXPECT_TRUE(suggest);
    car.m_BoostHeld = false;
    car.m_HyperDrift = true;
    EXPECT_FALSE(car.ChooseBoostOrHyper(441000, suggest));
    car.m_HyperDrift = false;

    // A flat stretch with the song's notes ahead suits hyper drift...
    ASSERT_GT(car.m_Judgements.m_Notes, 0);
    // Set to the opposite of the expected answer, so the check proves that the call wrote it.
    suggest = true;
    EXPECT_TRUE(car.ChooseBoostOrHyper(441000, suggest));
    EXPECT_FALSE(suggest);
    // ...one without notes suits a boost.
    CurrentSong().m_PlayerCommands[0].clear();
    EXPECT_TRUE(car.ChooseBoostOrHyper(441000, suggest));
    EXPECT_TRUE(suggest);
    // A climbing track asks for hyper drift.
    Track& track = *m_Game->m_Track;
    // Gives the track a steady slope of 0.2. The player still has no notes, which alone would mean
    // a boost, so the answer shows that the climb counts for more.
    for (size_t i = 0; i < track.m_ControlPoints.size(); ++i)
        track.m_ControlPoints[i].position.y = 0.2f * track.m_ControlPoints[i].position.z;
    // The curve is built from the control points, so moving them takes effect with this rebuild.
    track.RebuildSpline();
    EXPECT_TRUE(car.ChooseBoostOrHyper(441000, suggest));
    EXPECT_FALSE(suggest);
    // Forced, and where hyper drift is not allowed: a boost.
    car.m_ForceBoostSuggestion = true;
    // The track still climbs, so the forced hint is seen to win over the slope.
    EXPECT_TRUE(car.ChooseBoostOrHyper(441000, suggest));
    EXPECT_TRUE(suggest);
    // The force serves one choice; the call that used it clears it.
    EXPECT_FALSE(car.m_ForceBoostSuggestion);
    MissionNode mission;
    mission.m_Modifiers = {7};
    // The climb is still there and the force is spent, so it is the mission that turns the hint to
    // a boost.
    t_CurrentMission = &mission;
    suggest = false;
    EXPECT_TRUE(car.ChooseBoostOrHyper(441000, suggest));
    EXPECT_TRUE(suggest);
    // The mission is a local, so the global pointer must be cleared before it goes out of scope.
    t_CurrentMission = nullptr;
    // Before the rig's own start: nothing.
    suggest = false;
    EXPECT_FALSE(car.ChooseBoostOrHyper(-735, suggest));
    EXPECT_FALSE(suggest);
}

// The gauge checks form a chain: a call starts from the value the last one stored, 0.3, 0.33,
// 0.35, 1.0 and then 0.98, so their order matters.
TEST_F(CarMoveTest, BoostGaugeAndSmallHelpers) {
    Car& car = Player();
    car.m_BoostGauge = 0.3f;
    car.m_Boosting = true;
    // A frame of zero or negative length must leave the gauge as it is.
    EXPECT_FLOAT_EQ(car.SmoothBoostGauge(0), 0.3f);
    EXPECT_FLOAT_EQ(car.SmoothBoostGauge(-735), 0.3f);
    car.m_BoostState = 2;
    EXPECT_NEAR(car.SmoothBoostGauge(735), 0.33f, 1e-6f);  // limited to 0.03 a frame
    car.m_BoostState = 1;
    EXPECT_NEAR(car.SmoothBoostGauge(735), 0.35f, 1e-6f);  // 0.02 while starting
    // Never past the target, however long the frame.
    EXPECT_FLOAT_EQ(car.SmoothBoostGauge(735 * 1000), 1.0f);
    car.m_Boosting = false;
    EXPECT_NEAR(car.SmoothBoostGauge(735), 0.98f, 1e-6f);

    EXPECT_FLOAT_EQ(SpeedFactor(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(SpeedFactor(100.0f), 0.5f);
    EXPECT_FLOAT_EQ(car.GetTopSpeed(), car.m_TopSpeed * 70.0f);
    EXPECT_FLOAT_EQ(car.SpeedCurvePlusOne(250.0f), car.SpeedCurve(250.0f) + 1.0f);
    car.m_BoostPower = 1.0f;
    // Spending 3 with 1 left must give 0 and not -2.
    car.SpendBoostPower(3.0f, true);
    EXPECT_FLOAT_EQ(car.m_BoostPower, 0.0f);
}

TEST_F(CarMoveTest, HyperFlamesTakeTheRigsColourOrTheParticlesOwn) {
    Car& car = Player();
    RigAppearance look;
    look.m_Color[0] = 255;
    look.m_Color[1] = 0;
    look.m_Color[2] = 51;
    // The casts give both elements one type; without them the list's type could not be deduced
    // from a pointer and nullptr.
    for (const RigAppearance* appearance : {static_cast<const RigAppearance*>(&look), static_cast<const RigAppearance*>(nullptr)}) {
        // Removes the first round's flames, or the second round could pick one up and read the
        // wrong colour.
        ClearParticles();
        car.m_RigAppearance = appearance;
        car.m_HyperDrift = true;
        car.m_HyperStart = 0;
        // At 100 the drain is 0.45 / 100 = 0.0045 a step, so the drift goes on through the step.
        car.m_HyperDuration = 100.0f;
        car.m_BoostPower = 20.0f;
        Step(car, 441000);
        const NewParticle* flame = nullptr;
        for (const NewParticle* p : m_Recorder->Particles())
            if (p->m_Kind == "FlameSpark") flame = p;
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->m_OverrideDefaultEmissiveColor, appearance != nullptr);
        if (appearance) {
            EXPECT_FLOAT_EQ(flame->m_DefaultEmissiveColor[0], 1.0f);
            EXPECT_FLOAT_EQ(flame->m_DefaultEmissiveColor[1], 0.0f);
            // Colour bytes become fractions of 255: 51 / 255 = 0.2.
            EXPECT_FLOAT_EQ(flame->m_DefaultEmissiveColor[2], 0.2f);
        }
    }
}

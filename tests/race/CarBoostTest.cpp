// Boost power, the boost button, hyper drift and the dedicated burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "campaign/MissionNode.h"
#include "contentgen/DemoSongs.h"
#include "core/Game.h"
#include "race/Car.h"
#include "render/NewParticle.h"
#include "song/Song.h"
#include "story/LoadoutItem.h"
#include "support/LogCapture.h"
#include "support/RaceHarness.h"
#include "support/RaceRecorder.h"
#include "support/TestSupport.h"
#include "ui/RecordingNarrator.h"

namespace {

// Gives each test a fresh game with a recorder attached. Sounds, announcements and particles are
// read back through the recorder, and the car under test is normally the game's first player rig,
// made ready by Player.
class CarBoostTest : public ::testing::Test {
protected:
    // The race step's thread: dialog events fire here, not queued.
    void SetUp() override {
        t_ThreadRole = 1;
        NewGame();
    }
    // The recorder was built on a reference to the game, so it goes first. The current song and
    // mission are bare pointers, often to locals of the test body that are gone by now, so they
    // are cleared before the game is destroyed.
    void TearDown() override {
        t_ThreadRole = 0;
        m_Recorder.reset();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }
    // Also called between the cases of a table, so that counters, sounds and once-per-race events
    // start afresh. The old recorder is dropped before the assignment below destroys the game it
    // refers to. A Car reference from an earlier Player call is dead after this.
    void NewGame() {
        m_Recorder.reset();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_SongEndSample = 150 * 44100;  // a race time factor of 1
        m_Recorder = std::make_unique<RaceRecorder>(*m_Game);
    }
    // A player rig ready to boost with power in the gauge (capacity 40).
    Car& Player(float power) {
        // This is the same rig on every call within one game. Only the fields set here and by
        // SetUpStats are renewed, so a test that calls Player in a loop must reset other state,
        // such as a running hyper drift, itself.
        Car& car = m_Game->m_PlayerRigs[0];
        car.SetUpStats();
        car.m_BoostAvailable = true;
        // Ten seconds before time 0, so the rule against a repeat within a second does not refuse
        // the first press.
        car.m_BoostStart = -441000;
        car.m_BoostPower = power;
        return car;
    }
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<RaceRecorder> m_Recorder;
};

// One step of a scripted sequence: a button at a stamp, or a question to
// CanPlayNotes at a time.
struct BoostStep {
    enum Kind { Press, Release, Hyper, Check } kind;
    int64_t t;
    // For a Hyper step it is the result of ActivateHyper; for a Release step it is not looked at.
    bool expected;  // the press's result, or CanPlayNotes(t, -1)
};

}  // namespace

// Plays short button scripts against a fresh car and compares the whole trace: results, sounds in
// order, announcements, the hyper count and the final boost state.
TEST_F(CarBoostTest, PressAndReleaseFollowTheStamps) {
    MissionNode noBoostMission, noSpeedBoost, backtrace;
    // noBoostMission keeps its defaults, which is what refuses the press in the case that uses it.
    // This mission has boost on but carries modifier 6, which turns a boost press into a hyper
    // request.
    noSpeedBoost.m_BoostEnabled = noSpeedBoost.m_HyperTutorial = true;
    noSpeedBoost.m_Modifiers = {6};
    backtrace.m_BoostEnabled = true;
    backtrace.m_BacktraceWeapon = true;
    // Base stamp in samples, 44100 to the second. A release 8379 later is 0.19 s and still a tap;
    // 8820 is exactly 0.2 s and already a hold. A second press 44100 after the first is refused
    // and one at 44101 is taken. After a plain boost the notes stay locked for 88200 samples from
    // the release and open at 88201.
    const int64_t p = 100000;
    struct Case {
        const char* name;
        // False runs the script on a computer's car. Its refused repeat is silent, while the
        // player's adds the "hyperend" sound.
        bool player;
        float power;
        // Runs after the new game exists and before the rig is prepared; null means the case
        // changes nothing.
        std::function<void(Game&)> setUp;
        std::vector<BoostStep> steps;
        std::vector<std::string> sounds;
        std::vector<std::string> announced;
        int hyperCount;
        int boostState;
    };
    // Without a current song a beat is a second: the tap's drift starting at
    // 108379 with 44100 of lock-out snaps to 176400, less one sample.
    const std::vector<Case> cases = {
        {"hold",
         true,
         10.0f,
         nullptr,
         {{BoostStep::Check, p - 1, true},
          {BoostStep::Press, p, true},
          {BoostStep::Check, p, false},
          {BoostStep::Release, p + 44100, false},
          {BoostStep::Check, p + 44100 + 88200, false},
          {BoostStep::Check, p + 44100 + 88201, true}},
         {"speed_boost_01"},
         {},
         0,
         1},
        {"tap into hyper drift",
         true,
         10.0f,
         nullptr,
         {{BoostStep::Press, p, true},
          {BoostStep::Release, p + 8379, false},
          {BoostStep::Check, 176398, false},
          {BoostStep::Check, 176399, true}},
         {"speed_boost_01", "hyperActivate", "steering_end"},
         {"HyperDriftBegin"},
         1,
         3},
        {"tap without the power for hyper",
         true,
         0.2f,
         nullptr,
         {{BoostStep::Press, p, true}, {BoostStep::Release, p + 8379, false}, {BoostStep::Check, p + 8379 + 88200, false},
          {BoostStep::Check, p + 8379 + 88201, true}},
         {"speed_boost_01", "hyperend", "steering_end"},
         {},
         0,
         1},
        {"a hold of 0.2 s is no tap",
         true,
         10.0f,
         nullptr,
         {{BoostStep::Press, p, true}, {BoostStep::Release, p + 8820, false}},
         {"speed_boost_01"},
         {},
         0,
         1},
        {"repeat within a second, player",
         true,
         10.0f,
         nullptr,
         {{BoostStep::Press, p, true}, {BoostStep::Release, p + 22050, false}, {BoostStep::Press, p + 44100, false},
          {BoostStep::Press, p + 44101, true}},
         {"speed_boost_01", "hyperend", "speed_boost_01"},
         {},
         0,
         1},
        {"repeat within a second, computer",
         false,
         10.0f,
         nullptr,
         {{BoostStep::Press, p, true}, {BoostStep::Release, p + 22050, false}, {BoostStep::Press, p + 44100, false}},
         {"speed_boost_01"},
         {},
         0,
         1},
        {"negative rig time", true, 10.0f, nullptr, {{BoostStep::Press, -1, false}}, {}, {}, 0, 0},
        {"past the song's end", true, 10.0f, nullptr, {{BoostStep::Press, 150 * 44100 + 1, false}}, {}, {}, 0, 0},
        {"empty gauge", true, 0.0f, nullptr, {{BoostStep::Press, p, false}}, {"hyperend"}, {}, 0, 0},
        {"No Speed Boost: the press is a hyper request",
         true,
         10.0f,
         [&](Game&) { t_CurrentMission = &noSpeedBoost; },
         {{BoostStep::Press, p, true}},
         {"hyperActivate", "steering_end"},
         {"HyperDriftBegin"},
         1,
         3},
        {"boost tutorial", true, 10.0f, [](Game& g) { g.m_BoostDisabledForTutorial = true; },
         {{BoostStep::Press, p, false}, {BoostStep::Hyper, p + 44100, false}}, {"hyperend", "hyperend"}, {}, 0, 0},
        {"mission without boost", true, 10.0f, [&](Game&) { t_CurrentMission = &noBoostMission; },
         {{BoostStep::Press, p, false}}, {"hyperend"}, {}, 0, 0},
        {"the hyper button during a boost", true, 10.0f, nullptr,
         {{BoostStep::Press, p, true}, {BoostStep::Hyper, p + 44100, true}, {BoostStep::Hyper, p + 88200, false}},
         {"speed_boost_01", "hyperActivate", "steering_end"}, {"HyperDriftBegin"}, 1, 3},
    };
    for (const Case& c : cases) {
        NewGame();
        if (c.setUp) c.setUp(*m_Game);
        std::unique_ptr<Car> rival;
        Car* car = &Player(c.power);
        // A computer's car is one outside the game's player rigs. It gets the same starting values
        // as Player gives, and its clock has to be synchronised by hand.
        if (!c.player) {
            rival = std::make_unique<Car>();
            rival->SetUpStats();
            rival->m_BoostAvailable = true;
            rival->m_BoostStart = -441000;
            rival->m_BoostPower = c.power;
            rival->SyncClock(0, 0, 44100);
            car = rival.get();
        }
        for (const BoostStep& s : c.steps) {
            switch (s.kind) {
                case BoostStep::Press: EXPECT_EQ(car->OnBoostButton(s.t), s.expected) << c.name << " press " << s.t; break;
                case BoostStep::Release: car->OnBoostRelease(s.t, false); break;
                case BoostStep::Hyper:
                    // The boost button is let go before hyper is asked for. In the case that
                    // boosts first, the release comes 44100 samples after the press, far too late
                    // for a tap, so the drift can only come from ActivateHyper.
                    car->OnBoostRelease(s.t, false);
                    EXPECT_EQ(car->ActivateHyper(s.t), s.expected) << c.name << " hyper " << s.t;
                    break;
                case BoostStep::Check:
                    EXPECT_EQ(car->CanPlayNotes(s.t, -1), s.expected) << c.name << " notes at " << s.t;
                    break;
            }
        }
        EXPECT_EQ(m_Recorder->TakePlayNames(), c.sounds) << c.name;
        EXPECT_EQ(m_Recorder->TakeAnnouncements(), c.announced) << c.name;
        EXPECT_EQ(car->m_HyperCount, c.hyperCount) << c.name;
        EXPECT_EQ(car->m_BoostState, c.boostState) << c.name;
        const std::vector<std::string> kinds = m_Recorder->ParticleKinds();
        const bool hyperParticle = std::find(kinds.begin(), kinds.end(), "HyperActivate") != kinds.end();
        // The particle must appear exactly in the cases that count a hyper drift, so a refused
        // request may not leave one behind.
        EXPECT_EQ(hyperParticle, c.hyperCount > 0) << c.name;
        t_CurrentMission = nullptr;
    }
}

// While the button is down the end of the boost is unknown, so it and the next line note of both
// entries are put 44100000 samples, or 1000 s, past the press. A note at 200000 is therefore still
// refused.
TEST_F(CarBoostTest, AStartedBoostPushesLineNotesOutOfReach) {
    Car& car = Player(10.0f);
    ASSERT_TRUE(car.OnBoostButton(100000));
    EXPECT_EQ(car.m_BoostEnd, 100000 + 44100000);
    EXPECT_EQ(car.m_NextLineNoteStart[0], 100000 + 44100000);
    EXPECT_EQ(car.m_NextLineNoteStart[1], 100000 + 44100000);
    EXPECT_EQ(car.m_LineNotesHeldFrom, 100000);
    EXPECT_EQ(car.m_FirstBoostOfChain, 100000);
    EXPECT_TRUE(car.m_BoostHeld && car.m_BoostDraining && car.GetBoostFlag());
    EXPECT_FALSE(car.CanPlayNotesAfterBoost(200000));
    EXPECT_EQ(car.m_BoostCount, 1);
}

TEST_F(CarBoostTest, ABacktraceMissionFiresTheWeaponInstead) {
    MissionNode mission;
    // Boost and hyper are both enabled, so the refusals below come from the weapon and not from
    // the mission's switches.
    mission.m_BoostEnabled = mission.m_HyperTutorial = true;
    mission.m_BacktraceWeapon = true;
    t_CurrentMission = &mission;
    Car& car = Player(10.0f);
    // Drops whatever was played so far, so that the next reading holds the two refusals only.
    m_Recorder->TakePlayNames();
    // A gauge short of full: the weapon refuses both, with its sound.
    EXPECT_FALSE(car.OnBoostButton(100000));
    EXPECT_FALSE(car.ActivateHyper(100000));
    EXPECT_EQ(m_Recorder->TakePlayNames(), (std::vector<std::string>{"hyperend", "hyperend"}));
    // A refused shot must leave no trace: nothing fired, no button held and no hyper counted.
    EXPECT_EQ(car.m_WeaponsFired, 0);
    EXPECT_FALSE(car.m_BoostHeld);
    EXPECT_EQ(car.m_HyperCount, 0);
}

// Starts a drift at several levels and stamps on a real song and checks, to the sample, where
// notes open again. The song matters because the end is rounded to its beats, not to whole seconds
// as without a song.
TEST_F(CarBoostTest, TheLockOutEndsBeforeTheBeatAfterItOnTheSongsTempoMap) {
    testsupport::TempDir dir;
    ASSERT_TRUE(contentgen::GenerateDemoContent(dir.Str()));
    m_Game->m_AssetFolder = dir.Str() + "/";
    m_Game->Initialize(m_Game->m_AssetFolder.c_str());
    RaceHarness harness(*m_Game);
    ASSERT_TRUE(harness.LoadSong("Velkaron"));
    Song& song = *harness.GetSong();
    // One sample before the first whole beat after e, from the song's own map.
    auto lockEnd = [&](int64_t e) {
        // Floor plus one moves on even when e lies exactly on a beat: position 7.3 gives beat 8,
        // and so does 7.0. The sample before that beat is the end.
        return song.PositionToSamples(std::floor(song.SamplesToPosition(e)) + 1.0) - 1;
    };
    struct Case {
        int32_t level;
        bool heldOnStart;
        int64_t start;
        int64_t lockout;
    };
    // The raw lock-out gets shorter with the level: 44100 samples at level 0 and 22050 at level 3
    // when held on start, 24960 at level 2 and 15434 at level 3 when not. The last row repeats the
    // first at a later stamp, to try another part of the tempo map.
    const Case cases[] = {
        {2, false, 100000, 24960}, {0, true, 100000, 44100}, {3, true, 100000, 22050},
        {3, false, 100000, 15434}, {2, false, 1500000, 24960},
    };
    for (const Case& c : cases) {
        Car& car = Player(10.0f);
        // The rig is shared by all rows, and the drift started by the row before would still be
        // running.
        car.m_HyperDrift = false;
        car.m_RigLevel = c.level;
        car.m_HeldOnBoostStart = c.heldOnStart;
        ASSERT_TRUE(car.ActivateHyper(c.start)) << c.level;
        const int64_t end = c.start + car.m_HyperLockout;
        // One sample of slack covers rounding in the conversion between samples and beats.
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(lockEnd(c.start + c.lockout)), 1.0) << c.level;
        EXPECT_GE(end, c.start + c.lockout - 1) << c.level;
        EXPECT_FALSE(car.CanPlayNotes(end - 1, -1)) << c.level;
        EXPECT_TRUE(car.CanPlayNotes(end, -1)) << c.level;
        // The two questions differ by one sample: notes may play at the end stamp itself, but the
        // lock-out counts as passed only after it.
        EXPECT_FALSE(car.HyperLockoutPassed(end));
        EXPECT_TRUE(car.HyperLockoutPassed(end + 1));
    }
}

// Fills, overfills, empties and refills one gauge, then counts the dialog events in the captured
// log. The steps share one car on purpose, since the once-only rule can only be seen within a
// single race.
TEST_F(CarBoostTest, PowerStaysInTheGaugeAndItsEventsComeOnce) {
    Car& car = Player(0.0f);
    testsupport::LogCapture log;
    // A loss from an empty gauge stops at 0 and does not go negative.
    car.AddBoostPower(-5.0f, false, false, false);
    EXPECT_EQ(car.m_BoostPower, 0.0f);
    car.AddBoostPower(23.0f, false, false, false);  // 0.575
    car.AddBoostPower(1.0f, false, false, false);   // 0.6
    car.AddBoostPower(8.0f, false, false, false);   // 0.8
    // 32 + 100 would be 132; the gauge stops at its capacity of 40, and the bar's target is then
    // 40 / 40 = 1.
    car.AddBoostPower(100.0f, true, false, false);
    EXPECT_EQ(car.m_BoostPower, 40.0f);
    EXPECT_EQ(car.m_PowerBar.m_Target, 1.0f);
    // Emptied directly, so the refill below crosses the same thresholds a second time.
    car.m_BoostPower = 0.0f;
    car.AddBoostPower(40.0f, false, false, false);  // the same race: nothing again
    // Offered to a full gauge: past 30 % of it the first hint, past 40 % the second.
    for (int i = 0; i < 10; ++i) car.AddBoostPower(5.0f, false, false, false);
    // The ten offers add up to 50, well past 12 and 16, which are 30 % and 40 % of the capacity of
    // 40.
    EXPECT_EQ(car.m_BoostHintStage, 2);
    const std::string text = log.Text();
    EXPECT_EQ(testsupport::CountOf(text, "dialog event boostChargedUp\n"), 1);
    EXPECT_EQ(testsupport::CountOf(text, "dialog event hyperChargedUp\n"), 1);
    // The line break in the pattern keeps PlayerIsntBoosting2 from being counted here as well.
    EXPECT_EQ(testsupport::CountOf(text, "dialog event PlayerIsntBoosting\n"), 1);
    EXPECT_EQ(testsupport::CountOf(text, "dialog event PlayerIsntBoosting2\n"), 1);
    EXPECT_LT(text.find("dialog event boostChargedUp"), text.find("dialog event hyperChargedUp"));
    EXPECT_LT(text.find("PlayerIsntBoosting\n"), text.find("PlayerIsntBoosting2"));
}

TEST_F(CarBoostTest, AScaledGainIsTheNotesShareOfTheRace) {
    struct Case {
        int64_t songEnd;
        int32_t notes;
        float x;
        float expected;
    };
    // The factor is the song's length over 150 s. The third row gives 1 x 50 / 350 x 1 x 7 = 1;
    // the last has no notes to divide by and must give 0.
    const Case cases[] = {
        {150 * 44100, 100, 2.0f, 7.0f},   // factor 1: 1 x 50 / 100 x 2 x 7
        {300 * 44100, 100, 2.0f, 14.0f},  // factor 2
        {150 * 44100, 350, 1.0f, 1.0f},
        {150 * 44100, 0, 2.0f, 0.0f},  // no notes: no gain, not a full gauge
    };
    for (const Case& c : cases) {
        NewGame();
        m_Game->m_SongEndSample = c.songEnd;
        Car& car = Player(0.0f);
        car.m_Judgements.m_Notes = c.notes;
        // The last argument asks for the scaled gain. The gauge starts at 0, so the power
        // afterwards is the gain itself.
        car.AddBoostPower(c.x, false, false, true);
        EXPECT_FLOAT_EQ(car.m_BoostPower, c.expected) << c.notes << " notes";
    }
    // Nothing at all in a score race or without boost.
    NewGame();
    m_Game->m_RaceMode = 1;
    Car& car = Player(0.0f);
    car.AddBoostPower(5.0f, false, false, false);
    EXPECT_EQ(car.m_BoostPower, 0.0f);
}

TEST_F(CarBoostTest, PowerMaxIsNarratedOncePolitely) {
    // It is not handed to anything: constructing it is enough for it to receive the requests
    // counted below.
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    Car& car = Player(39.0f);
    // 39 + 2 passes the capacity of 40 and is announced. The gauge is then set back to 30 and
    // filled again with 20, which must add no second request.
    car.AddBoostPower(2.0f, false, true, false);
    car.m_BoostPower = 30.0f;
    car.AddBoostPower(20.0f, false, true, false);
    ASSERT_EQ(narrator.requests.size(), 1u);
    EXPECT_EQ(narrator.requests[0].text, "power max");
    EXPECT_TRUE(narrator.requests[0].polite);
    EXPECT_TRUE(car.m_PowerMaxAnnounced);
}

TEST_F(CarBoostTest, TheDedicatedBurstNeedsASuperBoostItemAndPower) {
    LoadoutItem superBoost, empty, other;
    // Both entries, 3 and 25, stand in the first level here. The other item has 25 in its second
    // level only, and the empty one has no level at all, so both must be refused without a fault
    // in the lookup.
    superBoost.m_Levels = {{{3, 1.0f}, {25, 1.0f}}};
    other.m_Levels = {{{3, 1.0f}}, {{25, 1.0f}}};  // only in its second level
    struct Case {
        const char* name;
        LoadoutItem* item;
        float power;
        bool expected;
    };
    const Case cases[] = {
        {"SuperBoost", &superBoost, 20.0f, true}, {"no power", &superBoost, 0.01f, false},
        {"no item", nullptr, 20.0f, false},       {"item without levels", &empty, 20.0f, false},
        {"not in the first level", &other, 20.0f, false},
    };
    for (const Case& c : cases) {
        NewGame();
        Car& car = Player(c.power);
        car.m_RigLevel = 1;
        car.m_EquippedItems[1] = c.item;
        // Counted beforehand because the check is for one added effect, whatever the rig already
        // carries.
        const size_t effects = car.m_SpeedEffects.size();
        EXPECT_EQ(car.TriggerDedicatedHyper(200000), c.expected) << c.name;
        const std::vector<std::string> sounds = m_Recorder->TakePlayNames();
        if (!c.expected) {
            // A refusal plays its sound, counts nothing and leaves the notes open; the checks
            // after the continue hold for a started burst only.
            EXPECT_EQ(sounds, std::vector<std::string>{"hyperend"}) << c.name;
            EXPECT_EQ(car.m_DedicatedHypers, 0) << c.name;
            EXPECT_TRUE(car.CanPlayNotes(200000, -1)) << c.name;
            continue;
        }
        EXPECT_EQ(sounds, std::vector<std::string>{"speed_boost_01"});
        ASSERT_EQ(car.m_SpeedEffects.size(), effects + 1);
        const SpeedEffect& burst = car.m_SpeedEffects.back();
        EXPECT_EQ(burst.start, 200000);
        EXPECT_FLOAT_EQ(burst.targetSpeed, car.m_TopSpeed * 70.0f);
        EXPECT_FLOAT_EQ(burst.amount, 6.5f);
        EXPECT_FLOAT_EQ(burst.accelerationWeight, 20.0f / 3.0f * car.m_Acceleration);
        EXPECT_FLOAT_EQ(burst.duration, 1.0f);
        EXPECT_EQ(car.m_BoostPower, 0.0f);
        // The burst empties the gauge and keeps its former share: 20 of 40 is 0.5.
        EXPECT_FLOAT_EQ(car.m_SuperBoostPower, 0.5f);
        EXPECT_EQ(car.m_DedicatedHypers, 1);
        // The burst locks notes for 34530 samples, about 0.78 s: the last locked stamp is 34529
        // after the start, and the next one is open.
        EXPECT_FALSE(car.CanPlayNotes(200000 + 34529, -1));
        EXPECT_TRUE(car.CanPlayNotes(200000 + 34530, -1));
        EXPECT_EQ(m_Recorder->ParticleKinds(), (std::vector<std::string>{"BarrierImpact", "HyperBegin"}));
    }
}

TEST_F(CarBoostTest, ApproachSpeedRisesTowardTheTarget) {
    Car& car = Player(0.0f);
    car.m_SpeedFactor = 1.0f;
    // Pairs of present speed and result for a target of 100. The step shrinks near the target, 2
    // from rest but about 1.07 from 50. A speed of 120 is not pulled down, and -10 gives the same
    // as 0.
    const float cases[][2] = {{0.0f, 2.0f}, {50.0f, 51.0735f}, {120.0f, 120.0f}, {-10.0f, 2.0f}};
    for (const auto& c : cases) {
        car.m_Speed = c[0];
        EXPECT_NEAR(car.ApproachSpeed(100.0f, 1.0f, 1.0f), c[1], 0.001f) << c[0];
        // With 0 as the second argument the speed comes back unchanged, also above the target and
        // below zero.
        EXPECT_EQ(car.m_Speed, car.ApproachSpeed(100.0f, 0.0f, 1.0f));
    }
}

TEST_F(CarBoostTest, ButtonsAndHoldGlowsOutsideTheColumnsAreIgnored) {
    Car& car = Player(0.0f);
    // AddParticle takes the particle and this test does not delete it. The raw pointer is kept to
    // read m_Done later, so the particle has to stay alive until the end of the test.
    auto* glow = new NewParticle("HoldGlow", true, car.m_Transform, Transform{}, Transform{});
    car.m_LaneSlots[2].effectHandle = AddParticle(glow)->m_Id;
    auto* press = new NewParticle("ButtonFlash", false, car.m_Transform, Transform{}, Transform{});
    car.m_PressGlow[1] = AddParticle(press)->m_Id;
    // -1 and 10 lie just outside the columns on either side. The later checks on both particles
    // show that these calls ended neither.
    car.SetButtonHeld(-1, true);
    car.SetButtonHeld(10, true);
    car.EndHoldEffect(-1);
    car.EndHoldEffect(10);
    car.SetButtonHeld(1, true);
    EXPECT_TRUE(car.m_ButtonHeld[1]);
    EXPECT_FALSE(press->m_Done.load());
    car.SetButtonHeld(1, false);
    // Letting go of the button ends its own glow only; the hold glow in slot 2 runs on until
    // EndHoldEffects.
    EXPECT_TRUE(press->m_Done.load());
    EXPECT_FALSE(glow->m_Done.load());
    car.EndHoldEffects();
    EXPECT_TRUE(glow->m_Done.load());
}

TEST_F(CarBoostTest, TheRenderThreadAsksAboutHyperAndLineNotesWhileBoostsComeIn) {
    // Every frame on the render thread the boost bar asks whether the hyper
    // lock-out has passed and the note passes whether a line note may play after
    // the boost, while boost presses (which end a hyper drift and hold line notes
    // from their stamp) and taps (which start a drift and let them go) come in on
    // the main thread.
    Car& car = Player(10.0f);
    constexpr int kRounds = 40;
    constexpr int64_t kStart = 100000;
    // Two seconds a round, so a press is never refused as a repeat within a second of the last
    // one.
    constexpr int64_t kRound = 2 * 44100;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        // Goes on to at least 20 frames even if the main thread finishes first. The answers are
        // dropped, because the test is about asking while the other thread writes.
        for (int i = 0; !stop.load() || frames.load() < 20; ++i) {
            // The last sample of a round, with the rounds repeating after 40.
            const int64_t t = kStart + kRound * (i % kRounds) + kRound - 1;
            car.HyperLockoutPassed(t);
            car.CanPlayNotesAfterBoost(t);
            frames.fetch_add(1);
        }
    });
    int hyperRounds = 0;
    int heldRounds = 0;
    for (int i = 0; i < kRounds; ++i) {
        const int64_t t = kStart + kRound * i;
        // Made available and refilled each round, so that no press fails for want of power and the
        // counts depend on the drift alone.
        car.m_BoostAvailable = true;
        car.m_BoostPower = 10.0f;
        car.OnBoostButton(t);
        heldRounds += car.m_LineNotesHeldFrom == t ? 1 : 0;
        // 8379 samples are 0.19 s, short enough for a tap.
        car.OnBoostRelease(t + 8379, false);
        hyperRounds += car.m_HyperDrift ? 1 : 0;
    }
    stop = true;
    // The render thread uses locals of this function by reference, so it must have ended before
    // they go.
    render.join();
    EXPECT_GE(frames.load(), 20);
    // A press during a hyper drift ends it and its tap starts none: every other
    // round. A press from rest (the first, and each that ends a drift) holds line
    // notes from its stamp; one while that boost still drains keeps the hold.
    EXPECT_EQ(hyperRounds, kRounds / 2);
    EXPECT_EQ(car.m_HyperCount, kRounds / 2);
    // Round 0 presses from rest, holds and starts a drift. Round 1 ends that drift, holds again
    // and starts none. Round 2 finds the boost still draining, keeps the old hold and drifts. So
    // rounds 0, 1, 3, 5 and on to 39 hold, 21 in all, and the 20 even rounds drift.
    EXPECT_EQ(heldRounds, kRounds / 2 + 1);
}

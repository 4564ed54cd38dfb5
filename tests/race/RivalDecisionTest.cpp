// The rivals' shared decision step (rubber band, skill, note judging), their
// racing line and boosts, stealth, free steering and RandomRange.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/rivals/AIBehavior.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"
#include "MoveTestSupport.h"

namespace {

// Drives a computer rig tick by tick through Car::DecideRace or, by way of Race, through its
// behaviour's Update, after writing the fields that matter straight into the rig. Times are in
// samples at 44100 a second, and one tick is 735 samples.
class RivalDecisionTest : public MoveFixture {
protected:
    // One rival `offset` samples ahead of song time, at skill 0.5.
    Car& Rival(int64_t offset) {
        m_Harness->SetUpRigs(1, {offset});
        Car& rival = *m_Harness->Rivals()[0];
        // Skill and the error around it. With 0.5 and 0.2 a level rival ends at an accuracy of
        // 0.525, while an error of 0 leaves a skill of 1.0 where it is, as the pace car below
        // shows.
        rival.m_AIDifficulty = 0.5f;
        rival.m_AIError = 0.2f;
        return rival;
    }
    // Replaces the first player's list with one command per entry {time, columns, hold}.
    struct NoteSpec {
        int64_t time;
        std::vector<int> columns;
        int64_t hold = 0;
    };
    void FirstPlayerNotes(const std::vector<NoteSpec>& specs) {
        auto& list = CurrentSong().m_PlayerCommands[0];
        list.clear();
        for (const NoteSpec& spec : specs) {
            // The position is the time in seconds, so a note at 22050 samples stands at 0.5.
            auto command = std::make_unique<SongCommand>(spec.time, Position(static_cast<float>(spec.time) / 44100.0f));
            for (int column : spec.columns) {
                SongNote note;
                note.m_ButtonType = column;
                note.m_NoteTime = spec.time;
                note.m_HoldLength = spec.hold;
                // The back pointer stays good when the unique_ptr moves into the list below,
                // because the command itself keeps its address.
                note.m_Command = command.get();
                command->m_Notes.push_back(note);
                // Column -1 still gets a note but is left out of the count, so columns {-1, 9}
                // give two notes and a count of 1.
                if (column != -1) ++command->m_NoteCount;
            }
            list.push_back(std::move(command));
        }
    }
    // m_Bad is left out because a miss raises both m_Bad and m_Miss, and adding the two would
    // count that note twice.
    static int Judged(const Car& car) {
        const JudgementCounts& c = car.m_Judgements;
        return c.m_Sync + c.m_Great + c.m_Good + c.m_Miss;
    }
    // The racing behaviour of `car` at t, after the tick's active-list rebuild.
    void Race(Car& car, int64_t t) {
        m_Game->m_TickSample = t;
        // A test may have switched a rig's m_Active since the last tick, and the rebuild lets the
        // behaviour see it.
        Car::RebuildActiveList();
        car.m_Behavior->Update(t, t);
    }
    static void PlaceAt(Car& car, float x) { car.m_Lateral = {0, 0.0f, x}; }
};

}  // namespace

// The expected values change in a straight line with the gap up to a cap. At 25 s ahead the top
// speed loses 0.2, the acceleration loses 0.6 and the turn value gains 0.0125; at 15 s behind they
// change by +0.6, +1.8 and -0.0375. The mission's amount scales these three but not the accuracy,
// so half of it at 15 s behind gives the same row as 7.5 s behind.
TEST_F(RivalDecisionTest, RubberBandAndSkillFollowTheGapToThePlayers) {
    MissionNode half, broken;
    half.m_RubberBandingAmount = 0.5f;
    broken.m_RubberBandingAmount = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int64_t diff;  // rival's time minus the players'
        float baseTop, baseAccel, baseTurn;
        float top, accel, turn, accuracy;
        MissionNode* mission = nullptr;
        // The player's ten judged notes: this share SYNCHRONIZED, the rest GOOD.
        float playerAccuracy = 0.0f;
    };
    // The share of the 25 s cap (1102500 samples) that one sample under 5 s makes up, just below
    // 0.2. Speeds barely differ from the 5 s row, but the accuracy steps from 0.495 to 0.4975 at
    // 220500, so the two rows pin that border.
    const float k = 220499.0f / 1102500.0f;
    const Case cases[] = {
        {"level", 0, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.525f},
        {"just under 5 s ahead", 220499, 1.0f, 1.0f, 0.5f, 1.0f - 0.2f * k, 1.0f - 0.6f * k, 0.5f + 0.0125f * k, 0.495f},
        {"5 s ahead", 220500, 1.0f, 1.0f, 0.5f, 0.96f, 0.88f, 0.5025f, 0.4975f},
        {"25 s ahead", 1102500, 1.0f, 1.0f, 0.5f, 0.8f, 0.4f, 0.5125f, 0.4975f},
        {"50 s ahead", 2205000, 1.0f, 1.0f, 0.5f, 0.8f, 0.4f, 0.5125f, 0.4975f},
        {"7.5 s behind", -330750, 1.0f, 1.0f, 0.5f, 1.3f, 1.9f, 0.48125f, 0.525f},
        {"15 s behind", -661500, 1.0f, 1.0f, 0.5f, 1.6f, 2.8f, 0.4625f, 0.525f},
        {"30 s behind", -1323000, 1.0f, 1.0f, 0.5f, 1.6f, 2.8f, 0.4625f, 0.525f},
        {"clamped high", -661500, 2.7f, 3.0f, 0.01f, 2.76f, 3.94998f, 0.0f, 0.525f},
        {"clamped low", 1102500, 0.1f, 0.5f, 0.01f, 0.001f, 0.001f, 0.0225f, 0.4975f},
        {"banding halved", -661500, 1.0f, 1.0f, 0.5f, 1.3f, 1.9f, 0.48125f, 0.525f, &half},
        {"banding not finite", -661500, 1.0f, 1.0f, 0.5f, 1.6f, 2.8f, 0.4625f, 0.525f, &broken},
        {"players at 100 %", 0, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.535f, nullptr, 1.0f},
        {"players at 75 %", 0, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.5f + 0.1f * (0.25f + 0.1f / 6.0f), nullptr, 0.5f},
    };
    // Capturing starts before the first case, since the count after the loop covers the whole
    // table.
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Car& rival = Rival(0);
        // Set only after the rigs are up, and cleared at the end of each round because the nodes
        // are locals of this test and the pointer would outlive them.
        t_CurrentMission = c.mission;
        rival.m_BaseTopSpeed = c.baseTop;
        rival.m_BaseAcceleration = c.baseAccel;
        rival.m_BaseTurnSlow = c.baseTurn;
        Car& player = Player();
        // A share of 0.5 gives 5 SYNCHRONIZED and 5 GOOD, the row called 75 %. A share of 0 leaves
        // both counts at 0, so in those rows the player has no judged notes at all.
        player.m_Judgements.m_Sync = static_cast<int32_t>(c.playerAccuracy * 10.0f);
        player.m_Judgements.m_Good = c.playerAccuracy > 0.0f ? 10 - player.m_Judgements.m_Sync : 0;
        const int64_t t = 441000;
        // The rival has offset 0 and so stands at t itself; taking diff off the players' time puts
        // it diff samples ahead of them.
        rival.DecideRace(t, t - c.diff);
        EXPECT_NEAR(rival.m_TopSpeed, c.top, 1e-5f);
        EXPECT_NEAR(rival.m_Acceleration, c.accel, 1e-5f);
        EXPECT_NEAR(rival.m_TurnSlow, c.turn, 1e-6f);
        EXPECT_NEAR(rival.m_AIAccuracy, c.accuracy, 1e-6f);
        // The next tick reads the mission's amount again, which is what lets the log count below
        // tell one message from one per read.
        rival.DecideRace(t + 735, t + 735 - c.diff);
        t_CurrentMission = nullptr;
    }
    // The non-finite amount was logged once, however often it was read.
    EXPECT_EQ(testsupport::CountOf(log.Text(), "StatsBasedRubberBandingAmount is not a finite number"), 1);

    // The pace car's skill 1.0 without error stays 1.0 however far it is.
    Car& pace = Rival(0);
    pace.m_AIDifficulty = 1.0f;
    pace.m_AIError = 0.0f;
    for (int64_t diff : {-661500, 0, 220500}) {
        pace.DecideRace(441000, 441000 - diff);
        // Compared exactly, since the hold test further down works with a skill of exactly 1.0f.
        EXPECT_EQ(pace.m_AIAccuracy, 1.0f);
    }
}

TEST_F(RivalDecisionTest, TheClockRunsAtTheSpeedFactorsRate) {
    Car& rival = Rival(4410);
    rival.m_SpeedFactor = 1.5f;
    rival.DecideRace(44100, 44100);
    const ClockRecord r = rival.CurrentClockRecord();
    // The step per tick is cut to whole samples before it is multiplied by 60: 1.5 x 735 = 1102.5
    // becomes 1102, and the rate 66120 rather than 66150.
    EXPECT_EQ(r.rate, static_cast<int64_t>(1.5f * 735.0f) * 60);
    // Base and start form a pair: at song time 44100 the rival's own clock reads 48510, which
    // keeps its lead of 4410.
    EXPECT_EQ(r.base, 44100 + 4410);
    EXPECT_EQ(r.start, 44100);
    // Unchanged, nothing is published.
    const int32_t index = rival.m_ClockRingIndex.load();
    rival.DecideRace(44835, 44835);
    EXPECT_EQ(rival.m_ClockRingIndex.load(), index);
    // A negative factor gives rate 0, so the rival's clock stands still and does not run
    // backwards.
    rival.m_SpeedFactor = -1.0f;
    rival.DecideRace(45570, 45570);
    EXPECT_EQ(rival.CurrentClockRecord().rate, 0);
}

TEST_F(RivalDecisionTest, ASkillOneRivalNeverMissesNorDropsAHold) {
    // At skill 1.0 the hold's threshold is exactly 1.0f, so a draw of 32767 keeps it.
    EXPECT_EQ(0.999f + 0.000999987f * 1.0f, 1.0f);
    constexpr int kTicks = 100000;
    const int64_t end = int64_t{kTicks} * 735;
    // Two holds over the whole run, and a short one every second in the other columns.
    std::vector<NoteSpec> notes = {{735, {0}, end}, {1470, {4}, end}};
    static constexpr int kOthers[7] = {1, 2, 3, 5, 6, 7, 8};
    // Columns 0 and 4 are taken by the long holds, so the short ones go round the other seven:
    // second 1 uses column 2, second 7 column 1. Each lasts half a second and is over before the
    // next begins.
    for (int64_t t = 44100; t < end; t += 44100) notes.push_back({t, {kOthers[(t / 44100) % 7]}, 22050});
    FirstPlayerNotes(notes);
    Car& rival = Rival(0);
    rival.m_AIDifficulty = 1.0f;
    rival.m_Health = 1000.0f;
    const uint32_t seed = 20261213;
    // The seed's stream holds draws of 32767 within the draws the run takes
    // (at least one a tick for each of the two long holds).
    platform::Srand(seed);
    int tops = 0;
    // A trial pass over the stream. With 32768 possible values, 100000 draws should meet 32767
    // about three times; without one the run would never test the threshold, hence the assertion.
    for (int i = 0; i < kTicks; ++i) tops += platform::Rand() == 32767 ? 1 : 0;
    ASSERT_GT(tops, 0);
    // Seeded again so that the run starts from the same first draw as the trial pass.
    platform::Srand(seed);
    for (int k = 1; k <= kTicks; ++k) rival.DecideRace(k * 735, k * 735);
    const JudgementCounts& c = rival.m_Judgements;
    EXPECT_EQ(c.m_Miss, 0);
    EXPECT_EQ(c.m_Bad, 0);
    EXPECT_EQ(rival.m_MissCount, 0);  // no hold dropped either
    // The two long holds and one note for each of the 1666 full seconds make 1668, each judged
    // exactly once.
    EXPECT_EQ(Judged(rival), static_cast<int>(notes.size()));
}

// Each case lets the notes pass in one tick, from the start to 44100, and then runs a second tick
// to show that nothing is judged late or twice.
TEST_F(RivalDecisionTest, WhatARivalJudges) {
    MissionNode sanity;
    sanity.m_SanityMeter = true;
    struct Case {
        const char* name;
        std::vector<NoteSpec> notes;
        float health;
        bool missDue;  // the miss cadence has come round
        bool boosting;
        int sync, good, bad, miss, judged;
    };
    // Level 2: a miss costs 4.4.
    const std::vector<Case> cases = {
        {"a due miss at the miss damage is GOOD", {{22050, {0}}}, 4.4f, true, false, 0, 1, 0, 0, 1},
        {"a due miss below it is GOOD", {{22050, {0}}}, 1.0f, true, false, 0, 1, 0, 0, 1},
        {"a due miss above it is a miss", {{22050, {0}}}, 4.5f, true, false, 0, 0, 1, 1, 1},
        {"columns -1 and 9 are never judged", {{22050, {-1, 9}}, {33075, {9}}}, 20.0f, false, false, 0, 0, 0, 0, 0},
        {"nothing while boosting", {{22050, {0, 1}}}, 20.0f, false, true, 0, 0, 0, 0, 0},
        {"an empty list", {}, 20.0f, false, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstPlayerNotes(c.notes);
        Car& rival = Rival(0);
        rival.m_RigLevel = 2;
        rival.m_AIDifficulty = 1.0f;
        rival.m_Health = c.health;
        // Skill 1.0 would not miss, so these cases drop to 0.5 and push the countdown far up to
        // bring the miss round on the first note.
        if (c.missDue) {
            rival.m_AIDifficulty = 0.5f;
            rival.m_RivalMissCountdown = 1000000;
        }
        rival.m_Boosting = c.boosting;
        rival.DecideRace(44100, 44100);
        const JudgementCounts& j = rival.m_Judgements;
        if (c.missDue) EXPECT_EQ(j.m_Good, c.good);
        EXPECT_EQ(j.m_Bad, c.bad);
        EXPECT_EQ(j.m_Miss, c.miss);
        EXPECT_EQ(Judged(rival), c.judged);
        // Passed notes are passed, boosting or not.
        EXPECT_EQ(rival.m_LastJudgedSample, 44100);
        // With the boost over, the notes that went by during it must stay unjudged.
        rival.m_Boosting = false;
        rival.DecideRace(44835, 44835);
        EXPECT_EQ(Judged(rival), c.judged);
    }

    // "sanityMeter": the skill is scaled by meter / max x 0.25 + 0.75 before the roll.
    FirstPlayerNotes({{22050, {0}}});
    // The factor runs from 0.75 on an empty meter through 0.875 at 50 to 1.0 at 100.
    for (float meter : {0.0f, 50.0f, 100.0f}) {
        SCOPED_TRACE(meter);
        Car& rival = Rival(0);
        rival.m_AIDifficulty = 0.3f;
        rival.m_Health = 100.0f;
        rival.m_PickupMeter = meter;
        t_CurrentMission = &sanity;
        // A second rig makes the same roll on its own, so the test needs no fixed result for the
        // seed. Both rolls start from seed 99, which rests on DecideRace taking no other draw
        // before its roll.
        Car& twin = m_Game->m_PlayerRigs[1];
        twin.ResetJudgement();
        platform::Srand(99);
        rival.DecideRace(44100, 44100);
        const float skill = rival.m_AIAccuracy * (meter / 100.0f * 0.25f + 0.75f);
        platform::Srand(99);
        const int expected = twin.RollRivalJudgement(skill);
        const JudgementCounts& j = rival.m_Judgements;
        const int got = j.m_Sync ? 1 : j.m_Great ? 2 : j.m_Good ? 3 : 5;
        // A roll of 4 is booked as GOOD, so it is compared as 3.
        EXPECT_EQ(got, expected == 4 ? 3 : expected);
        t_CurrentMission = nullptr;
    }
}

// The rival sits at 1 and the other rig at 0, so the nearest wide gap is on the right. The target
// 4.4 is halfway between 0.8 and the wall at 8, and 4.5 halfway between 1.0 and 8: a player gets a
// little more room unless boosting. Behind the rival only a player still counts.
TEST_F(RivalDecisionTest, TheRacingLineFindsTheNearestWideGap) {
    // The fixture track's walls stand at -8 and +8.
    struct Case {
        const char* name;
        int64_t otherOffset;  // samples ahead of the rival
        bool otherIsPlayer;
        bool otherBoosts;
        bool useOverride;
        float target;
    };
    const Case cases[] = {
        {"no rig near", 44100, false, false, false, 0.0f},
        {"a computer rig 0.1 s ahead", 4410, false, false, true, 4.4f},
        {"a player 0.1 s ahead", 4410, true, false, true, 4.5f},
        {"a boosting player 0.1 s ahead", 4410, true, true, true, 4.4f},
        {"a player 0.1 s behind", -4410, true, false, true, 4.5f},
        {"a computer rig 0.1 s behind", -4410, false, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player stands at song time, so to have it 4410 ahead the rival is placed at -4410. A
        // computer rig takes the offset itself, beside a rival at 0.
        m_Harness->SetUpRigs(1, c.otherIsPlayer ? std::vector<int64_t>{-c.otherOffset} : std::vector<int64_t>{0, c.otherOffset});
        Car& rival = *m_Harness->Rivals()[0];
        Car& other = c.otherIsPlayer ? Player() : *m_Harness->Rivals()[1];
        Car& player = Player();
        // A computer rig's case leaves the player out of the race.
        player.m_Active = c.otherIsPlayer;
        PlaceAt(rival, 1.0f);
        PlaceAt(other, 0.0f);
        other.m_Boosting = c.otherBoosts;
        const int64_t t = 441000;
        Race(rival, t);
        EXPECT_EQ(rival.m_UseTargetOverride, c.useOverride);
        if (c.useOverride) EXPECT_NEAR(rival.m_TargetOverride, c.target, 1e-5f);
        player.m_Active = true;
        other.m_Boosting = false;
    }
}

TEST_F(RivalDecisionTest, CoinsAndPickupsNearTheRivalDrawIt) {
    MissionNode pickups;
    pickups.m_MissionPickupsEnabled = true;
    // Two seconds ahead of the player: no rig near.
    Car& rival = Rival(88200);
    PlaceAt(rival, 0.0f);
    const int64_t t = 441000;
    // The rival's own place in beats, two seconds past t, so the distances below are measured from
    // the rival and not from the player.
    const float beat = static_cast<float>(CurrentSong().SamplesToPosition(t + 88200));
    AddLaneObject(beat + 0.4f, 6, -3.0f);
    Race(rival, t);
    EXPECT_FALSE(rival.m_UseTargetOverride);  // a mission pickup only in a pickup mission
    t_CurrentMission = &pickups;
    Race(rival, t);
    EXPECT_TRUE(rival.m_UseTargetOverride);
    EXPECT_FLOAT_EQ(rival.m_TargetOverride, -3.0f);
    t_CurrentMission = nullptr;
    // Without the mission the type 6 object at 0.4 beats is ignored again, so the type 7 object
    // sets the line although it is farther off.
    AddLaneObject(beat + 0.45f, 7, 5.0f);
    Race(rival, t);
    EXPECT_FLOAT_EQ(rival.m_TargetOverride, 5.0f);
    // Beyond half a beat it is not seen.
    FixtureTrack(0.0f);
    AddLaneObject(beat + 0.6f, 7, 5.0f);
    Race(rival, t);
    EXPECT_FALSE(rival.m_UseTargetOverride);
}

// Starting needs a share above the threshold and a heat strictly under 15. A running boost is kept
// much longer, still held at 50.0 and let go at 50.5.
TEST_F(RivalDecisionTest, RivalsBoostAboveTheirSkillsShareAndReleaseWhenHot) {
    struct Case {
        const char* name;
        float share;  // of the gauge
        float heat;
        bool starts;
    };
    // Skill 0.5: the threshold is 0.2 + 0.6 x 0.5 = 0.5.
    const Case cases[] = {{"below", 0.49f, 0.0f, false},
                          {"above", 0.51f, 0.0f, true},
                          {"above but warm", 0.51f, 15.0f, false},
                          {"above and cool enough", 0.51f, 14.9f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Car& rival = Rival(0);
        rival.m_AIAccuracy = 0.5f;
        rival.m_BoostPower = c.share * rival.GetBoostCapacity();
        rival.m_Heat = c.heat;
        Race(rival, 441000);
        // Either flag counts as a start.
        EXPECT_EQ(rival.m_BoostHeld || rival.m_HyperDrift, c.starts);
    }
    Car& rival = Rival(0);
    rival.m_BoostHeld = true;
    rival.m_Heat = 50.0f;
    Race(rival, 441000);
    EXPECT_TRUE(rival.m_BoostHeld);
    rival.m_Heat = 50.5f;
    Race(rival, 441735);
    EXPECT_FALSE(rival.m_BoostHeld);
}

TEST_F(RivalDecisionTest, StealthSteeringAndRandomRange) {
    MissionNode stealth;
    stealth.m_StealthMission = true;
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    Car& player = Player();
    player.m_Stealth = 3.0f;
    player.LoseStealth(1.0f);  // no mission: nothing
    EXPECT_EQ(player.m_Stealth, 3.0f);
    t_CurrentMission = &stealth;
    // Stealth falls from 3 to 2, 1 and 0. The spoken share is (stealth + 1) / 4, hence 75 % at 2
    // and 50 % at 1, and the drop to 0 is not spoken.
    for (const char* expected : {"75% stealth", "50% stealth", ""}) {
        narrator.requests.clear();
        player.LoseStealth(1.0f);
        EXPECT_EQ(player.m_StealthShown, player.m_Stealth);
        if (*expected) {
            ASSERT_EQ(narrator.requests.size(), 1u) << expected;
            EXPECT_EQ(narrator.requests[0].text, expected);
        } else {
            EXPECT_TRUE(narrator.requests.empty()) << player.m_Stealth;
        }
    }
    EXPECT_EQ(player.m_Stealth, 0.0f);
    t_CurrentMission = nullptr;

    // Free steering: while boosting; not before the first steering node, nor
    // in the section already completed.
    SteeringSection(0, 8.0f, 16.0f);
    const int64_t before = CurrentSong().PositionToSamples(-1.0);
    const int64_t inside = CurrentSong().PositionToSamples(10.0);
    auto& lanes = CurrentSong().m_SteeringLanes[0];
    // Without this the lane would begin with another node, and beat 4 would not lie before the
    // first one.
    lanes.m_Nodes.erase(lanes.m_Nodes.begin());  // the section is the first node
    EXPECT_FALSE(player.CanSteer(before));
    EXPECT_FALSE(player.CanSteer(CurrentSong().PositionToSamples(4.0)));
    EXPECT_TRUE(player.CanSteer(inside));
    // A completed section is known by its start, beat 8, so beat 10 inside it no longer steers.
    player.m_CompletedSteeringSection = Position(8.0f);
    EXPECT_FALSE(player.CanSteer(inside));
    player.m_Boosting = true;
    EXPECT_TRUE(player.CanSteer(before));
    player.m_Boosting = false;

    // RandomRange(3, 5.5) over a seeded stream that holds both extreme draws.
    platform::Srand(4);
    // The first pass only proves that the stream contains 0 and 32767, the draws that reach the
    // ends of the range. The second pass replays it through RandomRange, where both bounds are
    // allowed.
    bool low = false, high = false;
    for (int i = 0; i < 1000000; ++i) {
        const int r = platform::Rand();
        low = low || r == 0;
        high = high || r == 32767;
    }
    ASSERT_TRUE(low && high);
    platform::Srand(4);
    for (int i = 0; i < 1000000; ++i) {
        const float v = RandomRange(3.0f, 5.5f);
        ASSERT_GE(v, 3.0f);
        ASSERT_LE(v, 5.5f);
    }
}

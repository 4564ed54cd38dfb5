// The per-frame update of player and computer rigs, and the 60 Hz tick that
// drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "library/Course.h"
#include "platform/MathKit.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "ui/RecordingNarrator.h"
#include "MoveTestSupport.h"

namespace {

// Counts the ticks by the entity pass each tick runs once.
class TickCounter : public Entity {
public:
    // Records the sample the game holds during this pass, so the list shows both how many ticks
    // ran and at which times. The list grows until a test clears it.
    void Update() override { m_Ticks.push_back(Game::Get()->m_TickSample); }
    std::vector<int64_t> m_Ticks;
};

// Steps a single rig by hand, so a test chooses the sample times itself instead of going through
// the tick loop. Song times are samples at 44100 a second, and one tick is 735 of them.
class RaceUpdateTest : public MoveFixture {
protected:
    // One update of a player rig at t, as the tick gives it.
    void UpdatePlayer(Car& car, int64_t t) {
        // The old tick time has to be saved before it is overwritten, or both fields would hold t.
        // A second call with the same t, as for the second of two players, does leave them equal.
        m_Game->m_PreviousSongTime = m_Game->m_TickSample;
        m_Game->m_TickSample = t;
        // The division is done in double and narrowed afterwards, so a large sample count is not
        // rounded before it is divided.
        const auto seconds = static_cast<float>(static_cast<double>(t) / 44100.0);
        car.UpdatePlayer(seconds, SecondsToBeats(seconds), t);
    }
    // Keeps just the texts, in the order they were requested, and leaves the narrator's list as it
    // is, so later checks of its size still count from the start.
    std::vector<std::string> Narrated(const RecordingNarrator& narrator) {
        std::vector<std::string> texts;
        for (const NarrationRequest& r : narrator.requests) texts.push_back(r.text);
        return texts;
    }
};

}  // namespace

// The rival is moved ahead, behind and ahead again by setting its clock, which flips the player's
// place between 2 and 1. The samples used lie on both sides of 5 s, which is 220500.
TEST_F(RaceUpdateTest, PlacesAreNarratedFromFiveSecondsAndNeverAlone) {
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    m_Game->m_RaceMode = 2;
    Car& player = Player();
    // Alone in the race the place is never taken, let alone narrated.
    for (int64_t t : {735, 100000, 230000, 300000}) UpdatePlayer(player, t);
    EXPECT_EQ(player.m_Place, -1);
    EXPECT_TRUE(narrator.requests.empty());

    // The rival starts 44100 samples ahead, so the first update takes the place from -1 to 2.
    m_Harness->SetUpRigs(1, {44100});
    Car& rival = *m_Harness->Rivals()[0];
    // Drops whatever the set-up announced, so that the later check for an empty list covers the
    // two updates alone.
    m_Recorder->TakeAnnouncements();
    // Before 5 s a change of place only updates the place.
    UpdatePlayer(player, 735);
    EXPECT_EQ(player.m_Place, 2);
    // The rival's position is now a second short of the song time, so the player passes it. At
    // 100000 samples, about 2.27 s, that is still too early to be narrated.
    rival.SyncClock(100000, 100000 - 44100, 44100);
    UpdatePlayer(player, 100000);
    EXPECT_EQ(player.m_Place, 1);
    EXPECT_TRUE(narrator.requests.empty());
    EXPECT_TRUE(m_Recorder->TakeAnnouncements().empty());
    // From then on it is narrated and announced.
    rival.SyncClock(230000, 230000 + 44100, 44100);
    // 230000 samples is about 5.2 s, so this change from 1 to 2 is the first one past the limit.
    UpdatePlayer(player, 230000);
    EXPECT_EQ(player.m_Place, 2);
    ASSERT_EQ(Narrated(narrator), std::vector<std::string>{"second place"});
    EXPECT_TRUE(narrator.requests[0].interrupt && narrator.requests[0].polite);
    EXPECT_EQ(m_Recorder->TakeAnnouncements(), std::vector<std::string>{"PlayerGotPassed"});
    // Not in a score run.
    m_Game->m_RaceMode = 1;
    // With the rival behind, a fresh count would give place 1. The place staying at 2 shows that
    // it is not taken at all in this mode.
    rival.SyncClock(240000, 240000 - 44100, 44100);
    UpdatePlayer(player, 240000);
    EXPECT_EQ(player.m_Place, 2);
}

TEST_F(RaceUpdateTest, TwoLevelPlayersWithoutInputAreHeldApart) {
    m_Game->m_RaceMode = 2;
    // Two player rigs and no rivals. Neither has steered, so both start level, and the first is
    // held to -1.1 and the second to +1.1.
    m_Harness->SetUpRigs(2, {});
    Car& first = m_Game->m_PlayerRigs[0];
    Car& second = m_Game->m_PlayerRigs[1];
    UpdatePlayer(first, 44100);
    UpdatePlayer(second, 44100);
    EXPECT_TRUE(first.m_UseTargetOverride);
    EXPECT_FLOAT_EQ(first.m_TargetOverride, -1.1f);
    EXPECT_TRUE(second.m_UseTargetOverride);
    EXPECT_FLOAT_EQ(second.m_TargetOverride, 1.1f);
    // A steering input of its own (or left by the last step) turns it off.
    first.m_SteerInput = 0.3f;
    UpdatePlayer(first, 44835);
    EXPECT_FALSE(first.m_UseTargetOverride);
    // So does a gap of 8820 samples, and a score run.
    second.m_SteerInput = 0.0f;
    // The steering input was put back to zero first, so the gap is the one thing left that can
    // turn the override off. 8820 samples are 0.2 s.
    m_Game->m_TwoPlayerGap = 8820;
    UpdatePlayer(second, 44835);
    EXPECT_FALSE(second.m_UseTargetOverride);
    m_Game->m_TwoPlayerGap = 0;
    m_Game->m_RaceMode = 1;
    // An update may leave an input behind, and that alone would turn the override off. Clearing
    // it, with the gap back at 0, leaves the race mode as the cause.
    second.m_SteerInput = 0.0f;
    UpdatePlayer(second, 45570);
    EXPECT_FALSE(second.m_UseTargetOverride);
}

// A mark counts as crossed when the speed before is below it and the speed after has reached it.
// From 170 to 190 therefore gives 190, since 170 was already reached, while 169 to 195 passes both
// marks and gives the lower one. Falling speeds give null.
TEST_F(RaceUpdateTest, SpeedMarksAnnounceTheFirstOneCrossed) {
    struct Case {
        float before, after;
        const char* event;
    };
    const Case cases[] = {{169.0f, 195.0f, "Speed170"}, {170.0f, 190.0f, "Speed190"}, {169.9f, 170.0f, "Speed170"},
                          {170.0f, 170.0f, nullptr},   {195.0f, 260.0f, "Speed220"}, {249.0f, 250.0f, "Speed250"},
                          {250.0f, 300.0f, nullptr},   {200.0f, 160.0f, nullptr}};
    for (const Case& c : cases) {
        const char* event = Car::SpeedMarkCrossed(c.before, c.after);
        // A null event becomes an empty string on both sides, because a std::string must not be
        // built from a null pointer.
        EXPECT_EQ(event ? std::string(event) : std::string(), c.event ? std::string(c.event) : std::string())
            << c.before << " -> " << c.after;
    }
}

TEST_F(RaceUpdateTest, TheBoostEndsOneTickAfterTheSongEnd) {
    Car& player = Player();
    const int64_t end = 20 * 44100;
    m_Game->m_SongEndSample = end;
    player.m_BoostPower = player.GetBoostCapacity();
    // The boost starts one second before the end with full power, so that running out of power is
    // not what stops it.
    ASSERT_TRUE(player.OnBoostButton(end - 44100));
    // At the end sample itself the boost still runs; the next tick, 735 samples later, is the
    // first to stop it.
    UpdatePlayer(player, end);
    EXPECT_TRUE(player.m_Boosting);
    UpdatePlayer(player, end + 735);
    EXPECT_FALSE(player.m_Boosting);
}

TEST_F(RaceUpdateTest, BehindThePaceCarOfARankedCourseAsSoonAsFiveSecondsPass) {
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    Course course;
    course.m_Ranking = true;
    m_Game->m_CurrentCourse = &course;
    m_Harness->SetUpRigs(1, {44100});
    m_Harness->Rivals()[0]->m_IsPaceCar = true;
    Car& player = Player();
    // 220500 is exactly 5 s and still silent. The tick after it, at 221235, is the first to speak.
    UpdatePlayer(player, 220500);
    EXPECT_TRUE(narrator.requests.empty());
    UpdatePlayer(player, 221235);
    EXPECT_EQ(Narrated(narrator), std::vector<std::string>{"behind the pace car. "});
    EXPECT_FALSE(player.m_AheadOfPaceCar);
    // A further tick with the same order must not repeat the message, so the count stays at 1.
    UpdatePlayer(player, 221970);
    EXPECT_EQ(narrator.requests.size(), 1u);
    // Unranked: nothing.
    course.m_Ranking = false;
    // Puts the pace car 100000 samples behind the player. The order has changed, yet an unranked
    // course adds no message.
    m_Harness->Rivals()[0]->SyncClock(300000, 200000, 44100);
    UpdatePlayer(player, 300000);
    EXPECT_EQ(narrator.requests.size(), 1u);
    // The course is a local of this test, while the game lives on until the fixture is torn down,
    // so the pointer must not outlast it.
    m_Game->m_CurrentCourse = nullptr;
}

TEST_F(RaceUpdateTest, MusicBalanceFollowsTheFirstPlayerOnly) {
    FixtureTrack(300.0f);
    m_Game->m_RaceMode = 2;
    m_Harness->SetUpRigs(2, {});
    Car& first = m_Game->m_PlayerRigs[0];
    Car& second = m_Game->m_PlayerRigs[1];
    UpdatePlayer(first, 441000);
    // On a straight piece of track the expected balance would be 0 and the comparison below would
    // prove nothing.
    ASSERT_NE(first.m_TrackTurn, 0.0f);
    // The balance is the turn with its sign reversed, times 100, held within 0.75 either way: a
    // turn of 0.002 gives -0.2, and one of 0.01 gives -0.75 instead of -1.
    const float expected = std::clamp(-first.m_TrackTurn * 100.0f, -0.75f, 0.75f);
    EXPECT_FLOAT_EQ(m_Game->m_MusicBalance.load(), expected);
    // A marker value the second rig's update must leave alone.
    m_Game->m_MusicBalance.store(0.5f);
    UpdatePlayer(second, 441000);
    EXPECT_FLOAT_EQ(m_Game->m_MusicBalance.load(), 0.5f);
    m_Game->m_RaceMode = 1;
    // In this mode the balance returns to the centre, even though the rig being updated is the
    // second one.
    UpdatePlayer(second, 441735);
    EXPECT_FLOAT_EQ(m_Game->m_MusicBalance.load(), 0.0f);
}

TEST_F(RaceUpdateTest, BarSoundsFadeOverHalfASecondAndRiseWithTheBar) {
    // From 0 to 1, started at 1000 ms.
    BarTween bar{7, 0.75f, 0.0f, 1.0f, 0.0f, 1000, 2.0f};
    // Empties the recorder, so that the count of two per update below is not thrown off by earlier
    // commands.
    m_Recorder->TakeCommands();
    struct Case {
        int32_t now;
        float volume, rate;
    };
    // At 1250 ms, half the fade is over: the volume is 0.75 x 0.5 = 0.375, the bar stands at 0.5
    // and the rate is 1 + 0.5 x 2 = 2. Long after the end, at 51000 ms, the volume stays at 0 and
    // the rate at 3 rather than running on.
    const Case cases[] = {{1000, 0.75f, 1.0f}, {1250, 0.375f, 2.0f}, {1500, 0.0f, 3.0f}, {51000, 0.0f, 3.0f}};
    for (const Case& c : cases) {
        bar.UpdateSoundAt(c.now);
        const std::vector<RecordedCommand> commands = m_Recorder->TakeCommands();
        ASSERT_EQ(commands.size(), 2u) << c.now;
        EXPECT_EQ(commands[0].kind, SoundEffectPlayer::Command_SetVolume);
        EXPECT_EQ(commands[0].id, 7);
        EXPECT_FLOAT_EQ(commands[0].volume, c.volume) << c.now;
        EXPECT_EQ(commands[1].kind, SoundEffectPlayer::Command_SetRate);
        EXPECT_FLOAT_EQ(commands[1].rate, c.rate) << c.now;
    }
    // A bar whose sound the race start has not played sends nothing.
    bar.m_SoundId = -1;
    bar.UpdateSoundAt(1000);
    EXPECT_TRUE(m_Recorder->TakeCommands().empty());
}

TEST_F(RaceUpdateTest, EachProgressPercentIsWrittenOnceAndSkippedOnesNever) {
    Car& player = Player();
    m_Game->m_RaceMode = 1;
    m_Game->m_SongEndSample = 99 * 44100;  // one percent a second
    UpdatePlayer(player, 735);
    EXPECT_EQ(player.m_LastHistoryPercent, 0);
    ++player.m_Judgements.m_Sync;  // accuracy 1.0 from here on (of all the notes)
    UpdatePlayer(player, 44100);
    EXPECT_EQ(player.m_LastHistoryPercent, 1);
    const uint16_t written = player.m_ProgressHistory[1];
    EXPECT_EQ(written, math::FloatToHalfTruncated(player.m_Judgements.GetAccuracy()));
    ++player.m_Judgements.m_Sync;
    // 44835 is still within percent 1, so the new judgement must not change the value already
    // stored.
    UpdatePlayer(player, 44835);
    EXPECT_EQ(player.m_ProgressHistory[1], written);
    // A jump from 1 s to 4 s: percents 2 and 3 stay unwritten for good.
    UpdatePlayer(player, 4 * 44100);
    UpdatePlayer(player, 5 * 44100);
    EXPECT_EQ(player.m_LastHistoryPercent, 5);
    EXPECT_EQ(player.m_ProgressHistory[2], 0);
    EXPECT_EQ(player.m_ProgressHistory[3], 0);
    EXPECT_NE(player.m_ProgressHistory[4], 0);
    // Outside score runs it is the race clock in seconds.
    m_Game->m_RaceMode = 2;
    // This clock starts at 0 and gains 22050 for every 44100 song samples. After 6 s it stands at
    // 132300, which is the 3.0 seconds expected below.
    player.SetRaceClock(0, 22050, 0);
    UpdatePlayer(player, 6 * 44100);
    EXPECT_EQ(player.m_ProgressHistory[6], math::FloatToHalfTruncated(3.0f));
    // A song end of 0 writes nothing (the quotient is infinite or NaN).
    m_Game->m_SongEndSample = 0;
    // Back to the state before any write, so that a single stray write would show in either field.
    player.m_LastHistoryPercent = -1;
    player.m_ProgressHistory[0] = 0;
    // Zero over zero is the NaN case; the update after it divides a positive time by zero and is
    // the infinite one.
    UpdatePlayer(player, 0);
    UpdatePlayer(player, 7 * 44100);
    EXPECT_EQ(player.m_LastHistoryPercent, -1);
    EXPECT_EQ(player.m_ProgressHistory[0], 0);
}

TEST_F(RaceUpdateTest, ARivalsSpeedFactorComesFromSpeedAloneAndAWreckStandsStill) {
    m_Harness->SetUpRigs(1, {441000});
    Car& rival = *m_Harness->Rivals()[0];
    Car& player = Player();
    player.m_Speed = 50.0f;
    rival.m_Speed = 50.0f;
    // UpdateRival is called directly here, without the helper that would set the tick time.
    m_Game->m_TickSample = 44100;
    rival.UpdateRival(44100, 44100);
    EXPECT_FLOAT_EQ(rival.m_SpeedFactor, 1.0f);  // ten seconds ahead, same speed
    rival.m_Speed = 100.0f;
    rival.UpdateRival(44835, 44835);
    // 100 against the mean of 75 of the two speeds gives 1.333, the same as 2 / 1.5. Equal speeds
    // give 1, as checked above, however far apart the rigs are.
    EXPECT_NEAR(rival.m_SpeedFactor, 2.0f / 1.5f, 1e-3f);
    rival.m_Wrecked = true;
    const int64_t ahead = rival.m_BoundsAhead;
    const float speed = rival.m_Speed;
    // Almost a second passes in this call, so a rig that still moved would show a clear change in
    // its bounds.
    rival.UpdateRival(88200, 88200);
    EXPECT_EQ(rival.m_BoundsAhead, ahead);
    EXPECT_EQ(rival.m_Speed, speed);
}

TEST_F(RaceUpdateTest, TheTickRunsOnlyUnpausedFromWhereItStopped) {
    auto* counter = Entity::Create<TickCounter>();
    // 1.0 s with the last run at 0.5 s: ticks 30 to 59.
    m_Game->m_SimulatedSample = 22050;
    RunSixtyHzUpdates(*m_Game, 44100);
    // 22050 / 735 is tick 30 and 43365 / 735 is tick 59. The tick at 44100 itself is left for the
    // next run, so consecutive runs neither repeat nor miss one.
    ASSERT_EQ(counter->m_Ticks.size(), 30u);
    EXPECT_EQ(counter->m_Ticks.front(), 22050);
    EXPECT_EQ(counter->m_Ticks.back(), 43365);
    EXPECT_EQ(m_Game->m_SimulatedSample, 44100);
    // Paused or scrub-playing, nothing runs and nothing moves on.
    counter->m_Ticks.clear();
    m_Game->m_Paused = true;
    // Unpaused, this call would run 60 ticks, and so would the one below.
    RunSixtyHzUpdates(*m_Game, 88200);
    m_Game->m_Paused = false;
    m_Game->m_ScrubPlaying = true;
    RunSixtyHzUpdates(*m_Game, 88200);
    m_Game->m_ScrubPlaying = false;
    EXPECT_TRUE(counter->m_Ticks.empty());
    EXPECT_EQ(m_Game->m_SimulatedSample, 44100);
    // Half a second before the song start, one tick per 735 samples still.
    m_Game->m_SimulatedSample = -22491;
    RunSixtyHzUpdates(*m_Game, -22050);
    // Tick numbers are rounded down, also below zero: -22491 / 735 is -30.6 and gives tick -31, at
    // -22785. Rounding toward zero would give -30 for both ends and run nothing.
    EXPECT_EQ(counter->m_Ticks, std::vector<int64_t>{-22785});
    // A backward seek while paused restarts the ticks at its target.
    counter->m_Ticks.clear();
    m_Game->m_SimulatedSample = 10 * 44100;
    m_Game->m_Paused = true;
    // Without the restart the simulated time would stay at 10 s, and the run up to just past 2 s
    // would find nothing to do.
    m_Game->SeekSong(2 * 44100);
    m_Game->m_Paused = false;
    RunSixtyHzUpdates(*m_Game, 2 * 44100 + 3 * 735);
    EXPECT_EQ(counter->m_Ticks, (std::vector<int64_t>{88200, 88935, 89670}));
    counter->Destroy();
    Entity::UpdateAll();
}

TEST_F(RaceUpdateTest, SeekingByBeatsMovesThePlayerRigsWithTheSong) {
    m_Harness->SetUpRigs(2, {});
    m_Game->m_Paused = true;
    m_Game->m_StoredSongPosition = 44100;
    m_Game->SeekByBeats(4.0f);
    // The four beats are added in the song's own beat positions and converted back to samples, so
    // the expected target follows the song's timing rather than a fixed tempo.
    const int64_t target = CurrentSong().PositionToSamples(CurrentSong().SamplesToPosition(44100) + 4.0);
    ASSERT_GT(target, 44100);
    for (Car* car : {&m_Game->m_PlayerRigs[0], &m_Game->m_PlayerRigs[1]}) {
        EXPECT_LE(car->m_BoundsBehind, target);
        EXPECT_GE(car->m_BoundsAhead, target);
        // The target lies between the two bounds, and these are less than 882 samples, or 20 ms,
        // apart, so both rigs really stand at the target.
        EXPECT_LT(car->m_BoundsAhead - car->m_BoundsBehind, 882);
    }
    // The ticks carry on from here once the game is unpaused, rather than simulating the skipped
    // stretch.
    EXPECT_EQ(m_Game->m_SimulatedSample, target);
    m_Game->m_Paused = false;
}

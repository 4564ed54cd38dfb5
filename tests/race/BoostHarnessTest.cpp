// The boost scenario on the race harness: boost states, note lock-outs and
// rig collisions over 20 s of a demo song.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <memory>
#include <sstream>

#include "core/Game.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "support/RaceHarness.h"
#include "support/RaceRecorder.h"
#include "support/TestSupport.h"

// Runs the scripted presses tick by tick and asks about the notes inside the same loop, so a
// lock-out is judged against the car's state at that moment and not after the run.
TEST(BoostHarness, StatesLockOutsAndCollisionsFollowTheScript) {
    testsupport::TempDir dir;
    auto game = testsupport::OpenDemoGame(dir.Str());
    ASSERT_TRUE(game);
    {
        RaceRecorder recorder(*game);
        RaceHarness harness(*game);
        ASSERT_TRUE(BoostScript::SetUp(harness));
        Car& player = *harness.Players()[0];
        Car& ahead = *harness.Rivals()[0];
        Car& behind = *harness.Rivals()[1];
        const Song& song = *harness.GetSong();
        const auto& commands = song.m_PlayerCommands[0];
        size_t next = 0;
        int checked = 0;
        int locked = 0;
        // Mismatches are gathered here and compared once at the end, so one failure shows the
        // wrong stamps together.
        std::ostringstream wrong;
        // The state after the tick at each stamp and a little later.
        struct Expect {
            // Must fall on a multiple of 735 and the entries must ascend: the loop matches a stamp
            // by equality and only steps forward. kHoldPress + 9555 is 13 ticks after the press,
            // about 0.217 s.
            int64_t t;
            int state;
            bool boosting, held, hyper;
        };
        const Expect expects[] = {
            {BoostScript::kHoldPress - 735, 0, false, false, false},
            {BoostScript::kHoldPress, 1, true, true, false},
            {BoostScript::kHoldPress + 9555, 2, true, true, false},  // past 0.2 s
            {BoostScript::kHoldRelease, 2, true, false, false},      // released
            {BoostScript::kHoldRelease + 44835, 2, false, false, false},
            {BoostScript::kTapPress, 1, true, true, false},
            {BoostScript::kTapRelease, 3, false, false, true},
            {BoostScript::kRefusedPress, 3, false, false, true},
            {BoostScript::kSecondPress, 1, true, true, false},
            {BoostScript::kSecondRelease, 2, true, false, false},
        };
        size_t nextExpect = 0;
        for (int64_t k = 0; k * 735 < BoostScript::kLength; ++k) {
            const int64_t t = k * 735;
            harness.Tick(t);
            if (nextExpect < std::size(expects) && expects[nextExpect].t == t) {
                const Expect& e = expects[nextExpect++];
                EXPECT_EQ(player.m_BoostState, e.state) << t;
                EXPECT_EQ(player.GetBoostFlag(), e.boosting) << t;
                EXPECT_EQ(player.m_BoostHeld, e.held) << t;
                EXPECT_EQ(player.m_HyperDrift, e.hyper) << t;
            }
            // Each note of this tick, asked as judgement will ask.
            for (; next < commands.size() && commands[next]->m_Time < t + 735; ++next) {
                const SongCommand& command = *commands[next];
                // The index runs on across ticks, so a command is visited once, in the tick whose
                // 735 samples hold it; one stamped before the tick is passed over unasked.
                if (command.m_Time < t) continue;
                for (const SongNote& note : command.m_Notes) {
                    if (note.m_ButtonType < 0 || note.m_ButtonType == 9) continue;
                    const bool isLocked = !player.CanPlayNotes(command.m_Time, note.m_ButtonType);
                    ++checked;
                    locked += isLocked;
                    // The expected answer is worked out from the stamp and the song, without the
                    // car.
                    if (isLocked != BoostScript::Locked(command.m_Time, song))
                        wrong << " " << command.m_Time << (isLocked ? " locked" : " open");
                }
            }
        }
        // Catches an entry whose stamp no tick reached, which would otherwise go untested without
        // a failure.
        EXPECT_EQ(nextExpect, std::size(expects));
        EXPECT_GT(checked, 20) << "notes asked";
        EXPECT_GT(locked, 0);
        // Locked and open notes must both occur, or the comparison would have tried only one of
        // the two answers.
        EXPECT_LT(locked, checked);
        EXPECT_EQ(wrong.str(), "");
        // The hold, the tap and the second press make three boosts; the tap alone gives the hyper
        // drift, and the press at kRefusedPress is the one refusal.
        EXPECT_EQ(player.m_BoostCount, 3);
        EXPECT_EQ(player.m_HyperCount, 1);
        EXPECT_EQ(harness.m_BoostStarts, 3);
        EXPECT_EQ(harness.m_Refused, 1);

        // The rival behind ran into the player: pushed back in time behind it
        // and steered away from it, the player steered the other way.
        EXPECT_GE(player.m_RigCollisions, 1);
        EXPECT_EQ(behind.m_RigCollisions, player.m_RigCollisions);
        EXPECT_EQ(ahead.m_RigCollisions, 0);
        const ClockRecord clock = behind.CurrentClockRecord();
        // The rear rival's clock base sits one 735-sample tick before its start: this is the push
        // back in time.
        EXPECT_EQ(clock.base - clock.start, -735);
        EXPECT_EQ(clock.rate, 50000);
        EXPECT_LT(player.m_Heading, 0.0f);
        EXPECT_GT(behind.m_Heading, 0.0f);
        const std::vector<std::string> announced = recorder.TakeAnnouncements();
        EXPECT_NE(std::find(announced.begin(), announced.end(), "HyperDriftBegin"), announced.end());
        EXPECT_NE(std::find(announced.begin(), announced.end(), "PlayerCrashedIntoRig"), announced.end());
    }
    // The recorder and the harness were built on a reference to the game, so their block closes
    // before the game is destroyed. The global is cleared so that it does not outlive the object.
    game.reset();
    g_Game = nullptr;
}

TEST(BoostHarness, TheFasterPlayerPullsAheadInASpeedRace) {
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    {
        RaceHarness harness(*game);
        harness.SetUpRigs(2, {});
        game->m_TwoPlayerGap = 5;
        // Set up a second time with a gap of 5 left over, to show that the set-up itself clears
        // it.
        harness.SetUpRigs(2, {});
        EXPECT_EQ(game->m_TwoPlayerGap, 0);  // the race start
        game->m_RaceMode = 2;
        harness.Players()[0]->m_Speed = 100.0f;
        harness.RunTo(44100);
        // 44100 samples are 60 ticks, and the gap grows by 735 for each while the first player is
        // faster.
        EXPECT_EQ(game->m_TwoPlayerGap, 60 * 735);
        harness.Players()[1]->m_Speed = 300.0f;
        harness.RunTo(44100 + 735);
        // One more tick, now with the second player faster, takes 735 off again: 44100 - 735 =
        // 43365.
        EXPECT_EQ(game->m_TwoPlayerGap, 60 * 735 - 735);
    }
    game.reset();
    g_Game = nullptr;
}

// The game's own 60 Hz tick over 30 s of a demo song with five racing rivals,
// through the race harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Game.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "support/RaceHarness.h"
#include "support/TestSupport.h"

namespace {

// The playable notes (columns 0 to 8) of the first player's list in (from, to].
int PlayableNotesIn(const Song& song, int64_t from, int64_t to) {
    // The window is half-open, so back-to-back calls such as (7350, 8085] and (8085, 8820] count a
    // command at 8085 once, in the first. A command's time stands for all its notes, so a chord is
    // either wholly in or wholly out.
    int n = 0;
    for (const auto& command : song.m_PlayerCommands[0]) {
        if (command->m_Time <= from || command->m_Time > to) continue;
        for (const SongNote& note : command->m_Notes) n += note.m_ButtonType >= 0 && note.m_ButtonType <= 8 ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(RivalsHarness, FiveRacingRivalsOnTheGamesOwnTick) {
    testsupport::TempDir dir;
    auto game = testsupport::OpenDemoGame(dir.Str());
    ASSERT_TRUE(game);
    {
        // The harness holds a reference to the game, so this inner block ends its life before the
        // reset below.
        RaceHarness harness(*game);
        game->m_PlayerRigs[0].m_RigLevel = 2;
        ASSERT_TRUE(harness.LoadSong("Mirevane"));
        game->m_RaceMode = 2;
        harness.SetUpRigs(1, {8820, 4410, -4410, -8820, -13230});
        harness.m_GameTick = true;
        // The player plays every note, so the rivals see a player above 70 %.
        g_AutoPlay = true;
        for (Car* rival : harness.Rivals()) {
            rival->m_AIDifficulty = 0.7f;
            // Enough power early on that a boost (and the notes it skips) comes up.
            rival->m_BoostPower = 0.9f * rival->GetBoostCapacity();
            rival->m_ForceBoostSuggestion = true;
        }
        const Song& song = *harness.GetSong();
        const int64_t raceEnd = 25 * 44100;
        // The race ends at 25 s but the loop runs to 30 s, which leaves rivals behind the player
        // time to cross as well.
        game->m_RaceEndSample = raceEnd;
        const std::vector<Car*>& rivals = harness.Rivals();
        Car& player = game->m_PlayerRigs[0];

        std::vector<int> expected(rivals.size(), 0);
        std::vector<int> boostTicks(rivals.size(), 0);
        std::vector<Car::PlaceRecord> places(rivals.size());
        int64_t playerFinishFrame = -1;
        int rateMismatches = 0;
        int finishMismatches = 0;
        // One frame a tick, so that each rival's boost state before each of its
        // decisions is seen.
        for (int64_t t = 735; t <= 30 * 44100; t += 735) {
            // Taken before the tick, because Iterate moves the judged sample and may start or end
            // a boost.
            std::vector<int64_t> judgedBefore;
            std::vector<bool> boostingBefore;
            for (Car* rival : rivals) {
                judgedBefore.push_back(rival->m_LastJudgedSample);
                boostingBefore.push_back(rival->m_Boosting);
            }
            std::vector<bool> finishedBefore;
            for (Car* car : g_Cars) finishedBefore.push_back(car->m_Finished);
            harness.Iterate(t);
            for (size_t i = 0; i < rivals.size(); ++i) {
                Car& rival = *rivals[i];
                // A tick that began in a boost adds nothing here, since the boost skips its notes.
                // Any other tick adds the notes between the old and the new judged sample.
                if (!boostingBefore[i]) expected[i] += PlayableNotesIn(song, judgedBefore[i], rival.m_LastJudgedSample);
                else ++boostTicks[i];
                // The speed is cut to whole samples per tick before it is scaled to a second: a
                // factor of 1.01 gives 742 samples, so 44520 and not 44541. A negative factor
                // counts as 0.
                const int64_t rate = std::max<int64_t>(0, static_cast<int64_t>(rival.m_SpeedFactor * 735.0f)) * 60;
                if (!rival.m_Wrecked && rival.CurrentClockRecord().rate != rate) ++rateMismatches;
            }
            for (size_t c = 0; c < g_Cars.size(); ++c) {
                Car& car = *g_Cars[c];
                if (!car.m_Active || finishedBefore[c]) continue;
                // The race end plus the second judgement window, as the windows stand.
                const bool due = car.ToCarTime(t) > raceEnd + static_cast<int64_t>(g_JudgementWindows.good * 44100.0f);
                // Catches a finish that is early, late or stamped with another frame. The stamp is
                // compared only on the tick where the finish falls due.
                if (car.m_Finished != due || (due && car.m_FinishStamp != t)) ++finishMismatches;
            }
            if (player.m_Finished && playerFinishFrame < 0) {
                playerFinishFrame = t;
                for (size_t i = 0; i < rivals.size(); ++i) {
                    EXPECT_TRUE(rivals[i]->m_PlaceAtPlayerFinish.set) << i;
                    places[i] = rivals[i]->m_PlaceAtPlayerFinish;
                }
            }
            if (playerFinishFrame < 0)
                for (Car* rival : rivals) EXPECT_FALSE(rival->m_PlaceAtPlayerFinish.set) << t;
        }
        EXPECT_EQ(harness.m_Ticks, 30 * 60);
        EXPECT_EQ(rateMismatches, 0);
        EXPECT_EQ(finishMismatches, 0);
        const int64_t line = raceEnd + static_cast<int64_t>(g_JudgementWindows.good * 44100.0f);
        // The first frame strictly past the line. A line exactly on a frame still waits for the
        // next, as the > above does: 1106910 is 1506 frames, so it would give 1107645.
        EXPECT_EQ(playerFinishFrame, line / 735 * 735 + 735);
        int boosts = 0;
        for (size_t i = 0; i < rivals.size(); ++i) {
            const JudgementCounts& c = rivals[i]->m_Judgements;
            EXPECT_EQ(c.m_Sync + c.m_Great + c.m_Good + c.m_Miss, expected[i]) << "rival " << i;
            // Without this, a rival that judged nothing would pass the sum above as 0 == 0.
            EXPECT_GT(expected[i], 0) << "rival " << i;
            EXPECT_TRUE(rivals[i]->m_Finished) << i;
            // The place was copied on the player's finishing tick, so later ticks must not have
            // changed it.
            EXPECT_EQ(rivals[i]->m_PlaceAtPlayerFinish.place, places[i].place) << i;
            EXPECT_GE(places[i].place, 1) << i;
            boosts += boostTicks[i];
        }
        EXPECT_GT(boosts, 0);
        ClearParticles();
        // Both ASSERTs come before the flag is set, so a failed one cannot leave it on for later
        // tests.
        g_AutoPlay = false;
    }
    t_CurrentSong = nullptr;
    game.reset();
    g_Game = nullptr;
}

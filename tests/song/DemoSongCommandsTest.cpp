/*
 * Runs command generation on the demo songs and checks the outcome against the patterns it came
 * from. The fixture writes the demo content to the test folder; the test then loads each song and
 * generates once for each difficulty that has buttons. Times, types and counts are compared with
 * the pattern and the tempo map, and the totals with the player's judgements. Last, the published
 * snapshot is compared with the song's own list, which relies on the queue being drained after
 * each run.
 */
#include "song/SongTestSupport.h"

#include <cstdlib>

#include "contentgen/DemoSongs.h"
#include "core/CommandSnapshot.h"

namespace {

class DemoSongCommandsTest : public SongFolderTest {
protected:
    void SetUp() override {
        SongFolderTest::SetUp();
        // Written into the base fixture's m_Dir, so the base set-up has to run first. If this
        // fails, the test body does not run.
        ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
        Drain();
    }
    void TearDown() override {
        // Snapshots are released while the base fixture's objects still exist, because their notes
        // hold instrument pointers.
        Drain();
        SongFolderTest::TearDown();
    }
    // The newest snapshot; older ones are dropped as the mixer does.
    std::unique_ptr<CommandSnapshot> Drain() {
        // Each assignment destroys the snapshot taken before it. The result is null if the queue
        // was empty.
        std::unique_ptr<CommandSnapshot> newest;
        while (auto next = TakeCommandSnapshot()) newest = std::move(next);
        return newest;
    }
};

void ExpectSameCommands(const Song::CommandList& copy, const Song::CommandList& original) {
    ASSERT_EQ(copy.size(), original.size());
    for (size_t i = 0; i < copy.size(); ++i) {
        const SongCommand& a = *original[i];
        const SongCommand& b = *copy[i];
        // Equal fields are not enough: the copy needs command objects of its own, so that later
        // changes to the song's list do not show through.
        ASSERT_NE(&a, &b);
        EXPECT_EQ(b.m_Time, a.m_Time);
        EXPECT_EQ(b.m_Position, a.m_Position);
        EXPECT_EQ(b.m_NoteCount, a.m_NoteCount);
        ASSERT_EQ(b.m_Notes.size(), a.m_Notes.size());
        for (size_t k = 0; k < a.m_Notes.size(); ++k) {
            const SongNote& m = a.m_Notes[k];
            const SongNote& n = b.m_Notes[k];
            // Compared as pointers: the copied notes share the instruments with the originals.
            EXPECT_EQ(n.m_Instrument, m.m_Instrument);
            EXPECT_EQ(n.m_ButtonType, m.m_ButtonType);
            EXPECT_EQ(n.m_HoldLength, m.m_HoldLength);
            EXPECT_EQ(n.m_PlayPosition, m.m_PlayPosition);
            EXPECT_EQ(n.m_End, m.m_End);
            EXPECT_EQ(n.m_Voice, m.m_Voice);
            EXPECT_EQ(n.m_NoteTime, m.m_NoteTime);
        }
    }
}

}  // namespace

TEST_F(DemoSongCommandsTest, EveryDemoSongAtEveryDifficulty) {
    // Shows at the end that the tempo change check really ran; without it, a renamed song would
    // skip that check unnoticed.
    bool sawTempoChange = false;
    for (const std::string& key : contentgen::kDemoSongKeys) {
        auto song = Load(key);
        for (int d = 0; d < SongData::kDifficultyCount; ++d) {
            SCOPED_TRACE(key + " difficulty " + std::to_string(d));
            if (!song->GetPattern(d, 0, 0) || song->GetPattern(d, 0, 0)->empty()) continue;
            // Set before generating, since player 0's commands are checked against the pattern of
            // this difficulty.
            m_Game->m_PlayerCars[0].m_RigLevel = d;
            song->GenerateCommands(false, false);
            const auto& commands = song->m_PlayerCommands[0];
            ASSERT_FALSE(commands.empty());
            const Song::ButtonList& pattern = *song->GetPattern(d, 0, 0);

            int notes = 0, holds = 0;
            for (size_t i = 0; i < commands.size(); ++i) {
                const SongCommand& c = *commands[i];
                if (i > 0) {
                    EXPECT_LE(commands[i - 1]->m_Time, c.m_Time);
                }
                int count = 0;
                for (const SongNote& n : c.m_Notes) {
                    EXPECT_GE(n.m_ButtonType, -1);
                    EXPECT_LE(n.m_ButtonType, 9);
                    // The back pointer must name the command in this list, not a temporary it was
                    // built from.
                    EXPECT_EQ(n.m_Command, &c);
                    if (n.m_ButtonType == -1) continue;
                    ++count;
                    if (n.m_HoldLength > 0) ++holds;
                    // Each playable note stands where one of its type's buttons
                    // lies, through the tempo map.
                    bool found = false;
                    for (const Button& b : pattern) {
                        if (b.m_ButtonType != n.m_ButtonType) continue;
                        // The cast cuts off the fraction of a sample. The comparison below is
                        // exact, so generation has to convert and cut in the same way.
                        const int64_t t = static_cast<int64_t>(song->PositionToSeconds(b.m_Position.value) * 44100.0);
                        if (t == c.m_Time) found = true;
                        if (found && b.m_Position.value > 64.0f && key == "Velkaron") {
                            // 32 s to the change at beat 64, then 140 BPM.
                            const double expected = (32.0 + (b.m_Position.value - 64.0) * 60.0 / 140.0) * 44100.0;
                            // Worked out without the tempo map: beat 71 lies 7 beats past the
                            // change, so 32 + 7 * 60 / 140 = 35 s, or sample 1543500. One sample
                            // of slack covers the rounding.
                            EXPECT_LE(std::llabs(c.m_Time - static_cast<int64_t>(expected)), 1);
                            sawTempoChange = true;
                        }
                        if (found) break;
                    }
                    EXPECT_TRUE(found) << "type " << n.m_ButtonType << " at " << c.m_Time;
                }
                // Notes of type -1 stay in m_Notes but are not part of m_NoteCount.
                EXPECT_EQ(c.m_NoteCount, count);
                notes += count;
            }
            EXPECT_GT(notes, 0);
            // The same player car serves all the runs, so these match only if each generation
            // starts the totals afresh.
            EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, notes);
            EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Holds, holds);
            EXPECT_GT(m_Game->m_SongEndSample, 0);
            EXPECT_GT(m_Game->m_FirstNoteSample, -1);

            // Earlier runs have drained their own snapshots, so this one can only come from the
            // generation above.
            std::unique_ptr<CommandSnapshot> snapshot = Drain();
            ASSERT_NE(snapshot, nullptr);
            ExpectSameCommands(snapshot->m_PlayerCommands[0], commands);
        }
    }
    EXPECT_TRUE(sawTempoChange);
}

#include <cmath>

#include "song/CommandTestSupport.h"

namespace {

struct NoteDef {
    int type;
    int64_t hold = 0;
};

class DifficultyRatingTest : public CommandTest {
protected:
    // A command of player 0 at a time and beat holding notes of these types.
    SongCommand& AddCommand(int64_t time, float beat, std::vector<NoteDef> notes) {
        auto command = std::make_unique<SongCommand>(time, Position(beat));
        for (const NoteDef& def : notes) {
            SongNote n;
            n.m_ButtonType = def.type;
            n.m_HoldLength = def.hold;
            n.m_Command = command.get();
            command->m_Notes.push_back(n);
            if (def.type != -1) ++command->m_NoteCount;
        }
        Commands().push_back(std::move(command));
        return *Commands().back();
    }
    float Weight(size_t command, size_t note = 0) { return Commands()[command]->m_Notes[note].m_RatingWeight; }
};

}  // namespace

TEST_F(DifficultyRatingTest, SingleNoteWeights) {
    struct Case {
        const char* name;
        float bpm;
        int type;
        int64_t hold;
        float beat;
        float weight;
    };
    const float u128 = (128.0f - 77.0f) / 51.0f * 0.02f + 0.04f;
    const float u60 = (60.0f - 77.0f) / 51.0f * 0.02f + 0.04f;
    const Case cases[] = {
        {"a column note on a whole beat", 60, 0, 0, 3.0f, 1.0f},
        {"a wide note", 60, 4, 0, 3.0f, 1.0f},
        {"a line note with a 0.5 s hold on a half beat", 128, 5, 22050, 2.5f, 1.555f},
        {"a hold of 1.5 s", 60, 0, 66150, 3.0f, 1.2f},
        {"a hold of 0.99 s", 60, 0, 43659, 3.0f, 1.5f},
        {"a third of a beat", 128, 1, 0, 3.0f + 1.0f / 3.0f, 1.0f + 2.0f * u128},
        {"a quarter beat at a slow tempo", 60, 2, 0, 3.25f, 1.0f + 3.0f * u60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong(c.bpm);
        AddCommand(0, 0.0f, {});
        AddCommand(44100, c.beat, {{c.type, c.hold}});
        AddCommand(441000, 20.0f, {});
        m_Song->ComputeRating(0);
        EXPECT_NEAR(Weight(1), c.weight, 1e-5);
    }
    EXPECT_NEAR(1.025f + 0.5f + 0.5f * u128, 1.555f, 1e-6);  // the case as the rule states it
}

TEST_F(DifficultyRatingTest, NeighbourWeights) {
    // Two notes of one column 0.1 s apart: the repeat term and the density term.
    AddCommand(0, 0.0f, {{0}});
    AddCommand(4410, 1.0f, {{0}});
    const float x = 4410.0f / 44100.0f;
    const float a = x / 1.5f;
    const float expected = 1.0f + 0.5f * (1.0f - x / 0.1875f) + 0.12f * a * a;
    const float rating = m_Song->ComputeRating(0);
    EXPECT_NEAR(Weight(0), expected, 1e-5);
    EXPECT_NEAR(Weight(1), expected, 1e-5);
    EXPECT_NEAR(rating, 2.0f * expected / x * 5.0f, 1e-3);

    // Another kind nearby adds 0.2 times the distance fraction.
    Commands().clear();
    AddCommand(0, 0.0f, {{0}});
    AddCommand(22050, 1.0f, {{5}});
    m_Song->ComputeRating(0);
    EXPECT_NEAR(Weight(0), 1.0f + 0.2f * (0.5f / 1.5f) + 0.12f * (0.5f / 1.5f) * (0.5f / 1.5f), 1e-5);

    // A chord of three columns: each note sees two other columns.
    Commands().clear();
    AddCommand(0, 0.0f, {{0}, {1}, {2}});
    EXPECT_EQ(m_Song->ComputeRating(0), 0.0f);  // a single command has no span
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(Weight(0, k), 1.05f, 1e-6);

    // Notes that start in the first half of a hold add 0.4 each.
    Commands().clear();
    AddCommand(0, 0.0f, {{0, 88200}});
    AddCommand(22050, 1.0f, {{1}, {2}});   // inside the first half
    AddCommand(66150, 3.0f, {{3}});         // in the second half: not counted
    m_Song->ComputeRating(0);
    const float b1 = (0.5f / 1.5f) * (0.5f / 1.5f);
    const float kindAndDensity = 2.0f * (0.2f * (0.5f / 1.5f) + 0.12f * b1);  // two plain notes 0.5 s away
    const float variety = (2 - 1) * 0.15f / 1;  // two other columns nearby
    EXPECT_NEAR(Weight(0), 1.2f + kindAndDensity + 2 * 0.4f + variety, 1e-5);
}

TEST_F(DifficultyRatingTest, SongRatings) {
    // Ten notes 1 s apart.
    for (int i = 0; i < 10; ++i) AddCommand(i * kSecond, static_cast<float>(i), {{i % 4}});
    EXPECT_NEAR(m_Song->ComputeRating(0), 10.0f / 9.0f * 5.0f, 1e-4);

    // Weights above the cap are kept whole and summed as 1.75.
    NewSong(200.0f);
    AddCommand(0, 0.25f, {{6, 22050}});
    AddCommand(kSecond, 1.25f, {{6, 22050}});
    const float u = (200.0f - 77.0f) / 51.0f * 0.02f + 0.04f;
    EXPECT_NEAR(m_Song->ComputeRating(0), 2.0f * 1.75f * 5.0f, 1e-4);
    EXPECT_NEAR(Weight(0), 1.025f + 0.5f + 3.0f * u, 1e-5);
    EXPECT_GT(Weight(0), 1.75f);

    // Nothing to rate.
    NewSong();
    EXPECT_EQ(m_Song->ComputeRating(0), 0.0f);
    AddCommand(0, 0.0f, {{-1}});
    AddCommand(kSecond, 1.0f, {{-1}});
    EXPECT_EQ(m_Song->ComputeRating(0), 0.0f);
    AddCommand(2 * kSecond, 2.0f, {{0}});
    EXPECT_EQ(m_Song->ComputeRating(0), 0.0f);
    EXPECT_EQ(m_Song->ComputeRating(1), 0.0f);
}

TEST_F(DifficultyRatingTest, Ranges) {
    AddCommand(0, 0.0f, {{0}});
    AddCommand(4410, 1.0f, {{0}});
    AddCommand(2 * kSecond, 2.0f, {{1}});
    AddCommand(3 * kSecond, 3.0f, {{2}});
    const float whole = m_Song->ComputeRating(0);
    const float firstWeight = Weight(0);

    // A range starting at the second command: its window still reaches back to
    // the first, whose own weight is left alone.
    Commands()[0]->m_Notes[0].m_RatingWeight = -1.0f;
    const float part = m_Song->ComputeRating(0, Position(1.0f), Position(-1.0f), true);
    EXPECT_EQ(Weight(0), -1.0f);
    EXPECT_NEAR(Weight(1), firstWeight, 1e-6);  // the repeat with the first note counts
    const float span = static_cast<float>(3 * kSecond - 4410) / 44100.0f;
    EXPECT_NEAR(part, (firstWeight + 1.0f + 1.0f) / span * 5.0f, 1e-4);
    // From and to swapped mean the same range.
    EXPECT_FLOAT_EQ(m_Song->ComputeRating(0, Position(3.0f), Position(1.0f), true), part);
    EXPECT_FLOAT_EQ(m_Song->ComputeRating(0, Position(0.0f), Position(3.0f), true), whole);
}

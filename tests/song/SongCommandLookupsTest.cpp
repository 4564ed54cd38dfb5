/*
 * Checks the Song lookups that go from a sample time, a beat position or a command index to
 * entries of a player's command list. The tests fill player 0's list by hand in ascending time
 * order and leave player 1's empty, so an expected index is simply the place in the list.
 * FindOrCreateCommand differs from the rest: a command it has to make goes into a separate list
 * that the caller passes in.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "song/Song.h"

TEST(SongCommandLookups, FindCommandsInRange) {
    Song song;
    // -7 is neither an index nor the -1 that stands for no command, so an output that still holds
    // it was not written.
    int first = -7, last = -7, nearest = -7;
    EXPECT_FALSE(song.FindCommandsInRange(0, 100, first, last, nearest, 0));  // no commands
    EXPECT_EQ(nearest, -1);
    for (int64_t t : {0, 100, 200, 300}) song.m_PlayerCommands[0].push_back(std::make_unique<SongCommand>(t, Position{}));

    struct Case {
        int64_t from, to;
        bool found;
        int first, last, nearest;
    };
    // Both bounds belong to the range: {100, 100} finds index 1. The nearest index is measured
    // from the centre and is written even when nothing is found: {310, 400} has its centre at 355,
    // and 300 at index 3 is closest.
    const Case cases[] = {
        {40, 260, true, 1, 2, 2},      // centre 150: the later of two equally near
        {310, 400, false, -7, -7, 3},  // nothing there: first and last left alone
        {0, 300, true, 0, 3, 2},       {100, 100, true, 1, 1, 1},
        {-50, -1, false, -7, -7, 0},   {101, 199, false, -7, -7, 2},
    };
    for (const Case& c : cases) {
        first = last = nearest = -7;
        EXPECT_EQ(song.FindCommandsInRange(c.from, c.to, first, last, nearest, 0), c.found) << c.from;
        EXPECT_EQ(first, c.first) << c.from;
        EXPECT_EQ(last, c.last) << c.from;
        EXPECT_EQ(nearest, c.nearest) << c.from;
    }
    EXPECT_FALSE(song.FindCommandsInRange(0, 300, first, last, nearest, 1));  // the other player has none
    EXPECT_FALSE(song.FindCommandsInRange(0, 300, first, last, nearest, 2));  // no such player
}

namespace {

void SetTimes(Song& song, std::initializer_list<int64_t> times) {
    song.m_PlayerCommands[0].clear();
    for (int64_t t : times) song.m_PlayerCommands[0].push_back(std::make_unique<SongCommand>(t, Position{}));
}

}  // namespace

TEST(SongCommandLookups, FindNearestCommand) {
    Song song;
    EXPECT_EQ(song.FindNearestCommand(50, 0), -1);  // an empty list
    SetTimes(song, {0, 100});
    // A tie goes to the later command: 50 gives index 1, 49 gives 0. Times outside the list give
    // its first or last index.
    const std::pair<int64_t, int> cases[] = {{50, 1}, {49, 0}, {-10, 0}, {1000, 1}, {0, 0}, {100, 1}};
    for (const auto& [t, index] : cases) EXPECT_EQ(song.FindNearestCommand(t, 0), index) << t;
    SetTimes(song, {0, 10, 20, 30, 40});
    const std::pair<int64_t, int> more[] = {{14, 1}, {15, 2}, {26, 3}, {39, 4}, {41, 4}};
    for (const auto& [t, index] : more) EXPECT_EQ(song.FindNearestCommand(t, 0), index) << t;
    EXPECT_EQ(song.FindNearestCommand(0, 1), -1);
}

TEST(SongCommandLookups, FindCommandsAround) {
    Song song;
    SetTimes(song, {0, 100, 200, 300});
    int first = -7, last = -7, nearest = -7;
    // Half of 221 is cut to 110, so the range runs from 150 - 110 to 150 + 110.
    EXPECT_TRUE(song.FindCommandsAround(150, 221, first, last, nearest, 0));  // [40, 260]
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(song.FindCommandsAround(355, 90, first, last, nearest, 0));  // [310, 400]
    EXPECT_EQ(nearest, 3);
}

TEST(SongCommandLookups, ForEachCommandAround) {
    Song song;
    // The commands lie 0.5 s apart. The callback's dt is the centre command's time minus the
    // visited one's, so earlier commands get positive values. Multiples of 0.5 are exact in float,
    // which the == on whole visit lists needs.
    SetTimes(song, {0, 22050, 44100, 66150});
    struct Case {
        int index;
        float window;
        std::vector<std::pair<int, float>> visits;
    };
    const Case cases[] = {
        {1, 1.0f, {{0, 0.5f}, {1, 0.0f}, {2, -0.5f}}},
        {0, 1.0f, {{0, 0.0f}, {1, -0.5f}}},
        {3, 0.5f, {{3, 0.0f}}},
        {3, 10.0f, {{0, 1.5f}, {1, 1.0f}, {2, 0.5f}, {3, 0.0f}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, float>> visits;
        song.ForEachCommandAround(0, c.index, c.window, [&](int k, SongCommand* command, float dt) {
            EXPECT_EQ(command, song.m_PlayerCommands[0][static_cast<size_t>(k)].get());
            visits.emplace_back(k, dt);
        });
        EXPECT_EQ(visits, c.visits) << c.index << " " << c.window;
    }
    bool called = false;
    song.ForEachCommandAround(0, 4, 1.0f, [&](int, SongCommand*, float) { called = true; });  // no such command
    song.ForEachCommandAround(1, 0, 1.0f, [&](int, SongCommand*, float) { called = true; });  // no list
    EXPECT_FALSE(called);
}

TEST(SongCommandLookups, FindOrCreateCommand) {
    Song song;  // 128 BPM without an entry
    SetTimes(song, {});
    song.m_PlayerCommands[0].push_back(std::make_unique<SongCommand>(0, Position(0.0f)));
    // At 128 BPM beat 1 is 60 / 128 * 44100 = 20671.875 samples, cut to 20671.
    song.m_PlayerCommands[0].push_back(std::make_unique<SongCommand>(20671, Position(1.0f)));
    Song::CommandList fresh;
    EXPECT_EQ(song.FindOrCreateCommand(Position(1.0f), 0, fresh).get(), song.m_PlayerCommands[0][1].get());
    EXPECT_TRUE(fresh.empty());
    // Fresh commands are not searched: two asks for one new position make two.
    std::unique_ptr<SongCommand>& made = song.FindOrCreateCommand(Position(2.5f), 0, fresh);
    // The reference is to the element inside fresh, so a later insertion may invalidate it; made
    // is not read after the next call.
    EXPECT_EQ(&made, &fresh.back());
    song.FindOrCreateCommand(Position(2.5f), 0, fresh);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_NE(fresh[0].get(), fresh[1].get());
    const SongCommand& c = *fresh[0];
    EXPECT_EQ(c.m_Time, static_cast<int64_t>(60.0 / 128.0 * 2.5 * 44100.0));
    EXPECT_FLOAT_EQ(c.m_Position.value, 2.5f);
    EXPECT_EQ(c.m_Index, 0);
    EXPECT_EQ(c.m_NoteCount, 0);
    EXPECT_EQ(c.m_BarNumber, -1);
    EXPECT_TRUE(c.m_Notes.empty());
}

#include <gtest/gtest.h>

#include <memory>

#include "song/Song.h"

TEST(SongCommandLookups, FindCommandsInRange) {
    Song song;
    int first = -7, last = -7, nearest = -7;
    EXPECT_FALSE(song.FindCommandsInRange(0, 100, first, last, nearest, 0));  // no commands
    EXPECT_EQ(nearest, -1);
    for (int64_t t : {0, 100, 200, 300}) song.m_PlayerCommands[0].push_back(std::make_unique<SongCommand>(t, Position{}));

    struct Case {
        int64_t from, to;
        bool found;
        int first, last, nearest;
    };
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

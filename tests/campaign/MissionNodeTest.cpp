/*
 * Checks that MissionNode::ShuffleLanes rewrites the button types of a command's notes in place,
 * as the mission's modifier numbers ask. Modifiers 13 and 14 must give a permutation of the lanes,
 * 15 a fixed exchange, and a mission without modifiers or a null mission must change nothing. Each
 * run starts from a new command out of AllTypes and reads the outcome back through TypesOf.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "campaign/MissionNode.h"
#include "platform/Time.h"
#include "song/SongCommand.h"

namespace {

// One command holding one note of each type -1..9.
std::vector<std::unique_ptr<SongCommand>> AllTypes() {
    std::vector<std::unique_ptr<SongCommand>> commands;
    commands.push_back(std::make_unique<SongCommand>(0, Position(0.0f)));
    for (int type = -1; type <= 9; ++type) {
        SongNote n;
        n.m_ButtonType = type;
        commands.back()->m_Notes.push_back(n);
    }
    return commands;
}

// Keeps the notes' order, so the entry at index i belongs to the note that began as type i - 1.
std::vector<int> TypesOf(const std::vector<std::unique_ptr<SongCommand>>& commands) {
    std::vector<int> types;
    for (const SongNote& n : commands[0]->m_Notes) types.push_back(n.m_ButtonType);
    return types;
}

}  // namespace

TEST(MissionNode, ShuffleLanes) {
    platform::FakeClock clock;
    platform::ScopedClockSource scoped(&clock);
    struct Case {
        std::vector<int> modifiers;
        int size;  // lanes that are permuted
    };
    const Case cases[] = {{{13}, 4}, {{14}, 9}, {{13, 14}, 9}};
    for (const Case& c : cases) {
        for (uint64_t tick = 0; tick < 40; ++tick) {
            // The step grows with the tick (0, 7919, 15838 ms and so on), so the runs see unevenly
            // spaced times.
            clock.AdvanceMs(tick * 7919);
            MissionNode mission;
            mission.m_Modifiers = c.modifiers;
            auto commands = AllTypes();
            MissionNode::ShuffleLanes(&mission, commands);
            const std::vector<int> types = TypesOf(commands);
            // A permutation of the lanes that keeps the last one in place.
            std::vector<int> lanes(types.begin() + 1, types.begin() + 1 + c.size);
            // Sorted, the lanes must read 0, 1, 2 up to size - 1, which fails if a lane is lost or
            // doubled.
            std::vector<int> sorted = lanes;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < c.size; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
            EXPECT_EQ(lanes.back(), c.size - 1);
            // Music notes and the types beyond the set keep theirs.
            EXPECT_EQ(types[0], -1);
            // With 13 alone this covers types 4 to 9; with 14 only type 9 is left.
            for (int type = c.size; type <= 9; ++type) EXPECT_EQ(types[static_cast<size_t>(type + 1)], type);
        }
    }

    MissionNode swap;
    swap.m_Modifiers = {15};
    auto commands = AllTypes();
    MissionNode::ShuffleLanes(&swap, commands);
    // Types 0 to 3 change places with 5 to 8, while -1, 4 and 9 stay.
    EXPECT_EQ(TypesOf(commands), (std::vector<int>{-1, 5, 6, 7, 8, 4, 0, 1, 2, 3, 9}));

    MissionNode plain;
    commands = AllTypes();
    MissionNode::ShuffleLanes(&plain, commands);
    MissionNode::ShuffleLanes(nullptr, commands);
    EXPECT_EQ(TypesOf(commands), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

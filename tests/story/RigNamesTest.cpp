/*
 * Checks the lookup from a rig's short name to its index, and the three tables that lead from an
 * index back to text. Both sides use the indices 0 to 6 for the rigs and 65535 for none, so a
 * change to one must be matched in the other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "story/RigNames.h"

TEST(RigNames, LookUpByShortNameIsExact) {
    struct Case {
        std::string name;
        int index;
    };
    const Case cases[] = {
        {"Brivo", 6}, {"Ruzezi", 0}, {"ruzezi", -1}, {"None", 65535}, {"", -1}, {"Brivo ", -1}, {"Briv", -1},
    };
    // Not found is -1, which differs from "None", a real entry at 65535. Case and trailing spaces
    // count.
    for (const Case& c : cases) EXPECT_EQ(GetRigIndexByName(c.name.data(), c.name.size()), c.index) << c.name;
    // The length decides, not a terminating zero.
    EXPECT_EQ(GetRigIndexByName("BotX", 3), 4);
    EXPECT_EQ(GetRigIndexByName(nullptr, 0), -1);
}

TEST(RigNames, TablesWalkTheRigsThenNoneAndDescribeEachRig) {
    const std::vector<int32_t> order = {0, 1, 2, 3, 4, 5, 6, 65535};
    for (const auto* table : {&g_RigShortNames, &g_RigDisplayNames, &g_RigDescriptions}) {
        std::vector<int32_t> keys;
        for (const auto& [key, text] : *table) keys.push_back(key);
        EXPECT_EQ(keys, order);
    }
    // A 16-bit none looks up "None" everywhere.
    const int32_t none = static_cast<uint16_t>(0xFFFF);
    EXPECT_EQ(g_RigShortNames.at(none), "None");
    EXPECT_EQ(g_RigDisplayNames.at(none), "None");
    EXPECT_EQ(g_RigDescriptions.at(none), "None");
    EXPECT_EQ(g_RigDisplayNames.at(1), "Reridoda's Rig");
    EXPECT_EQ(g_RigDisplayNames.at(5), "Rivorare Rig");
    for (int rig = 0; rig < 7; ++rig) {
        const std::string& text = g_RigDescriptions.at(rig);
        SCOPED_TRACE(text);
        // Searching backwards from position 0 can match only at the very start.
        EXPECT_EQ(text.rfind(g_RigDisplayNames.at(rig), 0), 0u) << "opens with the display name";
        EXPECT_GE(text.size(), 240u);
        EXPECT_LE(text.size(), 600u);
        int sentences = 0;
        // Counts full stops, so one inside an abbreviation counts too.
        for (char c : text) sentences += c == '.';
        EXPECT_GE(sentences, 3);
        EXPECT_LE(sentences, 7);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(text.find('['), std::string::npos);
    }
}

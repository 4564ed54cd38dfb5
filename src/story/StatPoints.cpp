/*
 * Supplies the fixed names, help lines and credit prices for the rig stats. Each lookup checks its
 * index first, so no value reads past a table.
 */
#include "story/StatPoints.h"

namespace {

constexpr int32_t kPrices[20] = {100,  150,  300,   500,   750,   1050,  1400,  1800,  2500,  5000,
                                 8000, 11000, 14000, 17000, 20000, 23000, 26000, 29000, 32000, 35000};

}  // namespace

std::string StatName(int stat) {
    static const char* const kNames[kStatCount] = {"HEALTH", "GRIP", "TOP SPEED", "ACCELERATION"};
    return stat >= 0 && stat < kStatCount ? kNames[stat] : "";
}

const char* StatHelpText(int stat) {
    static const char* const kHelp[kStatCount] = {
        "Increases your health pool.\nUse this for dangerous environments.",
        "Reduces sliding on turns.\nHelps to maintain speed on curvy tracks.",
        "Increases your top speed.\nThis is best if you can maintain your speed.",
        "Increases your acceleration.\nThis is best if you will be slowed often."};
    return stat >= 0 && stat < kStatCount ? kHelp[stat] : "";
}

int32_t StatPointPrice(int32_t index) {
    // As unsigned, -1 becomes 4294967295 and takes the last branch: 35000, as for 19 and above.
    // Index 0 costs 100 and index 9 costs 5000.
    const uint32_t i = static_cast<uint32_t>(index);
    return i < 19 ? kPrices[i] : kPrices[19];
}

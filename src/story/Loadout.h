#pragma once
#include <cstdint>

class Campaign;

// The loadout's stat-point budget.
class Loadout {
public:
    // The campaign's "rigStatPoints" less the four allocated points; negative
    // when more are allocated than the budget allows. Without a campaign the
    // budget is the default 10.
    static int32_t PointsRemaining(const int32_t points[4], const Campaign* campaign);
};

/*
 * Subtracts four allocated stat points from a campaign's budget: 10 less 3+3+2+1 leaves 1.
 */
#include "story/Loadout.h"

#include "campaign/Campaign.h"

int32_t Loadout::PointsRemaining(const int32_t points[4], const Campaign* campaign) {
    const int32_t budget = campaign ? campaign->m_StatPointsBought : 0;
    return budget - (points[0] + points[1] + points[2] + points[3]);
}

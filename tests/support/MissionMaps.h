#pragma once
#include "campaign/MissionNode.h"

namespace testsupport {

// Empties the global mission maps back to their start: "Default" alone, no
// pools, no grid.
inline void ClearMissionMaps() {
    g_CampaignMissions = {{"Default", {}}};
    g_CampaignMissionsByName = {{"Default", {}}};
    g_MissionPools.clear();
    g_MissionPoolsByName.clear();
    g_BonusObjectivePools.clear();
    g_MissionGrid.clear();
}

}  // namespace testsupport

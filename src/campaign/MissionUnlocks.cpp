#include "campaign/MissionUnlocks.h"

MissionNode* FindMissionUnlockingTrack(const std::string& key) {
    (void)key;
    return nullptr;
}

void ReapplyAllMissionUnlocks() {}

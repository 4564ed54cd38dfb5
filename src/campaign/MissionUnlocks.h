#pragma once
#include <string>

class MissionNode;

// The mission of the current campaign whose unlocks hold "track:" + key, or
// null. Campaign unlock lists come with the campaign files: none yet.
MissionNode* FindMissionUnlockingTrack(const std::string& key);

#pragma once
#include <string>

class MissionNode;

// The mission of the current campaign whose unlocks hold "track:" + key, or
// null. Campaign unlock lists come with the campaign files: none yet.
MissionNode* FindMissionUnlockingTrack(const std::string& key);

// Applies again the unlock keys of every mission of every campaign that holds a
// medal at any mission difficulty. Campaign missions come with the campaign
// files: none yet, so nothing is unlocked.
void ReapplyAllMissionUnlocks();

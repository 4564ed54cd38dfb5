#pragma once
#include <string>

class Campaign;
class MissionNode;

// The first mission of the current campaign whose unlocks hold "track:" + key,
// or null (the arcade list's lock hints).
MissionNode* FindMissionUnlockingTrack(const std::string& key);

// The one interpreter of a mission's unlock keys: the campaign's own keys, the
// game-wide abilities, songs, items, rig classes, rig skins and badges. True
// when the key took effect as a new unlock.
bool ApplyUnlockKey(bool reapply, std::string key, Campaign& campaign, MissionNode& mission);

// Applies again the unlock keys of every mission of every campaign that holds a
// medal at any tier, so unlocks the progress file does not keep come back at
// each start. Queues, saves and announces nothing.
void ReapplyAllMissionUnlocks();

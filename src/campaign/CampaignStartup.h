#pragma once
#include <string>

class Car;
class MissionNode;

// The campaign steps of the start-up loading and the mission narrations the
// loading screens speak. The campaigns issue fills them; until then they read
// nothing and speak empty texts.

// Reads the campaigns of every content folder.
void DigUpCampaigns();
// Reads the progress file and every mission file into missions.
void LoadMissions();
// The mission screen's shared header texts (end of the start-up asset step).
void InitMissionScreenTexts();
// The spoken objectives and modifiers of a mission.
std::string NarrateObjectives(const MissionNode* mission);
// The spoken pre-race information (next track, rating, rivals, rig).
std::string NarratePreRace(const MissionNode* mission);
// The spoken objective results of a finished race of the mission for the rig.
// The requirements' own result texts come with the campaigns.
std::string NarrateObjectiveResults(const MissionNode* mission, const Car& rig, bool success);

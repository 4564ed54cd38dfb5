#include "campaign/CampaignStartup.h"

void DigUpCampaigns() {}

void LoadMissions() {}

void InitMissionScreenTexts() {}

std::string NarrateObjectives(const MissionNode* mission) {
    (void)mission;
    return {};
}

std::string NarratePreRace(const MissionNode* mission) {
    (void)mission;
    return {};
}

#include "campaign/CampaignStartup.h"

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "core/Game.h"
#include "race/Car.h"

void DigUpCampaigns() {}

void LoadMissions() {
    // The missions themselves come with the campaigns; the progress part reads
    // what exists of it already.
    const nlohmann::json root = LoadProgressDocument();
    Game* game = Game::Get();
    if (!game) return;
    if (root.is_null()) {
        for (const auto& campaign : game->m_Campaigns) campaign->m_HasState = false;
        return;
    }
    ReadProgressDocument(root);
}

void InitMissionScreenTexts() {}

std::string NarrateObjectives(const MissionNode* mission) {
    (void)mission;
    return {};
}

std::string NarratePreRace(const MissionNode* mission) {
    (void)mission;
    return {};
}

std::string NarrateObjectiveResults(const MissionNode* mission, const Car& rig, bool success) {
    (void)rig;
    (void)success;
    if (!mission) return {};
    Game* game = Game::Get();
    const int32_t* tier = game ? game->CurrentMissionDifficulty() : nullptr;
    const int t = tier ? *tier : 1;
    std::string text = mission->RequirementsFor(t).size() >= 2 ? "MISSION OBJECTIVES, " : "MISSION OBJECTIVE, ";
    const auto& bonus = mission->BonusObjectivesFor(t);
    if (!bonus.empty()) {
        text += bonus.size() == 1 ? "BONUS OBJECTIVE, " : "BONUS OBJECTIVES, ";
        for (const BonusObjective& objective : bonus)
            text += objective.description + ", " + (objective.done ? "complete. " : "not complete. ");
    }
    return text;
}

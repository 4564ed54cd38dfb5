#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ScreenMessage.h"

// The global mission maps as the program starts them: only "Default", empty.
inline void ClearMissionMaps() {
    g_CampaignMissions = {{"Default", {}}};
    g_CampaignMissionsByName = {{"Default", {}}};
    g_MissionPools.clear();
    g_MissionPoolsByName.clear();
    g_BonusObjectivePools.clear();
    g_MissionGrid.clear();
}

// The on-screen messages posted so far, taken off the game's queue.
inline std::vector<std::string> TakeScreenMessages(Game& game) {
    std::vector<std::string> texts;
    std::unique_ptr<ScreenMessage> message;
    while (game.m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
    return texts;
}

inline bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

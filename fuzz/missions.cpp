// A whole missions.json through both start-up steps: the campaign discovery of
// an expansion pack and the mission reading of the base content and the pack.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignStartup.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = fuzz::TheGame();
    if (!fuzz::Write("Songs/missions.json", data, size)) return 0;
    if (!fuzz::Write("DLC/FuzzPack/Songs/missions.json", data, size)) return 0;
    g_CampaignMissions = {{"Default", {}}};
    g_CampaignMissionsByName = {{"Default", {}}};
    g_MissionPools.clear();
    g_MissionPoolsByName.clear();
    g_BonusObjectivePools.clear();
    game.m_CurrentCampaign = nullptr;
    game.m_Campaigns.resize(1);
    game.SetCurrentCampaign(game.m_Campaigns.front().get());
    game.m_ContentRoots = {"", "FuzzPack"};
    game.m_DlcFolderByName = {{"FuzzPack", "FuzzPack"}};
    DigUpCampaigns();
    LoadMissions();
    for (const auto& [name, missions] : g_CampaignMissions)
        for (const auto& mission : missions)
            for (int32_t d : mission->m_SongDifficulty)
                if (d < 0 || d > 4) __builtin_trap();
    return 0;
}

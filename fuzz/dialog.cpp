// A whole dialog.json through the start-up loading, then every mission's story
// played line by line (prolog and epilog) and every event of its race list fired.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "render/Particle.h"
#include "story/DialogScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = fuzz::TheGame();
    if (!fuzz::Write("Songs/dialog.json", data, size)) return 0;
    game.m_ContentRoots = {""};
    game.LoadDialogJson();
    // Cleared before the resize, which can destroy the campaign this pointer refers to.
    game.m_CurrentCampaign = nullptr;
    game.m_Campaigns.resize(1);
    game.m_Campaigns.front()->m_Name = "Default";
    game.SetCurrentCampaign(game.m_Campaigns.front().get());
    const nlohmann::json campaign = (*game.m_DialogData)["Default"];
    auto missions = campaign.is_object() ? campaign.find("missions") : campaign.end();
    // A document of another shape ends the input here. The iterator points into the local copy of
    // the campaign, which therefore has to outlive the loop below.
    if (!campaign.is_object() || missions == campaign.end() || !missions->is_array()) return 0;
    t_ThreadRole = 1;
    game.m_PlayProlog = true;
    game.m_PlayEpilog = true;
    for (const nlohmann::json& entry : *missions) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
        MissionNode mission;
        mission.m_Name = entry["name"].get<std::string>();
        mission.m_SharedEpilog = {mission.m_Name};
        // Points at a local of this loop pass, so it is reset before the mission goes out of
        // scope. The continue further down belongs to the inner loop and cannot skip that reset.
        t_CurrentMission = &mission;
        for (bool prolog : {true, false}) {
            DialogScreen screen(prolog);
            // Each call shows one line or ends the story; ending is only noted.
            screen.m_InSetUp = true;
            // The bound stops a story that never reaches its end from hanging the run.
            for (size_t guard = 0; !screen.m_FinishPending && guard < 100000; ++guard) screen.NextLine();
        }
        for (const char* list : {"dialog", "callAndResponseDialog"}) {
            {
                // Held only for the swap and released before events are fired. A missing list
                // becomes null, so the previous list's lines are not played again.
                std::lock_guard<std::mutex> lock(game.m_DialogMutex);
                *game.m_DialogLines = entry.contains(list) ? entry[list] : nlohmann::json();
            }
            if (!game.m_DialogLines->is_array()) continue;
            for (const nlohmann::json& line : *game.m_DialogLines)
                if (line.is_object() && line.contains("onEvent") && line["onEvent"].is_string())
                    game.TriggerDialogEvent(line["onEvent"].get<std::string>(), false);
            ClearParticles();
        }
        t_CurrentMission = nullptr;
    }
    // The game outlives this input, so texts left here would pile up over the run.
    game.ClearTerminalTexts();
    return 0;
}

// The story's start-up step: every content root's dialog.json into the dialog
// data by campaign name.
#include <nlohmann/json.hpp>

#include "campaign/CampaignStartup.h"
#include "core/Game.h"
#include "core/MessageChannel.h"
#include "story/DialogJson.h"

void MergeDialogFile(std::map<std::string, nlohmann::json>& data, const nlohmann::json& file) {
    auto campaign = file.is_object() ? file.find("campaign") : file.end();
    const std::string key =
        file.is_object() && campaign != file.end() && campaign->is_string() ? campaign->get<std::string>() : "Default";
    nlohmann::json& entry = data[key];
    auto fileMissions = file.is_object() ? file.find("missions") : file.end();
    auto entryMissions = entry.is_object() ? entry.find("missions") : entry.end();
    // The first file of a campaign is kept whole; later ones add their missions.
    if (file.is_object() && entry.is_object() && fileMissions != file.end() && fileMissions->is_array() &&
        entryMissions != entry.end() && entryMissions->is_array()) {
        for (const auto& mission : *fileMissions) entryMissions->push_back(mission);
    } else {
        entry = file;
    }
}

void Game::LoadDialogJson() {
    m_DialogData->clear();
    for (const std::string& root : m_ContentRoots) {
        std::string text;
        if (!ReadPackFile(root, "dialog.json", text)) {
            GetDebugChannel() << "failed to load dialog.json\n";
            continue;
        }
        nlohmann::json file;
        // "failed to load dialog.json" and the parser's text; the other roots go on.
        if (!ParsePackJson(text, "dialog.json", root, file)) continue;
        MergeDialogFile(*m_DialogData, file);
    }
}

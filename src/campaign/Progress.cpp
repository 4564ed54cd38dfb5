#include "campaign/Progress.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "platform/Paths.h"

using json = nlohmann::json;

namespace {

// The first save of a run always keeps a copy of the file it replaces.
bool g_ProgressSavedThisRun = false;

void RotateProgressCopies() {
    const std::string folder = platform::NativePath(GameFolderPath() + "\\saves");
    if (folder.empty()) return;
    const auto copy = [&](int n) { return folder + "/oldprogress" + std::to_string(n) + ".json"; };
    std::error_code error;
    std::filesystem::remove(copy(10), error);
    for (int n = 9; n >= 1; --n) {
        if (std::filesystem::exists(copy(n), error)) std::filesystem::rename(copy(n), copy(n + 1), error);
    }
    const std::string current = platform::NativePath(ProgressFilePath());
    if (std::filesystem::exists(current, error))
        std::filesystem::copy_file(current, copy(1), std::filesystem::copy_options::overwrite_existing, error);
}

const json* ObjectMember(const json& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

PlayableBase* FindPlayableByKey(const std::string& key) {
    if (SongData* song = FindSongByKey(key)) return song;
    return FindCourse(key);
}

}  // namespace

std::string ProgressFilePath() { return GameFolderPath() + "\\saves\\progress.json"; }

json LoadProgressDocument() {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(ProgressFilePath(), bytes)) return json();
    const std::string text(bytes.begin(), bytes.end());
    if (FileSystem::JsonNestingTooDeep(text)) {
        Logger::Get() << "invalid JSON in saves\\progress.json: nested deeper than " << FileSystem::kMaxJsonDepth
                      << " levels; progress read as missing\n";
        return json();
    }
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        Logger::Get() << "invalid JSON in saves\\progress.json; progress read as missing\n";
        return json();
    }
    return root;
}

void ReadProgressDocument(const json& root) {
    Game* game = Game::Get();
    if (!game || !root.is_object()) return;
    game->m_TotalPlayTimeSeconds = JsonGetFloatOr(root, "totalPlayTimeSeconds", 0.0f);
    for (const auto& campaign : game->m_Campaigns) {
        const std::string key = "campaign-" + campaign->m_Name;
        const json* object = ObjectMember(root, key);
        // Files from before campaigns had their own objects keep "Default" at the root.
        if (!object && campaign->m_Name == "Default" && !root.contains(key)) object = &root;
        if (!object) continue;
        if (object->contains("progress") && (*object)["progress"].is_array()) campaign->m_Started = true;
        campaign->m_Credits = std::max(JsonGetIntOr(*object, "credits", 0), 0);
        campaign->m_MissionDifficulty = JsonGetIntOr(*object, "missionDifficulty", 1);
    }
    if (const json* unlocks = ObjectMember(root, "unlocks")) {
        game->m_UnlockedShop = JsonGetBoolOr(*unlocks, "shop", false);
        if (unlocks->contains("rigClass")) {
            switch (JsonGetIntOr(*unlocks, "rigClass", 0)) {
                case 1: game->m_HighestUnlockedDifficulty = 2; break;
                case 2: game->m_HighestUnlockedDifficulty = 3; break;
                case 3:
                case 4: game->m_HighestUnlockedDifficulty = 4; break;
                default: break;
            }
        } else {
            game->m_HighestUnlockedDifficulty = std::clamp(JsonGetIntOr(*unlocks, "difficulty", 2), 0, 4);
        }
        game->m_HighestUnlockedRivalDifficulty =
            std::min(JsonGetIntOr(*unlocks, "rivalDifficulty", game->m_HighestUnlockedRivalDifficulty), 7);
    }
    if (const auto key = JsonGetOptionalString(root, "lastPlayedSong"))
        game->m_LastSelectedPlayable = FindPlayableByKey(*key);
    game->m_SavedRaceType = JsonGetIntOr(root, "raceType", 1);
    game->m_SavedRivalDifficulty = std::min(JsonGetIntOr(root, "rivalDifficulty", game->m_SavedRivalDifficulty),
                                            game->m_HighestUnlockedRivalDifficulty);
    game->m_SavedNumRivals = JsonGetIntOr(root, "numRivals", game->m_SavedNumRivals);
    const std::string name = JsonGetOptionalString(root, "campaign").value_or("Default");
    if (Campaign* campaign = game->FindCampaignByName(name)) game->SetCurrentCampaign(campaign);
}

void SaveProgress(bool backup) {
    Game* game = Game::Get();
    if (!game) return;
    platform::CreateDirectoryWin(GameFolderPath() + "\\saves");
    if (!g_ProgressSavedThisRun || backup) RotateProgressCopies();
    g_ProgressSavedThisRun = true;

    json old = LoadProgressDocument();
    if (!old.is_object()) old = json::object();
    json root = json::object();
    for (const auto& campaign : game->m_Campaigns) {
        const std::string key = "campaign-" + campaign->m_Name;
        // Keys this game does not write, and the mission records, stay as they were.
        json object = ObjectMember(old, key) ? old[key] : json::object();
        if (!object.contains("progress") || !object["progress"].is_array()) object["progress"] = json::array();
        object["credits"] = campaign->m_Credits;
        object["missionDifficulty"] = campaign->m_MissionDifficulty;
        root[key] = std::move(object);
    }
    root["unlocks"] = {{"difficulty", game->m_HighestUnlockedDifficulty},
                       {"rivalDifficulty", game->m_HighestUnlockedRivalDifficulty},
                       {"shop", game->m_UnlockedShop}};
    root["totalPlayTimeSeconds"] = game->m_TotalPlayTimeSeconds;
    if (const PlayableBase* last = game->m_LastSelectedPlayable.load()) root["lastPlayedSong"] = last->GetKey();
    root["raceType"] = game->m_SavedRaceType;
    root["rivalDifficulty"] = game->m_SavedRivalDifficulty;
    root["numRivals"] = game->m_SavedNumRivals;
    root["campaign"] = game->m_CurrentCampaign ? game->m_CurrentCampaign->m_Name : std::string("Default");

    std::string failedStep;
    if (!FileSystem::WriteFileAtomically(platform::NativePath(ProgressFilePath()), root.dump(), &failedStep)) {
        Logger::Get() << FileSystem::SaveFailureText(failedStep) << " saves\\progress.json: " << failedStep << "\n";
        return;
    }
    if (game->m_CurrentCampaign) game->m_CurrentCampaign->m_Started = true;
}

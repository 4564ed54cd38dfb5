/*
 * Builds the campaigns at start-up, fills them with missions, and prepares the mission screen's
 * fixed words and fonts. DigUpCampaigns creates or updates a campaign for each expansion's
 * missions.json; LoadMissions then reads the content roots' files and hands each to the campaign
 * it names. DigUpCampaigns has to come first: LoadMissions creates no campaign, and the
 * random-layout flag decides where a campaign's missions are stored. Both fetch through
 * ReadPackFile and ParsePackJson, and a pack that fails is skipped without stopping the others.
 */
#include "campaign/CampaignStartup.h"

#include <nlohmann/json.hpp>

#include <sstream>

#include "campaign/Campaign.h"
#include "campaign/MissionFile.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreenTexts.h"
#include "campaign/Progress.h"
#include "campaign/VelmoraDiveCampaign.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

namespace {

std::string PackLabel(const std::string& pack) { return pack.empty() ? std::string("the base content") : pack; }

}  // namespace

bool ReadPackFile(const std::string& pack, const char* file, std::string& text) {
    const Game* game = Game::Get();
    const std::string resolved = FileSystem::ResolvePath(std::string("Songs\\") + file, nullptr, pack);
    std::stringstream stream;
    // The order of the tests matters: the asset folder is read through the game pointer only after
    // that pointer is known to be set. On failure the caller's text is left as it was.
    if (!game || resolved.empty() || !FileSystem::ReadFileToStream(stream, game->m_AssetFolder + resolved)) return false;
    text = stream.str();
    return true;
}

bool ParsePackJson(const std::string& text, const char* file, const std::string& pack, nlohmann::json& root) {
    std::string error;
    // The nesting is checked on the raw text, before the parser builds anything from it. A file
    // refused here shares the log line below with one the parser rejects.
    if (FileSystem::JsonNestingTooDeep(text)) {
        error = "nested too deep";
    } else {
        try {
            // A parse that throws never reaches the assignment, so on failure root keeps what the
            // caller put in it.
            root = nlohmann::json::parse(text);
            return true;
        } catch (const nlohmann::json::exception& e) {
            error = e.what();
        }
    }
    Logger::Get() << "failed to load " << file << " of " << PackLabel(pack) << ": " << error << "\n";
    return false;
}

void DigUpCampaigns() {
    Game* game = Game::Get();
    if (!game) return;
    Logger& log = Logger::Get();
    log << "DigUpCampaigns()\n";
    for (const auto& [name, folder] : game->m_DlcFolderByName) {
        log << "\tdlc name " << name << "\n";
        log << "\tdlc folder " << folder << "\n";
        std::string text;
        if (!ReadPackFile(folder, "missions.json", text)) {
            log << "\tdidn't find a missions.json\n";
            continue;
        }
        nlohmann::json root;
        // A file that does not parse creates no campaign, while one that parses to something other
        // than an object goes on and gets the defaults.
        if (!ParsePackJson(text, "missions.json", folder, root)) continue;
        if (!root.is_object()) log << "\tmissions.json is not an object: the campaign defaults\n";
        const std::string campaignName = JsonGetOptionalString(root, "campaign").value_or("Default");
        log << "\tcampaign name " << campaignName << "\n";
        // Several expansions may name the same campaign, and files without a name share "Default".
        // They all end up on one object instead of making duplicates.
        Campaign* campaign = game->FindCampaignByName(campaignName);
        if (campaign) {
            log << "\tfound existing campaign\n";
        } else {
            log << "\tcreating new campaign\n";
            std::unique_ptr<Campaign> made =
                campaignName == "VelmoraDive" ? std::make_unique<VelmoraDiveCampaign>() : std::make_unique<Campaign>();
            made->m_Name = campaignName;
            // The game's list owns the campaign from here on; the raw pointer only serves the rest
            // of this pass. The name is set beforehand so that later folders can find the campaign
            // by it.
            campaign = game->m_Campaigns.emplace_back(std::move(made)).get();
            campaign->InitCredits();
        }
        // These keys are applied for every expansion of the campaign, so the last one read
        // decides: a second file without a title sets the title back to empty.
        campaign->m_Title = JsonGetOptionalString(root, "CampaignTitle").value_or("");
        campaign->m_RandomLayout = JsonGetBoolOr(root, "RandomLayout", false);
        campaign->m_HardHealthBar = JsonGetBoolOr(root, "HardHealthBar", false);
        RelaxedStore(campaign->m_EnableAirSupply, JsonGetBoolOr(root, "EnableAirSupply", false));
        campaign->m_FixedMissionDifficulty = JsonGetBoolOr(root, "FixedMissionDifficulty", false);
        // The fallback is the campaign's present value, not false, so a file that leaves the key
        // out keeps what the campaign's constructor or an earlier expansion set.
        campaign->m_ReplayableMissions = JsonGetBoolOr(root, "ReplayableMissions", campaign->m_ReplayableMissions);
        campaign->m_PackFolders.push_back(folder);
    }
}

void LoadMissions() {
    // The progress file first: each missions.json hands its campaign's object over.
    const nlohmann::json progress = LoadProgressDocument();
    Game* game = Game::Get();
    if (!game) return;
    Logger& log = Logger::Get();
    for (const std::string& pack : game->m_ContentRoots) {
        std::string text;
        if (!ReadPackFile(pack, "missions.json", text)) {
            log << "failed to load missions.json\n";
            continue;
        }
        nlohmann::json root;
        if (!ParsePackJson(text, "missions.json", pack, root)) continue;
        // Stricter than DigUpCampaigns, which accepts a non-object as a campaign with defaults:
        // here there would be no missions to read from it.
        if (!root.is_object()) {
            log << "missions.json of " << PackLabel(pack) << " is not an object, left out\n";
            continue;
        }
        const std::string name = JsonGetOptionalString(root, "campaign").value_or("Default");
        Campaign* campaign = game->FindCampaignByName(name);
        if (!campaign) {
            // Only the base content can name one: campaigns come from the expansions.
            log << "missions.json of " << PackLabel(pack) << " names campaign " << name
                << " that no expansion names, left out\n";
            continue;
        }
        ReadMissionsFile(*campaign, root, progress);
    }
    // Without a progress document nothing would set the started flags, so they are cleared on
    // every campaign. Otherwise the document is applied, after all missions exist for it to refer
    // to.
    if (progress.is_null()) {
        for (const auto& campaign : game->m_Campaigns) campaign->m_Started = false;
    } else {
        ReadProgressDocument(progress);
    }
    // The totals run over the missions of all packs, so they can be counted only after the last
    // file is in.
    CountCampaignEconomy();
    // A campaign that is already current is kept. With no campaigns at all the current one stays
    // unset, since front() may not be called on an empty list.
    if (!game->m_CurrentCampaign && !game->m_Campaigns.empty()) game->SetCurrentCampaign(game->m_Campaigns.front().get());
}

void InitMissionScreenTexts() {
    Game* game = Game::Get();
    if (!game) return;
    MissionScreenTexts& texts = g_MissionScreenTexts;
    FontInfo* bold = &game->m_FontRajdhaniBold;
    FontInfo* regular = &game->m_FontRajdhaniRegular;
    // The panel's headers share the size of the credits text on their row, and
    // its labels are smaller than their values: at their fixed places anything
    // larger runs into the key prompt or the value beside it.
    auto text = [&](RenderText& target, FontInfo* font, float size, const char* words) {
        target.SetFont(font, size, 1);
        target.SetString(words);
    };
    constexpr float kHeaderSize = 0.0111111f, kLabelSize = 0.0138889f, kValueSize = 0.0215278f;
    text(texts.m_MissionDifficultyHeader, bold, kHeaderSize, "MISSION DIFFICULTY");
    static constexpr const char* kTierWords[3] = {"STANDARD", "CHALLENGE", "ULTRA"};
    // The names are indexed from 0, one below the mission tiers, where 1 is standard and 3 is
    // ultra.
    for (int i = 0; i < 3; ++i) text(texts.m_TierNames[i], regular, kValueSize, kTierWords[i]);
    text(texts.m_MissionSelectHeader, bold, kHeaderSize, "MISSION SELECT");
    // Texts that change with the selected mission get only a font here; their words are set
    // elsewhere.
    texts.m_MissionTitle.SetFont(bold, 0.0520833f, 1);
    text(texts.m_TrackHeader, bold, kLabelSize, "TRACK");
    texts.m_TrackName.SetFont(regular, kValueSize, 1);
    text(texts.m_ArtistHeader, bold, kLabelSize, "ARTIST");
    texts.m_Artist.SetFont(regular, kValueSize, 1);
    text(texts.m_DifficultyHeader, bold, kLabelSize, "DIFFICULTY");
    texts.m_DifficultyName.SetFont(regular, kValueSize, 1);
    texts.m_Rating.SetFont(bold, 0.0416667f, 1);
    texts.m_RatingSuffix.SetFont(regular, kValueSize, 1);
}

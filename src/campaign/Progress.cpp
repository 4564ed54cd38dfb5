/*
 * Loads and stores the player's progress as one JSON document. LoadProgressDocument turns the file
 * into a JSON value, null when it cannot be used, and ReadProgressDocument spreads that value over
 * the Game, its campaigns, missions, items and songs, correcting many out-of-range numbers on the
 * way. SaveProgress takes the reverse path: it rotates the backup copies when due, reads the old
 * file again, merges each campaign into its old object and replaces the file in one step.
 * Campaigns, missions and songs must be loaded before reading, because saved names that match
 * nothing are skipped.
 */
#include "campaign/Progress.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "platform/Paths.h"
#include "race/Car.h"
#include "story/ItemCatalogue.h"
#include "story/LoadoutItem.h"
#include "story/RigNames.h"

using json = nlohmann::json;

namespace {

// The first save of a run always keeps a copy of the file it replaces.
bool g_ProgressSavedThisRun = false;

// Rig indices 0..6 are also bit positions in m_BadgeAndSkinMask.
constexpr int kPlayerRigs = 7;
// Indexed by tier. These names are the file format: changing one makes the values already saved
// under it unreadable.
const char* const kStateKeys[4] = {"casualstate", "standardstate", "challengestate", "ultrastate"};
// The ultra counters are spelled with a capital U, as old files have them.
const char* const kCounterTiers[4] = {"", "standard", "challenge", "Ultra"};
// Ranks and selected missions are kept for tiers 1 to 3 only, so the loops over these two tables
// start at 1.
const char* const kRankKeys[4] = {"", "standardRank", "challengeRank", "ultraRank"};
const char* const kSelectedKeys[4] = {"", "selectedMissionStandard", "selectedMissionChallenge", "selectedMissionUltra"};
// The order must match the indices of m_StatAllocations, since reading and writing pair the two by
// position.
const char* const kAllocationKeys[4] = {"rigStatPointsHealth", "rigStatPointsCornering", "rigStatPointsTopSpeed",
                                        "rigStatPointsAcceleration"};

// Built with backslashes; paths handed to std::filesystem go through platform::NativePath first.
std::string FolderPath() { return GameFolderPath() + "\\saves"; }

// Each step of the rotation may fail on its own; writing goes on regardless.
void RotateProgressCopies() {
    const std::string folder = platform::NativePath(FolderPath());
    if (folder.empty()) return;
    const auto copy = [&](int n) { return folder + "/oldprogress" + std::to_string(n) + ".json"; };
    const auto failed = [](const char* step, const std::string& path, const std::error_code& error) {
        Logger::Get() << "progress backup: could not " << step << " " << path << ": " << error.message()
                      << "; saving goes on\n";
    };
    // Copy 10 is the oldest and has to go before copy 9 can take its name. The error_code
    // overloads report failures here instead of throwing.
    std::error_code error;
    if (std::filesystem::exists(copy(10), error) && !std::filesystem::remove(copy(10), error))
        failed("delete", copy(10), error);
    // Runs from 9 down to 1 so that each target name has just been vacated: 9 becomes 10, then 8
    // becomes 9, until 1 becomes 2. Counting upwards would push the newest copy over the older
    // ones.
    for (int n = 9; n >= 1; --n) {
        if (!std::filesystem::exists(copy(n), error)) continue;
        std::filesystem::rename(copy(n), copy(n + 1), error);
        if (error) failed("rename", copy(n), error);
    }
    const std::string current = platform::NativePath(ProgressFilePath());
    // Copied rather than renamed, because SaveProgress still reads the current file afterwards to
    // merge it. On a first save there is no file yet and no copy is made.
    if (std::filesystem::is_regular_file(current, error)) {
        std::filesystem::copy_file(current, copy(1), std::filesystem::copy_options::overwrite_existing, error);
        if (error) failed("copy", current, error);
    }
}

// Gives null for a missing key and for a value that is not an object, so callers can probe a
// damaged document without exceptions. The pointer refers into the document and lasts only as long
// as that element does.
const json* Member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

const json* ObjectMember(const json& object, const char* key) {
    const json* m = Member(object, key);
    return m && m->is_object() ? m : nullptr;
}

const json* ArrayMember(const json& object, const char* key) {
    const json* m = Member(object, key);
    return m && m->is_array() ? m : nullptr;
}

// Songs are looked up before courses, so a song wins if both share a key.
PlayableBase* FindPlayableByKey(const std::string& key) {
    if (SongData* song = FindSongByKey(key)) return song;
    return FindCourse(key);
}

// A rig index of the seven player rigs by short name; -1 for anything else ("None" too).
int PlayerRigIndex(const std::string& name) {
    const int index = GetRigIndexByName(name.data(), name.size());
    return index >= 0 && index < kPlayerRigs ? index : -1;
}

// The cast maps a rig of -1 to 65535, the entry that also serves for rigs not in the table. That
// entry must exist, because at() throws without it.
std::string RigShortName(int16_t rig) {
    auto it = g_RigShortNames.find(static_cast<uint16_t>(rig));
    return it != g_RigShortNames.end() ? it->second : g_RigShortNames.at(65535);
}

// ---- Reading ----

void ReadMissionRecord(MissionNode& mission, const json& record) {
    // A missing state falls back to -1, which counts as not achieved.
    for (int t = 0; t < 4; ++t) mission.m_States[t] = JsonGetIntOr(record, kStateKeys[t], -1);
    // Objectives are matched by position, not by name, so reordering a mission's objectives would
    // move saved completions to the wrong ones. Taking the shorter length copes with a mission
    // that gained or lost objectives, and an entry that is not a boolean reads as not completed.
    if (const json* bonus = ArrayMember(record, "bonusObjectives")) {
        const size_t n = std::min(bonus->size(), mission.m_OptionalRequirements.size());
        for (size_t i = 0; i < n; ++i)
            if (mission.m_OptionalRequirements[i])
                mission.m_OptionalRequirements[i]->m_Completed = (*bonus)[i].is_boolean() && (*bonus)[i].get<bool>();
    }
    // Keys are the tier prefix joined to the counter name, such as "standardattempts" or
    // "Ultrafailures".
    for (int t = 1; t <= 3; ++t) {
        const std::string tier = kCounterTiers[t];
        mission.m_Attempts[t] = JsonGetIntOr(record, (tier + "attempts").c_str(), 0);
        mission.m_Successes[t] = JsonGetIntOr(record, (tier + "successes").c_str(), 0);
        mission.m_Failures[t] = JsonGetIntOr(record, (tier + "failures").c_str(), 0);
    }
    // Feedback is kept for tiers 1 and 2 only. The map is cleared before the lookup, so a record
    // without feedback leaves no counts from an earlier read.
    for (int t = 1; t <= 2; ++t) {
        std::map<std::string, int32_t>& counters = mission.m_Feedback[t];
        counters.clear();
        const json* feedback = ObjectMember(record, (MissionDifficultyName(t) + "feedback").c_str());
        if (!feedback) continue;
        for (auto it = feedback->begin(); it != feedback->end(); ++it)
            if (it->is_number()) counters[it.key()] = JsonGetIntOr(*feedback, it.key().c_str(), 0);
    }
    if (mission.m_RankedRivals)
        for (int t = 1; t <= 3; ++t) mission.m_Ranks[t] = JsonGetIntOr(record, kRankKeys[t], mission.m_Ranks[t]);
}

// "purchases": a level within the item's levels. A level past the last is the
// last; one below 0 (other than -1, never bought) is not bought.
void ReadPurchases(Campaign& campaign, const json& purchases) {
    // Clears the whole catalogue first, so an item missing from the saved purchases ends as not
    // bought.
    for (const auto& item : campaign.m_Items) {
        item->m_Purchased = false;
        item->m_Level = 0;
    }
    for (const auto& item : campaign.m_Items) {
        const json* value = Member(purchases, item->m_Name.c_str());
        if (!value || !value->is_number_integer()) continue;
        const int level = JsonGetIntOr(purchases, item->m_Name.c_str(), -1);
        if (level == -1) continue;
        // An item without a level list counts as having one level. With three levels the valid
        // range is 0..2, so a saved 5 is read as 2.
        const int levels = std::max(static_cast<int>(item->m_Levels.size()), 1);
        if (level < 0) {
            Logger::Get() << "progress: purchase of " << item->m_Name << " at level " << level
                          << " is below 0; read as not bought\n";
            continue;
        }
        item->m_Purchased = true;
        item->m_Level = level;
        if (level >= levels) {
            item->m_Level = levels - 1;
            Logger::Get() << "progress: purchase of " << item->m_Name << " at level " << level << " has only "
                          << levels << " levels; read as level " << item->m_Level << "\n";
        }
    }
}

// Fills one campaign from its saved object, then checks the values that depend on each other. The
// raw numbers have to be read before the checks at the end, which compare them with the mission
// count and the points bought.
void ReadCampaignObject(Campaign& campaign, const json& object) {
    MissionsByName& byName = GetCampaignMissionsByName(campaign.m_Name);
    if (const json* progress = ArrayMember(object, "progress")) {
        campaign.m_Started = true;
        for (const json& record : *progress) {
            if (!record.is_object()) continue;
            const auto name = JsonGetOptionalString(record, "missionname");
            // A record without a name gets the end iterator and is skipped, just like one whose
            // mission is not loaded.
            auto it = name ? byName.find(*name) : byName.end();
            if (it != byName.end() && it->second) ReadMissionRecord(*it->second, record);
        }
    }
    std::array<int32_t, 4>& selected = GetSelectedMissionIndices(campaign.m_Name);
    for (int t = 1; t <= 3; ++t) selected[t] = JsonGetIntOr(object, kSelectedKeys[t], t == 1 ? 0 : 1);
    campaign.m_Credits = std::max(JsonGetIntOr(object, "credits", 0), 0);
    campaign.m_RigClassUnlocked = std::clamp(JsonGetIntOr(object, "missionRigClass", 1), 1, 4);
    // Negatives read as 0: a negative count would lower the rig's health or
    // leave more points to spend than were bought.
    campaign.m_StatPointsBought = std::clamp(JsonGetIntOr(object, "rigStatPoints", 0), 0, 10);
    for (int s = 0; s < 4; ++s) campaign.m_StatAllocations[s] = std::max(JsonGetIntOr(object, kAllocationKeys[s], 0), 0);
    // Must come before unlockedItems: ReadPurchases resets m_Purchased on every item, and the next
    // block sets it again for unlocked items that need no purchase.
    if (const json* purchases = ObjectMember(object, "purchases")) ReadPurchases(campaign, *purchases);
    if (const json* unlocked = ArrayMember(object, "unlockedItems")) {
        for (const json& name : *unlocked) {
            if (!name.is_string()) continue;
            LoadoutItem* item = campaign.FindItemByName(name.get<std::string>());
            if (!item) continue;
            item->m_Locked = false;
            if (!item->m_NeedsPurchase) item->m_Purchased = true;
        }
    }
    // Slots missing from the object keep what they hold, while a name the catalogue does not know
    // empties its slot.
    if (const json* loadout = ObjectMember(object, "loadout")) {
        for (int slot = 0; slot < 4; ++slot)
            if (const auto name = JsonGetOptionalString(*loadout, ItemSlotName(slot).c_str()))
                campaign.m_Loadout[slot] = campaign.FindItemByName(*name);
    }

    // An index past the end falls back to the first mission: with 12 missions, 12 becomes 0. With
    // no missions the index is 0 as well, so users of it still have to check for an empty list.
    const int32_t missions = static_cast<int32_t>(GetCampaignMissions(campaign.m_Name).size());
    for (int32_t& index : selected)
        if (index < 0 || index >= missions) index = 0;
    // A single stat holds at most 5 points; a larger value is dropped to 0 rather than cut to 5.
    // This runs before the sum so that such a value does not count towards it.
    for (int32_t& points : campaign.m_StatAllocations)
        if (points > 5) points = 0;
    // A campaign that buys points per stat raises the allocations alone: the sum
    // says nothing about the points bought there.
    const int32_t allocated = std::accumulate(std::begin(campaign.m_StatAllocations), std::end(campaign.m_StatAllocations), 0);
    // Points spent must not exceed points bought. Allocations of 3, 3, 0 and 0 with 5 bought add
    // up to 6, so all four are cleared and the player has the 5 points to spend again.
    if (!campaign.BuysStatPointsPerStat() && allocated > campaign.m_StatPointsBought)
        std::fill(std::begin(campaign.m_StatAllocations), std::end(campaign.m_StatAllocations), 0);

    const int difficulty = JsonGetIntOr(object, "missionDifficulty", 1);
    campaign.m_MissionDifficulty = difficulty;
    if (difficulty < 0 || difficulty > 3) {
        Logger::Get() << "progress: campaign " << campaign.m_Name << " has missionDifficulty " << difficulty
                      << " outside 0..3; read as 1\n";
        campaign.m_MissionDifficulty = 1;
    }
}

void ReadUnlocks(Game& game, const json& unlocks) {
    game.m_UnlockedBoost = JsonGetBoolOr(unlocks, "boost", false);
    game.m_UnlockedSteering = JsonGetBoolOr(unlocks, "steering", false);
    game.m_UnlockedHyper = JsonGetBoolOr(unlocks, "hyper", false);
    game.m_UnlockedPassiveItems = JsonGetBoolOr(unlocks, "passiveItems", false);
    // Only a mission's unlock key gives active items.
    game.m_UnlockedActiveItems = false;
    game.m_UnlockedShop = JsonGetBoolOr(unlocks, "shop", false);
    // When present, "rigClass" decides the highest difficulty and "difficulty" is ignored: class 1
    // gives 2, class 2 gives 3, classes 3 and 4 give 4. Other values leave it as it was.
    // UnlocksObject writes only "difficulty", so the next save drops the class form.
    if (unlocks.contains("rigClass")) {
        switch (JsonGetIntOr(unlocks, "rigClass", 0)) {
            case 1: game.m_HighestUnlockedDifficulty = 2; break;
            case 2: game.m_HighestUnlockedDifficulty = 3; break;
            case 3:
            case 4: game.m_HighestUnlockedDifficulty = 4; break;
            default: break;
        }
    } else {
        game.m_HighestUnlockedDifficulty = std::clamp(JsonGetIntOr(unlocks, "difficulty", 2), 0, 4);
    }
    game.m_HighestUnlockedRivalDifficulty =
        std::min(JsonGetIntOr(unlocks, "rivalDifficulty", game.m_HighestUnlockedRivalDifficulty), 7);
    // Starts from bit 0, so the rig at index 0 is owned whatever the file says. Names that are not
    // player rigs add nothing.
    game.m_BadgeAndSkinMask = 1;
    if (const json* skins = ArrayMember(unlocks, "RigSkins"))
        for (const json& name : *skins)
            if (name.is_string())
                if (const int index = PlayerRigIndex(name.get<std::string>()); index >= 0)
                    game.m_BadgeAndSkinMask |= 1u << index;
    // The old fourth-act finale opened the hard songs.
    if (MissionNode* finale = FindCurrentCampaignMission("Mission4-4"); finale && finale->HasAnyMedal())
        game.m_HighestUnlockedDifficulty = std::max(game.m_HighestUnlockedDifficulty, 3);
}

// ---- Writing ----

json MissionRecord(const MissionNode& mission, json record) {
    record["missionname"] = mission.m_Name;
    for (int t = 0; t < 4; ++t) record[kStateKeys[t]] = mission.m_States[t];
    json bonus = json::array();
    // One entry per objective, with false for a null one, so positions still line up when
    // ReadMissionRecord pairs them by index.
    for (const auto& objective : mission.m_OptionalRequirements) bonus.push_back(objective && objective->m_Completed);
    record["bonusObjectives"] = std::move(bonus);
    for (int t = 1; t <= 3; ++t) {
        const std::string tier = kCounterTiers[t];
        record[tier + "attempts"] = mission.m_Attempts[t];
        record[tier + "successes"] = mission.m_Successes[t];
        record[tier + "failures"] = mission.m_Failures[t];
    }
    for (int t = 1; t <= 2; ++t) {
        json feedback = json::object();
        for (const auto& [key, count] : mission.m_Feedback[t]) feedback[key] = count;
        record[MissionDifficultyName(t) + "feedback"] = std::move(feedback);
    }
    if (mission.m_RankedRivals)
        for (int t = 1; t <= 3; ++t) record[kRankKeys[t]] = mission.m_Ranks[t];
    return record;
}

json CampaignObject(Campaign& campaign, json object) {
    // The old records are moved out, so object["progress"] is null until the finished array is put
    // back below.
    json progress = object.contains("progress") && object["progress"].is_array() ? std::move(object["progress"])
                                                                                 : json::array();
    // Each loaded mission's record is taken out and added again at the end, so records of missions
    // not loaded gather at the front. Reading applies records in file order and lets a later one
    // of the same name win, which is why the last one is the one merged.
    for (const auto& mission : GetCampaignMissions(campaign.m_Name)) {
        if (!mission) continue;
        json record = json::object();
        // The last record of the name is merged; earlier ones stay as they are.
        for (size_t i = progress.size(); i-- > 0;) {
            json& old = progress[i];
            const json* name = Member(old, "missionname");
            if (name && name->is_string() && name->get_ref<const std::string&>() == mission->m_Name) {
                record = std::move(old);
                progress.erase(progress.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        progress.push_back(MissionRecord(*mission, std::move(record)));
    }
    // Runs before the keys below are set, so where both write the same key, the value set here
    // wins.
    campaign.WriteProgress(object);
    object["progress"] = std::move(progress);
    const std::array<int32_t, 4>& selected = GetSelectedMissionIndices(campaign.m_Name);
    for (int t = 1; t <= 3; ++t) object[kSelectedKeys[t]] = selected[t];
    object["credits"] = campaign.m_Credits;
    object["missionDifficulty"] = campaign.m_MissionDifficulty;
    object["missionRigClass"] = campaign.m_RigClassUnlocked;
    object["rigStatPoints"] = campaign.m_StatPointsBought;
    for (int s = 0; s < 4; ++s) object[kAllocationKeys[s]] = campaign.m_StatAllocations[s];
    json purchases = json::object();
    json unlocked = json::array();
    // Only bought items appear under purchases, with their level; absence is how ReadPurchases
    // recognises an item that was not bought.
    for (const auto& item : campaign.m_Items) {
        if (item->m_Purchased) purchases[item->m_Name] = item->m_Level;
        if (!item->m_Locked) unlocked.push_back(item->m_Name);
    }
    object["purchases"] = std::move(purchases);
    object["unlockedItems"] = std::move(unlocked);
    json loadout = json::object();
    for (int slot = 0; slot < 4; ++slot)
        if (campaign.m_Loadout[slot]) loadout[ItemSlotName(slot)] = campaign.m_Loadout[slot]->m_Name;
    object["loadout"] = std::move(loadout);
    return object;
}

// Built only from the game's state, with nothing merged from the old file. The JSON library turns
// this list of name and value pairs into an object.
json UnlocksObject(const Game& game) {
    json skins = json::array();
    for (int rig = 0; rig < kPlayerRigs; ++rig)
        if (game.m_BadgeAndSkinMask & (1u << rig)) skins.push_back(g_RigShortNames.at(rig));
    return {{"boost", game.m_UnlockedBoost.Load()},
            {"steering", game.m_UnlockedSteering.Load()},
            {"hyper", game.m_UnlockedHyper.Load()},
            {"passiveItems", game.m_UnlockedPassiveItems.Load()},
            {"activeItems", game.m_UnlockedActiveItems.Load()},
            {"shop", game.m_UnlockedShop.Load()},
            {"difficulty", game.m_HighestUnlockedDifficulty},
            {"rivalDifficulty", game.m_HighestUnlockedRivalDifficulty},
            {"RigSkins", std::move(skins)}};
}

}  // namespace

// Makes the next SaveProgress rotate the copies again, as the first save of a run does.
void ForgetProgressSavedThisRun() { g_ProgressSavedThisRun = false; }

std::string ProgressFilePath() { return FolderPath() + "\\progress.json"; }

// Returns a null value, never an exception, for a file that cannot be read, is nested too deeply
// or does not parse. Depth is checked on the raw text before the parser sees it.
json LoadProgressDocument() {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(ProgressFilePath(), bytes)) return json();
    const std::string text(bytes.begin(), bytes.end());
    if (FileSystem::JsonNestingTooDeep(text)) {
        Logger::Get() << "invalid JSON in saves\\progress.json: nested deeper than " << FileSystem::kMaxJsonDepth
                      << " levels; progress read as missing\n";
        return json();
    }
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        Logger::Get() << "invalid JSON in saves\\progress.json; progress read as missing\n";
        return json();
    }
    return root;
}

// The order of the steps matters: campaigns first, then unlocks, then the choices that are checked
// against those unlocks, and the current campaign last. A root that is not an object changes
// nothing.
void ReadProgressDocument(const json& root) {
    Game* game = Game::Get();
    if (!game || !root.is_object()) return;
    game->m_TotalPlayTimeSeconds = JsonGetFloatOr(root, "totalPlayTimeSeconds", 0.0f);
    for (const auto& campaign : game->m_Campaigns) {
        const std::string key = "campaign-" + campaign->m_Name;
        const json* object = ObjectMember(root, key.c_str());
        // Files from before campaigns had their own objects keep "Default" at the root.
        if (!object && campaign->m_Name == "Default" && !root.contains(key)) object = &root;
        if (object) ReadCampaignObject(*campaign, *object);
    }
    // Comes after the campaigns because ReadUnlocks asks a mission for its medals, and before the
    // rig and rival choices below, which are limited by what is unlocked.
    if (const json* unlocks = ObjectMember(root, "unlocks")) ReadUnlocks(*game, *unlocks);
    // A saved rig is taken only if its skin bit is set; otherwise the player keeps the current
    // selection.
    for (int player = 0; player < 2; ++player) {
        const auto name = JsonGetOptionalString(root, player == 0 ? "RigSkin" : "RigSkin2");
        const int index = name ? PlayerRigIndex(*name) : -1;
        if (index >= 0 && (game->m_BadgeAndSkinMask & (1u << index)))
            game->m_SelectedRig[player] = static_cast<int16_t>(index);
    }
    // Only opens songs. One that is not listed keeps the lock it was loaded with.
    if (const json* songs = ArrayMember(root, "songUnlocks"))
        for (const json& key : *songs)
            if (key.is_string())
                if (SongData* song = FindSongByKey(key.get<std::string>())) song->m_Locked = false;
    const auto last = JsonGetOptionalString(root, "lastPlayedSong");
    game->m_LastSelectedPlayable = last ? FindPlayableByKey(*last) : nullptr;
    // The fallback of -1 lies outside 0..4, so a missing or invalid value leaves the cars alone.
    // One saved level goes to every player car, since SaveProgress stores only the first car's.
    const int difficulty = JsonGetIntOr(root, "difficulty", -1);
    if (difficulty >= 0 && difficulty <= 4)
        for (Car& car : game->m_PlayerCars) RelaxedStore(car.m_RigLevel, static_cast<int32_t>(difficulty));
    game->m_SavedRaceType = JsonGetIntOr(root, "raceType", 1);
    // Capped by what is unlocked: a saved 6 with only 4 unlocked gives 4.
    game->m_SavedRivalDifficulty = std::min(JsonGetIntOr(root, "rivalDifficulty", game->m_SavedRivalDifficulty),
                                            game->m_HighestUnlockedRivalDifficulty);
    game->m_SavedNumRivals = JsonGetIntOr(root, "numRivals", game->m_SavedNumRivals);
    // A name that matches no campaign leaves both the current and the last played campaign
    // unchanged.
    const std::string name = JsonGetOptionalString(root, "campaign").value_or("Default");
    if (Campaign* campaign = game->FindCampaignByName(name)) {
        game->m_LastPlayedCampaign = name;
        game->SetCurrentCampaign(campaign);
    }
}

// Does nothing without a Game. The rig state is captured before the campaign objects are built,
// and the folder is created before the rotation and the write that need it.
void SaveProgress(bool backup) {
    Game* game = Game::Get();
    if (!game) return;
    if (game->m_CurrentCampaign) game->m_CurrentCampaign->CaptureRigState();
    platform::CreateDirectoryWin(FolderPath());
    if (!g_ProgressSavedThisRun || backup) RotateProgressCopies();
    g_ProgressSavedThisRun = true;

    // Read again on each save so that the merge starts from what is on disk. A missing or invalid
    // file gives an empty object, and every campaign then starts from a blank one.
    json old = LoadProgressDocument();
    if (!old.is_object()) old = json::object();
    // The new root starts empty; only the campaign objects carry content over from the old file.
    json root = json::object();
    for (const auto& campaign : game->m_Campaigns) {
        const std::string key = "campaign-" + campaign->m_Name;
        // Keys this game does not write, and records of missions not loaded, stay as they were.
        json object = ObjectMember(old, key.c_str()) ? std::move(old[key]) : json::object();
        root[key] = CampaignObject(*campaign, std::move(object));
    }
    root["unlocks"] = UnlocksObject(*game);
    root["RigSkin"] = RigShortName(game->m_SelectedRig[0]);
    root["RigSkin2"] = RigShortName(game->m_SelectedRig[1]);
    // User tracks are left out even when unlocked.
    json songs = json::array();
    for (const auto& song : g_SongList)
        if (song && !song->m_Locked && !song->IsUserTrack()) songs.push_back(song->m_Key);
    root["songUnlocks"] = std::move(songs);
    root["totalPlayTimeSeconds"] = game->m_TotalPlayTimeSeconds;
    // Left out when nothing was selected, which ReadProgressDocument turns back into null.
    if (const PlayableBase* last = game->m_LastSelectedPlayable.load()) root["lastPlayedSong"] = last->GetKey();
    root["difficulty"] = RelaxedLoad(game->m_PlayerCars[0].m_RigLevel);
    root["raceType"] = game->m_SavedRaceType;
    root["rivalDifficulty"] = game->m_SavedRivalDifficulty;
    root["numRivals"] = game->m_SavedNumRivals;
    root["campaign"] = game->m_LastPlayedCampaign;

    std::string failedStep;
    if (!FileSystem::WriteFileAtomically(platform::NativePath(ProgressFilePath()), root.dump(), &failedStep)) {
        // The old file stays whole, and the campaign does not count as started on a save that did not happen.
        Logger::Get() << FileSystem::SaveFailureText(failedStep) << " saves\\progress.json: " << failedStep << "\n";
        return;
    }
    if (game->m_CurrentCampaign) game->m_CurrentCampaign->m_Started = true;
}

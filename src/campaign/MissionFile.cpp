/*
 * Turns a parsed missions.json into linked mission objects and adds up what they offer.
 * ReadMissionsFile makes two passes over the missions: the first creates each one and fills it
 * through ReadMissionKeys, the second links prerequisites by name. It then applies the campaign's
 * saved progress, which needs the missions in place. The results live in global lists and name
 * maps keyed by campaign name, so several files can feed one campaign. CountCampaignEconomy reads
 * those lists afterwards and has to wait until every file has been read.
 */
#include "campaign/MissionFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "story/LoadoutItem.h"

using json = nlohmann::json;

namespace {

// Returns a reference to one shared null value when the key is missing or the parent is no object,
// so callers can test the type directly without checking for presence. Otherwise the reference
// points into the parent, which has to outlive it.
const json& Member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

std::string StringOr(const json& object, const char* key, const std::string& fallback) {
    return JsonGetOptionalString(object, key).value_or(fallback);
}

// The string elements of an array key appended to a list; others skipped.
void AppendStrings(const json& object, const char* key, std::vector<std::string>& list) {
    const json& value = Member(object, key);
    if (!value.is_array()) return;
    for (const json& element : value)
        if (element.is_string()) list.push_back(element.get<std::string>());
}

// An array of exactly three numbers, in tier order standard..ultra.
bool ReadThreeLevels(const json& object, const char* key, int32_t levels[3]) {
    const json& value = Member(object, key);
    if (!value.is_array() || value.size() != 3) return false;
    // An element that is not a number becomes 0 and the rest still count: [2, "x", 4] gives 2, 0,
    // 4. An array of the wrong length leaves the levels untouched.
    for (size_t i = 0; i < 3; ++i) levels[i] = value[i].is_number() ? JsonNumberToInt(value[i]) : 0;
    return true;
}

// Fills four slots from two names: slot 1 is standard, slot 2 is challenge, and the outer two are
// derived from them. Names that parse to 2 and 3 give 1, 2, 3, 4.
void ReadSongDifficulties(MissionNode& mission, const json& object) {
    int32_t* d = mission.m_SongDifficulty;
    const json& value = Member(object, "difficulties");
    if (value.is_array() && value.size() == 2 && value[0].is_string() && value[1].is_string()) {
        d[1] = ParseDifficulty(value[0].get<std::string>());
        d[2] = ParseDifficulty(value[1].get<std::string>());
    } else if (!value.is_null()) {
        // A missing key passes silently; only one of the wrong shape is logged. In both cases the
        // outer slots are still derived, from the values the mission already holds.
        Logger::Get() << "mission " << mission.m_Name << ": \"difficulties\" is not two names, left out\n";
    }
    // The step down stops at 0, so a standard difficulty of 0 does not turn into -1.
    d[0] = d[1] > 1 ? d[1] - 1 : 0;
    d[3] = d[2] + 1;
    // An unknown word (5) or "expert" on challenge would index past every
    // per-difficulty table.
    bool limited = false;
    for (int t = 0; t < 4; ++t) {
        // Clamping comes after the outer slots are derived. With challenge at 4, ultra becomes 5
        // and is brought back to 4, which also triggers the log line.
        const int32_t held = std::clamp(d[t], 0, 4);
        limited = limited || held != d[t];
        d[t] = held;
    }
    if (limited) Logger::Get() << "mission " << mission.m_Name << ": song difficulties held to beginner..expert\n";
}

// A missing list falls back to the tier below: challenge takes the standard list, and ultra takes
// whatever challenge ended up with. An empty array counts as present, so writing [] gives a tier
// no requirements instead of inherited ones.
void ReadRequirementLists(MissionNode& mission, const json& object) {
    const json& standard = Member(object, "standardrequirements");
    const json& challengeKey = Member(object, "challengerequirements");
    const json& challenge = challengeKey.is_array() ? challengeKey : standard;
    const json& ultraKey = Member(object, "ultrarequirements");
    const json& ultra = ultraKey.is_array() ? ultraKey : challenge;
    // Taken as a copy, unlike the lists above, because the ultra duplicates are appended to it and
    // the parsed file is const.
    json optional = Member(object, "optionalrequirements");
    if (optional.is_array()) {
        // A challenge bonus objective is offered at ultra too.
        const size_t count = optional.size();
        // The count is fixed before the loop, so the appended duplicates are not visited.
        // Appending can move the array's storage, which is why the element reference is not used
        // again after the push.
        for (size_t i = 0; i < count; ++i) {
            const json& element = optional[i];
            if (MissionDifficultyFromName(StringOr(element, "difficulty", "")) != 2) continue;
            json copy = element;
            copy["difficulty"] = "ultra";
            optional.push_back(std::move(copy));
        }
    }
    // The first argument is the tier the list belongs to. The optional objectives go in together
    // under 4, since each of them carries its own difficulty.
    mission.AddRequirements(1, standard, mission.m_Requirements[1], false);
    mission.AddRequirements(2, challenge, mission.m_Requirements[2], false);
    mission.AddRequirements(3, ultra, mission.m_Requirements[3], false);
    mission.AddRequirements(4, optional, mission.m_OptionalRequirements, true);
}

}  // namespace

int ParseMissionType(std::string type) {
    if (type == "solospeed") return 0;
    if (type == "soloscore") return 1;
    return 2;
}

void ReadCoordinates(float coordinates[2], const json& value) {
    if (!value.is_array() || value.size() != 2) return;
    // Each coordinate is taken on its own: [3, "x"] sets the first and leaves the second as it
    // was.
    for (size_t i = 0; i < 2; ++i)
        if (value[i].is_number()) coordinates[i] = value[i].get<float>();
}

// The order of the reads matters in places: the name comes first because the log lines quote it,
// the bounty and the objectives precede the check that compares them, and the type is known before
// the default number of rivals is chosen.
void ReadMissionKeys(MissionNode& m, const json& o) {
    m.m_Name = StringOr(o, "name", "");
    m.m_Title = StringOr(o, "title", "");
    m.m_Song = FindSongByKey(StringOr(o, "song", ""));
    m.m_RandomTrack = JsonGetBoolOr(o, "randomTrack", false);
    m.m_Type = ParseMissionType(StringOr(o, "type", "race"));
    // The file format's default, the lowest float, gives the rival formulas no
    // meaningful rival: such a mission's rivals rate 0.
    m.m_DifficultyRating = JsonGetFloatOr(o, "missionDifficultyRating", std::numeric_limits<float>::lowest());
    // The fallback value is exactly the lowest float, so comparing for equality detects a missing
    // key. The finite test also catches a number too large for a float.
    if (!std::isfinite(m.m_DifficultyRating) || m.m_DifficultyRating == std::numeric_limits<float>::lowest()) {
        Logger::Get() << "mission " << m.m_Name << " has no missionDifficultyRating: its rivals rate 0\n";
        m.m_DifficultyRating = 0.0f;
    }
    m.m_UsePlayersRigStats = JsonGetBoolOr(o, "usePlayersRigStats", false);
    m.m_RivalPassiveItem = StringOr(o, "rivalPassiveItem", "");
    ReadThreeLevels(o, "rivalPassiveItemLevel", m.m_RivalPassiveItemLevel);
    m.m_PlayerPassiveItem = StringOr(o, "playerPassiveItem", "");
    // The player's levels are assigned only when the array is well formed, so an empty list still
    // tells that none were given. The rival's levels above are a fixed array and have no such
    // state.
    if (int32_t levels[3] = {}; ReadThreeLevels(o, "playerPassiveItemLevel", levels))
        m.m_PlayerPassiveItemLevel.assign(levels, levels + 3);
    m.m_CorruptedRhythm = JsonGetBoolOr(o, "corruptedRhythm", false);
    m.m_Tutorial = JsonGetBoolOr(o, "tutorial", false);
    m.m_DoCheckpointReset = JsonGetBoolOr(o, "DoCheckpointReset", false);
    m.m_ColorCombosEnabled = JsonGetBoolOr(o, "colorCombosEnabled", true);
    m.m_BoostTutorial = JsonGetBoolOr(o, "boostTutorial", false);
    m.m_LanesTutorial = JsonGetBoolOr(o, "lanesTutorial", false);
    m.m_SteeringTutorial = JsonGetBoolOr(o, "steeringTutorial", false);
    m.m_HyperTutorial = JsonGetBoolOr(o, "hyperTutorial", false);
    m.m_ButtonTutorial = JsonGetIntOr(o, "buttonTutorial", 0);
    m.m_WallDamageEnabled = JsonGetBoolOr(o, "wallDamageEnabled", true);
    m.m_StandardDifficultyOnly = JsonGetBoolOr(o, "standardDifficultyOnly", false);
    // True when the key is missing, so a mission pays its bounty for each medal unless the file
    // turns that off. AwardResult and CountCampaignEconomy both branch on it.
    m.m_BountyForEachMedal = JsonGetBoolOr(o, "bountyForEachMedal", true);
    m.m_Optional = JsonGetBoolOr(o, "optional", true);
    m.m_DrawOptionalMarker = JsonGetBoolOr(o, "DrawOptionalMarker", false);
    m.m_AvailableByDefault = JsonGetBoolOr(o, "availableByDefault", false);
    m.m_HotArea = JsonGetBoolOr(o, "hotArea", false);
    m.m_StaticElectricity = JsonGetBoolOr(o, "staticElectricity", false);
    m.m_DamageShieldTest = JsonGetBoolOr(o, "damageShieldTest", false);
    m.m_DamagingTrackEnabled = JsonGetBoolOr(o, "damagingTrackEnabled", false);
    m.m_GameMode = ParseGameMode(StringOr(o, "gamemode", "solorace"));
    m.m_DamagingBarriersEnabled = JsonGetBoolOr(o, "damagingbarriersenabled", false);
    m.m_CheckpointsEnabled = JsonGetBoolOr(o, "checkpointsEnabled", false);
    m.m_DotDamage = JsonGetBoolOr(o, "dotdamage", false);
    m.m_ZvkFight = JsonGetBoolOr(o, "zvkFight", false);
    m.m_RevealDuration = JsonGetFloatOr(o, "reridodarevealduration", 1.5f);
    ReadCoordinates(m.m_Coordinates, Member(o, "coordinates"));
    m.m_ReaperCommand = JsonGetBoolOr(o, "reaperCommand", false);
    m.m_SlowScrollSpeed = JsonGetBoolOr(o, "slowScrollSpeed", false);
    m.m_Boss = JsonGetBoolOr(o, "boss", false);
    ReadSongDifficulties(m, o);
    m.m_Bounty = JsonGetIntOr(o, "bounty", 0);
    m.m_PlainRubberBandingAmount = JsonGetFloatOr(o, "rubberbandingamount", 0.2f);
    // The rival keys, the flags the rivals read and the players' looks, each
    // checked by the race set-up's readers.
    m.m_BoostEnabled = true;
    m.ReadRivalValues(o);
    ReadRequirementLists(m, o);
    // Only reports the clash on screen; the mission is kept as read. Missions that pay per medal
    // are not checked.
    if (!m.m_BountyForEachMedal)
        for (const auto& objective : m.m_OptionalRequirements)
            if (objective->m_Bounty == m.m_Bounty) GetScreenChannel() << "mission bounty problem: " + m.m_Name;
    m.ReadRaceSetup(o);
    // Has to follow ReadRaceSetup, so that a missing or non-numeric key ends in this default
    // whatever the set-up left: five rivals for a race, none for the solo types. The ranked rivals
    // are generated after it, once the number is settled.
    if (!Member(o, "numrivals").is_number()) m.m_NumRivals = m.m_Type == 2 ? 5 : 0;
    if (m.m_RankedRivals) m.GenerateRankedRivals();
    AppendStrings(o, "unlocks", m.m_Unlocks);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "item:x" sets the flag, "x item:" does not.
    for (const std::string& key : m.m_Unlocks)
        if (key.rfind("item:", 0) == 0) m.m_UnlocksItem = true;
    AppendStrings(o, "sharedEpilog", m.m_SharedEpilog);
    AppendStrings(o, "assetCategories", m.m_AssetCategories);
}

void ReadMissionsFile(Campaign& campaign, const json& root, const json& progress) {
    Logger& log = Logger::Get();
    const std::string& c = campaign.m_Name;
    const json& missions = Member(root, "missions");
    if (!missions.is_null() && !missions.is_array()) log << "missions.json of " << c << ": \"missions\" is not an array\n";
    // A random-layout campaign stores its missions as a pool, apart from the fixed campaign
    // missions. CountCampaignEconomy reads only the fixed ones, so pools add nothing to its
    // totals.
    MissionList& list = campaign.m_RandomLayout ? g_MissionPools[c] : g_CampaignMissions[c];
    MissionsByName& byName = campaign.m_RandomLayout ? g_MissionPoolsByName[c] : g_CampaignMissionsByName[c];
    if (missions.is_array()) {
        for (const json& element : missions) {
            if (!element.is_object()) {
                log << "missions.json of " << c << ": a mission that is not an object, left out\n";
                continue;
            }
            // The first definition of a name wins, across files too.
            const std::string name = StringOr(element, "name", "");
            // Missions without a name are all filed under the empty name, so only the first of
            // them is kept.
            if (byName.count(name)) continue;
            auto mission = std::make_shared<MissionNode>();
            // The map holds a plain pointer while the list below shares ownership, so a mission
            // must not leave the list while its name is still in the map.
            byName[name] = mission.get();
            list.push_back(mission);
            ReadMissionKeys(*mission, element);
        }
        // A second pass is needed because a mission may name a prerequisite that stands later in
        // the file. Missions from files read earlier are found too; a name not known by now is
        // skipped without a message.
        for (const json& element : missions) {
            const auto it = byName.find(StringOr(element, "name", ""));
            if (it == byName.end() || !element.is_object()) continue;
            const json& prerequisites = Member(element, "prerequisites");
            if (!prerequisites.is_array()) continue;
            for (const json& prerequisite : prerequisites) {
                const std::optional<std::string> other = JsonGetOptionalString(prerequisite, "mission");
                const auto found = other ? byName.find(*other) : byName.end();
                if (found == byName.end()) continue;
                // Both ends are recorded: if B requires A, A joins B's prerequisites and B joins
                // A's dependents. Code that changes one list has to keep the other in step.
                it->second->m_Prerequisites.push_back(found->second);
                found->second->m_Dependents.push_back(it->second);
            }
        }
    }
    ReadBonusObjectivePool(Member(root, "RandomBonusObjectives"), g_BonusObjectivePools[c]);
    // The progress file buys them again.
    for (const auto& item : campaign.m_Items) item->m_Purchased = false;
    // The saved object is looked up by the campaign's name, for example "campaign-Default". With
    // no progress document the lookup gives null and the campaign keeps its fresh state.
    const json& saved = Member(progress, ("campaign-" + c).c_str());
    if (saved.is_object()) campaign.ReadProgress(saved);
    // Comes last so that it sees both the missions and the saved progress. A campaign fed by
    // several files goes through the item reset, the progress read and this call once for each
    // file, so they have to bear repetition.
    campaign.OnMissionsLoaded();
}

void CountCampaignEconomy() {
    Game* game = Game::Get();
    if (!game) return;
    for (const auto& campaign : game->m_Campaigns) {
        std::fill(std::begin(campaign->m_ObjectiveCounts), std::end(campaign->m_ObjectiveCounts), 0);
        campaign->m_CreditsAvailable = campaign->m_EconomyStartCredits;
        for (int t = 1; t <= 3; ++t) {
            for (const auto& mission : g_CampaignMissions[campaign->m_Name]) {
                // AwardResult pays a random-track mission by the result alone, whatever medal is
                // already held, so it has no fixed total to count. Its bonus objectives are left
                // out with it.
                if (mission->m_RandomTrack) continue;
                int32_t credits = 0;
                if (!mission->m_StandardDifficultyOnly || t == 1) {
                    // Three steps stand for the three medals. With a bounty of 100, a per-medal
                    // mission offers 300 at each tier and 900 over all three; one that pays once
                    // offers 100 and 300. The campaign's credit multiplier is not included.
                    const int32_t steps = mission->m_BountyForEachMedal ? 3 : 1;
                    campaign->m_ObjectiveCounts[t] += steps;
                    // Adds up across the tiers: a per-medal mission open at all three gains 9
                    // here, before its bonus objectives.
                    mission->m_ObjectiveCount += steps;
                    credits = steps * mission->m_Bounty;
                }
                // Bonus objectives are counted by their own tier, even where a standard-only
                // mission adds no steps or bounty of its own.
                for (const auto& objective : mission->m_OptionalRequirements) {
                    if (objective->m_Tier != t) continue;
                    campaign->m_ObjectiveCounts[t] += 1;
                    mission->m_ObjectiveCount += 1;
                    credits += objective->m_Bounty;
                }
                campaign->m_CreditsAvailable += credits;
            }
        }
    }
}

/*
 * Keeps the campaigns' missions in global maps and answers questions about one mission: whether it
 * can be played, what a rig has achieved in it and which rules it sets. Most lookups go through
 * the current campaign's name and the current tier, both taken from Game with fallbacks when there
 * is none. AddRequirements and ReadRivalValues fill a mission from JSON; Evaluate, GetTimeLimit
 * and the availability checks then read what they stored. The maps of lists own the missions by
 * shared pointer, while the grid, the by-name maps and the prerequisite links hold plain pointers
 * that rely on those lists.
 */
#include "campaign/MissionNode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "campaign/requirements/BatteryRequirement.h"
#include "campaign/requirements/TimeRequirement.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "platform/Random.h"
#include "race/RivalStatPoints.h"
#include "core/RelaxedAccess.h"
#include "platform/Time.h"
#include "library/SongData.h"
#include "song/SongCommand.h"

// "Default" is the name CurrentCampaignName falls back to, so its entries exist from the start and
// a lookup by find succeeds before any campaign is loaded.
std::map<std::string, MissionList> g_CampaignMissions = {{"Default", {}}};
std::map<std::string, MissionsByName> g_CampaignMissionsByName = {{"Default", {}}};
std::map<std::string, MissionList> g_MissionPools;
std::map<std::string, MissionsByName> g_MissionPoolsByName;
std::map<std::string, RequirementList> g_BonusObjectivePools;
std::map<std::string, std::array<int32_t, 4>> g_SelectedMissionIndices;
std::vector<MissionNode*> g_MissionGrid;

namespace {

std::string CurrentCampaignName() {
    const Game* game = Game::Get();
    return game && game->m_CurrentCampaign ? game->m_CurrentCampaign->m_Name : std::string("Default");
}

}  // namespace

// Tier 1 stands in both when there is no game and when the game has no difficulty to point to.
int CurrentMissionTier() {
    Game* game = Game::Get();
    const int32_t* tier = game ? game->CurrentMissionDifficulty() : nullptr;
    return tier ? RelaxedLoad(*tier) : 1;
}

std::string MissionDifficultyName(int tier) {
    switch (tier) {
        case 1: return "standard";
        case 2: return "challenge";
        case 3: return "ultra";
        default: return std::string();
    }
}

// The lookup inserts an empty list for an unknown name, so even a read can change the map. The
// reference stays good when other campaigns are added, since map entries do not move.
MissionList& GetCampaignMissions(std::optional<std::string> campaign) {
    return g_CampaignMissions[campaign ? *campaign : CurrentCampaignName()];
}

MissionsByName& GetCampaignMissionsByName(std::optional<std::string> campaign) {
    return g_CampaignMissionsByName[campaign ? *campaign : CurrentCampaignName()];
}

namespace {

// Guards the map's shape: the mission screen's drawing looks up the current
// campaign's entry on the render thread while the main thread may add another
// campaign's (a progress save). Entries stay where they are once made, so the
// returned row is read and written with relaxed accesses outside the lock.
std::mutex g_SelectedMissionIndicesMutex;

}  // namespace

std::array<int32_t, 4>& GetSelectedMissionIndices(std::optional<std::string> campaign) {
    // The name is settled before the lock is taken, so the lock covers just the map lookup. A row
    // made here starts as four zeros, the first mission at each tier.
    const std::string name = campaign ? *campaign : CurrentCampaignName();
    std::lock_guard<std::mutex> lock(g_SelectedMissionIndicesMutex);
    return g_SelectedMissionIndices[name];
}

// The rows are zeroed in place and not erased, because callers may still hold references to them
// from GetSelectedMissionIndices.
void ResetSelectedMissionIndices() {
    std::lock_guard<std::mutex> lock(g_SelectedMissionIndicesMutex);
    for (auto& [campaign, indices] : g_SelectedMissionIndices)
        for (int32_t& index : indices) RelaxedStore(index, int32_t{0});
}

MissionList& GetMissionPool(std::string campaign) { return g_MissionPools[campaign]; }

// Uses find, so unlike GetCampaignMissions it adds no entry for an unknown campaign. With
// duplicate names the earliest in load order wins.
MissionNode* FindCurrentCampaignMission(std::string name) {
    const auto it = g_CampaignMissions.find(CurrentCampaignName());
    if (it == g_CampaignMissions.end()) return nullptr;
    for (const auto& mission : it->second)
        if (mission && mission->m_Name == name) return mission.get();
    return nullptr;
}

// Null entries are copied too, so a grid index equals the index in the campaign's list. The
// pointers are plain ones: run this again after the list changes.
void RefreshMissionGrid() {
    g_MissionGrid.clear();
    for (const auto& mission : GetCampaignMissions()) g_MissionGrid.push_back(mission.get());
}

// The worst requirement decides. States 2, 0, 1 give 0; 2, -1, 0 give -1; 2, -1, -2 give -2. The
// list must hold no null entries, which AddRequirements ensures by skipping what it cannot create.
int MissionNode::Evaluate(Car& rig) {
    int result = 2;
    bool pending = false;
    for (const auto& requirement : RequirementsFor(CurrentMissionTier())) {
        const int state = requirement->Evaluate(rig);
        // A failure ends the loop at once, so later requirements are not evaluated in this call. A
        // pending one only sets a flag, since a requirement further on may still fail.
        if (state == -2) return -2;
        if (state == -1) pending = true;
        else if (IsMedalState(state) && state < result) result = state;
    }
    return pending ? -1 : result;
}

std::optional<bool> MissionNode::AbilityOverride() { return std::nullopt; }

// For a standard-only mission the tier is not looked at, not even its range; otherwise a tier
// outside 0..3 simply has no medal.
bool MissionNode::HasMedalAt(int tier) const {
    if (m_StandardDifficultyOnly) return IsMedalState(m_States[1]);
    return tier >= 0 && tier < 4 && IsMedalState(m_States[tier]);
}

// The rules run from the most generous to the strictest, and the first that holds opens the
// mission. A tier that already has its medal stays open whatever the prerequisites say.
bool MissionNode::IsAvailable(int tier) const {
    if (m_AvailableByDefault || m_IsEntrance) return true;
    if (tier >= 0 && tier <= 3 && HasMedalAt(tier)) return true;
    if (m_Prerequisites.empty()) return true;
    // The tutorial rule ignores the requested tier: a medal at any of tiers 1..3 is enough, and a
    // single tutorial prerequisite opens the mission even if the others have no medal.
    for (int u = 1; u <= 3; ++u) {
        if (IsTutorial() && HasMedalAt(u)) return true;
        for (const MissionNode* prerequisite : m_Prerequisites)
            if (prerequisite->IsTutorial() && (prerequisite->m_IsEntrance || prerequisite->HasMedalAt(u))) return true;
    }
    if (tier > 3) return false;
    // All prerequisites must hold medals at the same tier u; entrances count as met. For tier 1,
    // with A won only at 2 and B only at 3, no u fits and the mission stays closed; with both won
    // at 2 it opens.
    for (int u = tier; u <= 3; ++u) {
        bool all = true;
        for (const MissionNode* prerequisite : m_Prerequisites)
            if (!prerequisite->m_IsEntrance && !prerequisite->HasMedalAt(u)) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

bool MissionNode::HasAnyMedal() const {
    if (m_IsEntrance) return true;
    for (int32_t state : m_States)
        if (IsMedalState(state)) return true;
    return false;
}

// May return null, also for a random-track mission whose substitute has not been chosen, so
// callers check it.
SongData* MissionNode::GetSong() const { return m_RandomTrack ? m_SubstituteSong : m_Song; }

// Both sides are upper-cased, so case does not matter. The title is tried even when there is a
// song whose name does not match.
bool MissionNode::MatchesSearch(const std::string& text) const {
    const std::string upper = ToUpper(text);
    if (const SongData* song = GetSong())
        if (ToUpper(song->GetName()).find(upper) != std::string::npos) return true;
    return ToUpper(m_Title).find(upper) != std::string::npos;
}

void MissionNode::InitRequirementDefaults() {
    for (RequirementList& list : m_Requirements)
        for (const auto& requirement : list) requirement->InitDefaults(*this);
    for (const auto& requirement : m_OptionalRequirements) requirement->InitDefaults(*this);
}

// Needed after copying a mission, because the copy shares its requirement objects: without this, a
// change to one mission's requirement would show in the other. The loops take the pointers by
// reference so that the clones replace them in the lists.
void MissionNode::CloneRequirements() {
    for (RequirementList& list : m_Requirements)
        for (auto& requirement : list) requirement = requirement->Clone();
    for (auto& requirement : m_OptionalRequirements) requirement = requirement->Clone();
}

// Elements that yield no requirement are skipped, and anything but an array adds nothing. m_Bounty
// must be set before this call, as it is the bounty of each element that names none.
void MissionNode::AddRequirements(int tier, const nlohmann::json& array, RequirementList& list, bool optional) {
    if (!array.is_array()) return;
    for (const nlohmann::json& element : array) {
        std::shared_ptr<MissionRequirement> requirement = MissionRequirement::Create(element);
        if (!requirement) continue;
        // Tier, bounty and the optional flag are set before Init, so that Init already finds them
        // in place.
        requirement->m_Tier =
            tier == 4 ? MissionDifficultyFromName(JsonGetOptionalString(element, "difficulty").value_or("")) : tier;
        requirement->m_Bounty = JsonGetIntOr(element, "bounty", m_Bounty);
        requirement->m_Optional = optional;
        requirement->Init(*this, element);
        list.push_back(requirement);
        // These two values belong to the mission as a whole, not to a tier: the last battery
        // requirement added sets the target, and one time requirement in any list sets the flag.
        if (const auto* battery = dynamic_cast<const BatteryRequirement*>(requirement.get()))
            m_BatteryTarget = battery->m_Charge;
        if (dynamic_cast<const TimeRequirement*>(requirement.get())) m_HasTimeLimit = true;
    }
}

bool MissionNode::CanSkipIntro() { return false; }

namespace {

// A JSON number as a float; beyond the float range (where the conversion would
// be undefined) it is infinity, which the readers of these values refuse.
float FloatOrInfinity(double v) {
    if (std::fabs(v) <= 3.4028234663852886e38) return static_cast<float>(v);
    return v < 0.0 ? -INFINITY : INFINITY;
}

}  // namespace

// Each default is the member's present value, so missing keys leave what was there before, and
// reading a second object changes only the keys it has.
void MissionNode::ReadRivalValues(const nlohmann::json& mission) {
    if (!mission.is_object()) return;
    m_RivalType = JsonGetIntegerOr(mission, "rivaltype", m_RivalType);
    // An out-of-range amount is stored as infinity here; RubberBandingAmount replaces it when the
    // value is read.
    m_RubberBandingAmount = FloatOrInfinity(JsonGetDoubleOr(mission, "StatsBasedRubberBandingAmount", m_RubberBandingAmount));
    m_BoostEnabled = JsonGetBoolOr(mission, "boostEnabled", m_BoostEnabled);
    m_SanityMeter = JsonGetBoolOr(mission, "sanityMeter", m_SanityMeter);
    m_MissionPickupsEnabled = JsonGetBoolOr(mission, "missionpickupsenabled", m_MissionPickupsEnabled);
    m_BatteringRam = JsonGetBoolOr(mission, "batteringRam", m_BatteringRam);
    m_BotsOnSidesOfTrack = JsonGetBoolOr(mission, "m_BotsOnSidesOfTrack", m_BotsOnSidesOfTrack);
    m_BacktraceWeapon = JsonGetBoolOr(mission, "backtraceWeapon", m_BacktraceWeapon);
    m_RevealsHiddenNotes = JsonGetBoolOr(mission, "reridodarevealshiddennotes", m_RevealsHiddenNotes);
    m_FollowMissionSpeedPc = FloatOrInfinity(JsonGetDoubleOr(mission, "followMissionSpeedPc", m_FollowMissionSpeedPc));
    m_StayAheadStartOffsetSeconds =
        FloatOrInfinity(JsonGetDoubleOr(mission, "stayAheadRivalStartOffsetSeconds", m_StayAheadStartOffsetSeconds));
    // The distances become sample counts: only finite values are taken.
    for (auto [key, target] : {std::pair{"stayAheadRivalMaxDistanceSeconds", &m_StayAheadMaxDistanceSeconds},
                               std::pair{"stayAheadRivalMinDistanceSeconds", &m_StayAheadMinDistanceSeconds}}) {
        // NaN marks a missing key, so the optional stays as it was and "not given" remains
        // distinct from 0. A value of 2.5 is stored; 2000000 exceeds the limit and is ignored.
        const double v = JsonGetDoubleOr(mission, key, std::nan(""));
        if (std::isfinite(v) && std::fabs(v) <= 1.0e6) *target = static_cast<float>(v);
    }
}

float MissionNode::RubberBandingAmount() const {
    if (std::isfinite(m_RubberBandingAmount)) return m_RubberBandingAmount;
    if (!m_RubberBandingLogged) {
        // The flag is mutable so that this const getter can log once per mission object, however
        // often it is called.
        m_RubberBandingLogged = true;
        Logger::Get() << "StatsBasedRubberBandingAmount is not a finite number; 1.0 is used\n";
    }
    return 1.0f;
}

bool MissionNode::HasModifier(int id) const {
    return std::find(m_Modifiers.begin(), m_Modifiers.end(), id) != m_Modifiers.end();
}

void MissionNode::ShuffleLanes(const MissionNode* mission, std::vector<std::unique_ptr<SongCommand>>& commands) {
    if (!mission) return;
    // Seeding from the tick count lets the permutation differ from one call to the next.
    platform::Srand(platform::TickCount32());
    const bool shuffleNotes = mission->HasModifier(14);
    if (mission->HasModifier(13) || shuffleNotes) {
        // With both modifiers set, 14 wins and the larger set of lanes 0..8 is permuted once.
        const int size = shuffleNotes ? 9 : 4;
        std::vector<int> left;
        for (int lane = 0; lane < size; ++lane) left.push_back(lane);
        // The draw never picks the last lane still left until it is alone, so
        // the last lane of the set keeps its place.
        std::vector<int> permutation;
        // For four lanes the draws could go 1, 0, 2, 3: the first picks among 0..2, and with two
        // lanes left the remainder by 1 is always 0. The case of a single lane is split off
        // because count - 1 would make it a remainder by zero.
        while (!left.empty()) {
            const int count = static_cast<int>(left.size());
            const int index = count == 1 ? 0 : platform::Rand() % (count - 1);
            permutation.push_back(left[static_cast<size_t>(index)]);
            left.erase(left.begin() + index);
        }
        // Button types outside the permuted set are left alone, which also keeps the table index
        // in range.
        for (auto& command : commands)
            for (SongNote& note : command->m_Notes)
                if (note.m_ButtonType >= 0 && note.m_ButtonType < size)
                    note.m_ButtonType = permutation[static_cast<size_t>(note.m_ButtonType)];
    }
    // Runs after the permutation, so it swaps the lanes the notes have just been given: 0 becomes
    // 5, 8 becomes 3, and 4 stays.
    if (mission->HasModifier(15)) {
        for (auto& command : commands)
            for (SongNote& note : command->m_Notes) {
                // The else matters: a note just moved from 0 to 5 would otherwise be moved
                // straight back.
                if (note.m_ButtonType >= 0 && note.m_ButtonType <= 3) note.m_ButtonType += 5;
                else if (note.m_ButtonType >= 5 && note.m_ButtonType <= 8) note.m_ButtonType -= 5;
            }
    }
}

// The first time requirement in list order wins, and the bonus objectives are not searched.
bool MissionNode::GetTimeLimit(float limits[3]) const {
    for (const auto& requirement : RequirementsFor(CurrentMissionTier()))
        if (const auto* time = dynamic_cast<const TimeRequirement*>(requirement.get())) {
            std::copy(std::begin(time->m_Limits), std::end(time->m_Limits), limits);
            return true;
        }
    return false;
}

const RequirementList& MissionNode::RequirementsFor(int difficulty) const {
    // One shared empty list lets the method return a reference for a bad tier too, so callers can
    // loop over the result without a check.
    static const RequirementList none;
    return difficulty >= 0 && difficulty < 4 ? m_Requirements[difficulty] : none;
}

// Returns completed and open objectives alike, in list order. The mission keeps ownership, so the
// pointers must not outlive its list or a call to CloneRequirements.
std::vector<MissionRequirement*> MissionNode::BonusObjectivesFor(int difficulty) const {
    std::vector<MissionRequirement*> bonus;
    for (const auto& requirement : m_OptionalRequirements)
        if (requirement->m_Tier == difficulty) bonus.push_back(requirement.get());
    return bonus;
}

// Nothing is drawn without a game.
void MissionNode::DrawInfoBlock() {
    // The title and the difficulty meter come with the mission screen's texts.
    if (Game* game = Game::Get()) game->DrawMissionObjectives(0.5f, 0.565f, true);
}

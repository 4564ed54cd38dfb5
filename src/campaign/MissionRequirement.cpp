/*
 * Turns the objectives named in campaign JSON into requirement objects and builds some of the
 * texts shown for them. MissionRequirement::Create looks up an object's "type" in a fixed
 * name-to-factory table and returns a freshly constructed requirement; reading the kind's
 * remaining keys is left to a later Init call. ReadBonusObjectivePool runs Create over an array
 * and marks each result as optional, and BonusObjectiveLabel words such an entry for the
 * objectives list. The mutex at the end is shared by the threads that read and change a mission's
 * requirement lists.
 */
#include "campaign/MissionRequirement.h"

#include <cctype>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "campaign/requirements/AccuracyRequirement.h"
#include "campaign/requirements/BarrierCollisionsRequirement.h"
#include "campaign/requirements/BatteryRequirement.h"
#include "campaign/requirements/BoostCountRequirement.h"
#include "campaign/requirements/BoostThroughStraightsReq.h"
#include "campaign/requirements/CheckpointAccuracyRequirement.h"
#include "campaign/requirements/CheckpointMissesRequirement.h"
#include "campaign/requirements/CheckpointRaceRequirement.h"
#include "campaign/requirements/CheckpointSpeedRequirement.h"
#include "campaign/requirements/CollectCoinsRequirement.h"
#include "campaign/requirements/CollectRequirement.h"
#include "campaign/requirements/CollisionsRequirement.h"
#include "campaign/requirements/ComboRequirement.h"
#include "campaign/requirements/CompleteHypersReq.h"
#include "campaign/requirements/DamageTakenRequirement.h"
#include "campaign/requirements/DataStabilityTest.h"
#include "campaign/requirements/DeepSequenceRequirement.h"
#include "campaign/requirements/DestroyRequirement.h"
#include "campaign/requirements/DischargeRequirement.h"
#include "campaign/requirements/DroppedHoldsRequirement.h"
#include "campaign/requirements/HitHyperNotesReq.h"
#include "campaign/requirements/HyperThroughTurnsReq.h"
#include "campaign/requirements/MissFewerThanRequirement.h"
#include "campaign/requirements/NoBoostRequirement.h"
#include "campaign/requirements/PaceCarRaceRequirement.h"
#include "campaign/requirements/PlaceRequirement.h"
#include "campaign/requirements/RankedRaceRequirement.h"
#include "campaign/requirements/SanityRequirement.h"
#include "campaign/requirements/SneakPastBotsRequirement.h"
#include "campaign/requirements/SpeedStabilityTest.h"
#include "campaign/requirements/SpeedThresholdRequirement.h"
#include "campaign/requirements/SpyRequirement.h"
#include "campaign/requirements/StatPointsRequirement.h"
#include "campaign/requirements/StealthRequirement.h"
#include "campaign/requirements/SurvivalRequirement.h"
#include "campaign/requirements/TimeRequirement.h"
#include "campaign/requirements/TopSpeedRequirement.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"

using json = nlohmann::json;

std::map<std::string, int> g_NoteTypeNames = {{"lanes", 1}};

// Limits 1 to 5 pick a phrase at placeLimit - 1, so 2 gives "Finish in second place or better".
// Any other value, 0 and negatives included, takes the numeric form, such as "Finish in place: 7",
// and never indexes the array.
std::string PlaceDescription(int32_t placeLimit) {
    static const char* const kPlaces[] = {"first place", "second place or better", "third place or better",
                                          "fourth place or better", "fifth place or better"};
    if (placeLimit >= 1 && placeLimit <= 5) return std::string("Finish in ") + kPlaces[placeLimit - 1];
    return "Finish in place: " + std::to_string(placeLimit);
}

// A count of -1 means the boost is forbidden, and it is tested first, so charged makes no
// difference to that text. Otherwise (true, 3) gives "Use a charged SPEED BOOST at least 3 times."
std::string BoostCountDescription(bool charged, int32_t count) {
    if (count == -1) return "Don't use the SPEED BOOST ability.";
    return std::string(charged ? "Use a charged SPEED BOOST at least " : "Use your SPEED BOOST ability at least ") +
           std::to_string(count) + " times.";
}

namespace {

using Factory = std::function<std::unique_ptr<MissionRequirement>(const json&)>;

// For kinds that take nothing from the JSON at construction: the object is ignored and the default
// constructor's settings stand until Init.
template <class Kind>
Factory Plain() {
    return [](const json&) { return std::make_unique<Kind>(); };
}

// The types in the order they are matched; the first match wins.
const std::vector<std::pair<std::string, Factory>>& Factories() {
    // Built on the first call and kept for the life of the program, so Create can hold references
    // into it. Names are compared exactly, case included: "topSpeed" and "SpeedWhileDrafting"
    // follow no common style and must match the campaign data as spelt. Some classes stand under
    // two names that differ only in a constructor flag, so a change to such a class affects both.
    static const std::vector<std::pair<std::string, Factory>> table = {
        {"time", [](const json&) { return std::make_unique<TimeRequirement>(true); }},
        {"topSpeed", [](const json&) { return std::make_unique<TopSpeedRequirement>(false); }},
        {"SpeedWhileDrafting", [](const json&) { return std::make_unique<TopSpeedRequirement>(true); }},
        {"damageTaken", Plain<DamageTakenRequirement>()},
        {"place",
         [](const json& o) {
             // One of the few entries that read the object while constructing. The last argument
             // of each call is the fallback: without "place" the limit is 1, and without
             // "deathRace" the flag is false.
             return std::make_unique<PlaceRequirement>(JsonGetIntOr(o, "place", 1), JsonGetBoolOr(o, "deathRace", false));
         }},
        {"PaceCarRace", Plain<PaceCarRaceRequirement>()},
        {"SpeedStabilityTest", Plain<SpeedStabilityTest>()},
        {"DataStabilityTest", Plain<DataStabilityTest>()},
        {"combo", Plain<ComboRequirement>()},
        {"missFewerThan", Plain<MissFewerThanRequirement>()},
        {"accuracy", Plain<AccuracyRequirement>()},
        {"boostCount",
         [](const json& o) { return std::make_unique<BoostCountRequirement>(false, JsonGetIntOr(o, "count", 1)); }},
        {"chargedBoostCount",
         [](const json& o) { return std::make_unique<BoostCountRequirement>(true, JsonGetIntOr(o, "count", 1)); }},
        {"noBoosts", Plain<NoBoostRequirement>()},
        {"battery", [](const json& o) { return std::make_unique<BatteryRequirement>(JsonGetFloatOr(o, "charge", 100.0f)); }},
        {"collect", Plain<CollectRequirement>()},
        {"collectcoins", Plain<CollectCoinsRequirement>()},
        {"noDroppedHolds", Plain<DroppedHoldsRequirement>()},
        {"noCollisions", Plain<CollisionsRequirement>()},
        {"barrierCollisions", Plain<BarrierCollisionsRequirement>()},
        {"noStaticDischarge", [](const json&) { return std::make_unique<DischargeRequirement>(false); }},
        {"dischargeOnRival", [](const json&) { return std::make_unique<DischargeRequirement>(true); }},
        {"survive", Plain<SurvivalRequirement>()},
        {"rankedRace", Plain<RankedRaceRequirement>()},
        {"spy", Plain<SpyRequirement>()},
        {"sanity", [](const json&) { return std::make_unique<SanityRequirement>(true); }},
        {"lowSanity", [](const json&) { return std::make_unique<SanityRequirement>(false); }},
        {"speedThreshold", Plain<SpeedThresholdRequirement>()},
        {"stealth", Plain<StealthRequirement>()},
        {"sneakPastBots", Plain<SneakPastBotsRequirement>()},
        {"completeHypers", Plain<CompleteHypersReq>()},
        {"hitHyperNotes", Plain<HitHyperNotesReq>()},
        {"HyperThroughTurns", Plain<HyperThroughTurnsReq>()},
        {"BoostThroughStraights", Plain<BoostThroughStraightsReq>()},
        {"checkpoints", Plain<CheckpointRaceRequirement>()},
        {"CheckpointMissesRequirement", Plain<CheckpointMissesRequirement>()},
        {"CheckpointSpeedRequirement", Plain<CheckpointSpeedRequirement>()},
        {"CheckpointAccuracyRequirement", Plain<CheckpointAccuracyRequirement>()},
        {"destroyBots", [](const json&) { return std::make_unique<DestroyRequirement>(false); }},
        {"destroyBarriers", [](const json&) { return std::make_unique<DestroyRequirement>(true); }},
        {"statPoints", Plain<StatPointsRequirement>()},
        {"DeepSequence", Plain<DeepSequenceRequirement>()},
    };
    return table;
}

}  // namespace

// An element that isn't an object gives null silently, while an object of unknown type gives null
// and a message on screen. Callers have to handle null in both cases.
std::unique_ptr<MissionRequirement> MissionRequirement::Create(const json& object) {
    if (!object.is_object()) return nullptr;
    const std::string type = JsonGetOptionalString(object, "type").value_or("");
    for (const auto& [name, make] : Factories())
        if (name == type) return make(object);
    // Two writes, two message lines.
    GetScreenChannel() << "unknown mission requirement: ";
    GetScreenChannel() << type;
    return nullptr;
}

// Appends and never clears, so several arrays can feed one pool. Input that isn't an array leaves
// the pool as it was, and an element without a usable type is skipped while the rest are still
// read in order.
void ReadBonusObjectivePool(const json& array, RequirementList& pool) {
    if (!array.is_array()) return;
    for (const json& element : array) {
        std::unique_ptr<MissionRequirement> requirement = MissionRequirement::Create(element);
        if (!requirement) continue;
        requirement->m_Optional = true;
        // The pool holds shared pointers, so the move hands the sole ownership over to a shared
        // one; requirement is empty afterwards, which is why m_Optional is set before it.
        pool.push_back(std::move(requirement));
    }
}

std::string BonusObjectiveLabel(const MissionRequirement& objective) {
    std::string label = objective.Description() + " (" + std::to_string(objective.m_Bounty) + " credits)";
    // Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
    // negative values, which a plain char can hold for bytes above 127. "Finish in first place"
    // with a bounty of 50 ends as "FINISH IN FIRST PLACE (50 CREDITS)".
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

std::recursive_mutex& GlobalMissionMutex() {
    // Created on first use, so it is ready whichever caller comes first. It is recursive so that a
    // thread already holding it may call a function that locks it again.
    static std::recursive_mutex mutex;
    return mutex;
}

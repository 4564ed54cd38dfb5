/*
 * Grades the coins collected against a target from the mission's JSON, with one medal step for
 * each coin beyond it.
 */
#include "campaign/requirements/CollectCoinsRequirement.h"

#include <nlohmann/json.hpp>

#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

void CollectCoinsRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Count = JsonGetIntOr(object, "count", 0);
    const int64_t c = m_Count;
    m_Description = "Collect " + std::to_string(c) + "/" + std::to_string(c + 1) + "/" + std::to_string(c + 2) + " coins";
}

int CollectCoinsRequirement::Evaluate(Car& rig) {
    const int64_t over = int64_t{RelaxedLoad(rig.m_CoinsCollected)} - m_Count;
    if (over < 0) return -1;
    // For a target of 5, five coins give bronze, six silver and seven or more gold.
    return over >= 2 ? 2 : static_cast<int>(over);
}

/*
 * Compares the sum of the rig's stat points with the mission's allowance; a missing "count" allows
 * none.
 */
#include "campaign/requirements/StatPointsRequirement.h"

#include <nlohmann/json.hpp>

#include "core/JsonHelpers.h"
#include "race/Car.h"

void StatPointsRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Count = JsonGetIntOr(object, "count", 0);
    m_Description = m_Count == 0 ? "WIN WITHOUT ANY STAT POINTS ALLOCATED"
                                 : "WIN WITH " + std::to_string(m_Count) + " OR FEWER STAT POINTS ALLOCATED";
}

int StatPointsRequirement::Evaluate(Car& rig) {
    // 64 bits keep a sum of large 32-bit values from overflowing.
    int64_t sum = 0;
    for (int32_t points : rig.m_StatPoints) sum += points;
    // Too many points give -2 at once, with no open state.
    return sum <= m_Count ? 2 : -2;
}

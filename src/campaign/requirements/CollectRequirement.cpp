/*
 * Compares the rig's pickup count with a target from the mission's JSON, giving 2 once reached and
 * -1 until then.
 */
#include "campaign/requirements/CollectRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

void CollectRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Count = JsonGetIntOr(object, "count", 0);
    // Text and Evaluate both pass m_Count through CountTarget, so they name the same goal.
    m_Description = "Collect " + std::to_string(CountTarget(m_Count)) + " recovery items";
}

int CollectRequirement::Evaluate(Car& rig) { return RelaxedLoad(rig.m_PickupCount) >= CountTarget(m_Count) ? 2 : -1; }

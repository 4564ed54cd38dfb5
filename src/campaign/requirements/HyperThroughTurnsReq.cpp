/*
 * Compares the rig's count of turns taken in hyper drift with a target from the JSON, 3 when
 * absent.
 */
#include "campaign/requirements/HyperThroughTurnsReq.h"

#include <nlohmann/json.hpp>

#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

void HyperThroughTurnsReq::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_TargetCount = JsonGetIntOr(object, "count", 3);
    m_Description = "Use HYPER DRIFT through at least " + std::to_string(m_TargetCount) + " sharp turns";
}

// Falling short stays at -1, even after the finish.
int HyperThroughTurnsReq::Evaluate(Car& rig) { return RelaxedLoad(rig.m_HyperTurns) >= m_TargetCount ? 2 : -1; }

/*
 * Judges the highest speed the rig has recorded, overall or while drafting. Update plays a sound
 * once when the target is met; Evaluate repeats the comparison after the finish.
 */
#include "campaign/requirements/TopSpeedRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

void TopSpeedRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    // Without "speed", a rating of 0.5 asks for 2.0, shown as 200%.
    m_Speed = JsonGetFloatOr(object, "speed", ClampedRating(mission) + 1.5f);
    m_Description = "ACHIEVE A TOP SPEED OF " + DefaultFloatText(m_Speed * 100.0f) + "%";
    if (m_Drafting) m_Description += " WHILE DRAFTING BEHIND RIVALS";
}

float TopSpeedRequirement::ReachedPercentage(const Car& rig) const {
    return 100.0f / SpeedFactor(RelaxedLoad(m_Drafting ? rig.m_TopDraftingSpeed : rig.m_TopSpeedReached));
}

void TopSpeedRequirement::Update(Car& rig, int64_t t) {
    (void)t;
    if (m_Reached || ReachedPercentage(rig) < m_Speed * 100.0f) return;
    m_Reached = true;
    PlayObjectiveSound(rig, "speed_boost_unlock_01");
}

int TopSpeedRequirement::Evaluate(Car& rig) {
    // A target already met stays open until the finish.
    if (!RelaxedLoad(rig.m_Finished)) return -1;
    return ReachedPercentage(rig) >= m_Speed * 100.0f ? 2 : -2;
}

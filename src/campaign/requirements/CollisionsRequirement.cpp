/*
 * Judges the rig's collision counter in one of two ways, picked by flags in the mission's JSON.
 * With bots set, more hits earn a better medal and a label shows the count; with cars set, a
 * single hit fails the objective.
 */
#include "campaign/requirements/CollisionsRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void CollisionsRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Rigs = JsonGetBoolOr(object, "cars", false);
    m_Bots = JsonGetBoolOr(object, "bots", false);
    if (m_Rigs) m_Description = "Don't collide with other rigs";
    else if (m_Bots) m_Description = "Collide with at least 5/6/7 bots";
    UseCountLabelFont(m_Label);
}

int CollisionsRequirement::Evaluate(Car& rig) {
    const int32_t collisions = RelaxedLoad(rig.m_RigCollisions);
    // 4 hits give -1, 5 give 0, 6 give 1, and 7 or more give 2.
    if (m_Bots) return collisions >= 7 ? 2 : collisions == 6 ? 1 : collisions == 5 ? 0 : -1;
    const bool hit = m_Rigs && collisions > 0;
    // A hit is final at once, but avoiding them earns the 2 only at the finish.
    if (RelaxedLoad(rig.m_Finished)) return hit ? -2 : 2;
    return hit ? -2 : -1;
}

float CollisionsRequirement::DrawProgress(float x, float y, Car& rig) {
    if (!m_Bots) return 0.0f;
    SetCountLabel(m_Label, m_Shown, RelaxedLoad(rig.m_RigCollisions), 5);
    Canvas().Text(m_Label, x, y, 1.0f);
    return 0.0f;
}

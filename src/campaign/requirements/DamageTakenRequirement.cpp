/*
 * Holds the rig's damage against a limit from the JSON. Going over fails at once, while staying
 * under is rewarded only at the finish; DrawProgress shows the used share on a meter owned by
 * Game.
 */
#include "campaign/requirements/DamageTakenRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void DamageTakenRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_DamageLimit = JsonGetFloatOr(object, "damage", 0.0f);
    m_Description = "Take less than " + DefaultFloatText(m_DamageLimit) + " damage";
}

int DamageTakenRequirement::Evaluate(Car& rig) {
    // The comparison is strict, so damage equal to the limit already fails.
    const bool under = RelaxedLoad(rig.m_DamageTaken) < m_DamageLimit;
    if (RelaxedLoad(rig.m_Finished)) return under ? 2 : -2;
    return under ? -1 : -2;
}

float DamageTakenRequirement::DrawProgress(float x, float y, Car& rig) {
    (void)x;
    (void)y;
    Game* game = Game::Get();
    if (!game) return 0.0f;
    // Slot 1 is the damage meter; 30 damage against a limit of 40 stores 0.75 in it.
    RequirementMeter& meter = game->m_RequirementMeters[1];
    // No allowance at all is a full meter.
    const float value = m_DamageLimit > 0.0f ? RelaxedLoad(rig.m_DamageTaken) / m_DamageLimit : 1.0f;
    RelaxedStore(meter.m_Value, value);
    Canvas().Step("damage meter", [&] { meter.Draw(*game, 1.0f); });
    return 0.0f;
}

/*
 * Tests m_Blocks for a discharge on a rival, or m_StaticExplosions for none, granting 2 only at
 * the finish.
 */
#include "campaign/requirements/DischargeRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int DischargeRequirement::Evaluate(Car& rig) {
    const bool ok = m_OnRival ? RelaxedLoad(rig.m_Blocks) > 0 : RelaxedLoad(rig.m_StaticExplosions) == 0;
    if (RelaxedLoad(rig.m_Finished)) return ok ? 2 : -2;
    return ok ? -1 : -2;
}

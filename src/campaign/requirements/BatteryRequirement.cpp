/*
 * Gives gold once the race is finished with enough heal overflow, otherwise -1.
 */
#include "campaign/requirements/BatteryRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int BatteryRequirement::Evaluate(Car& rig) {
    return RelaxedLoad(rig.m_Finished) && RelaxedLoad(rig.m_HealOverflow) >= m_Charge ? 2 : -1;
}

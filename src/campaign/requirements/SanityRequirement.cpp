/*
 * Compares the pickup meter with its maximum; with a maximum of 90, above 45 or below about 30
 * gives 2.
 */
#include "campaign/requirements/SanityRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int SanityRequirement::Evaluate(Car& rig) {
    const float sanity = RelaxedLoad(rig.m_PickupMeter);
    const float most = RelaxedLoad(rig.m_PickupMax);
    if (m_KeepAbove) return sanity > 0.5f * most ? 2 : -1;
    return sanity < 0.333f * most ? 2 : -1;
}

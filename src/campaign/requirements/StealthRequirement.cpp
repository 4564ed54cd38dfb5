/*
 * Gives gold while stealth is strictly above the threshold, otherwise -1.
 */
#include "campaign/requirements/StealthRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int StealthRequirement::Evaluate(Car& rig) { return RelaxedLoad(rig.m_Stealth) > kThreshold ? 2 : -1; }

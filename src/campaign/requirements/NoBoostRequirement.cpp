/*
 * Gives 2 until the rig uses its boost, then -1.
 */
#include "campaign/requirements/NoBoostRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int NoBoostRequirement::Evaluate(Car& rig) { return RelaxedLoad(rig.m_BoostUsed) ? -1 : 2; }

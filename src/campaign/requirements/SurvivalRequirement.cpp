/*
 * Reports gold once the rig has finished, -1 until then.
 */
#include "campaign/requirements/SurvivalRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int SurvivalRequirement::Evaluate(Car& rig) { return RelaxedLoad(rig.m_Finished) ? 2 : -1; }

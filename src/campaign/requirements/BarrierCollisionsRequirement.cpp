/*
 * One counted lane object hit fails the race at once; a finish without any gives gold.
 */
#include "campaign/requirements/BarrierCollisionsRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int BarrierCollisionsRequirement::Evaluate(Car& rig) {
    if (RelaxedLoad(rig.m_LaneObjectHits) > 0) return -2;
    return RelaxedLoad(rig.m_Finished) ? 2 : -1;
}

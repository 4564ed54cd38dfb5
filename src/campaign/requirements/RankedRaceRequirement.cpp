/*
 * Maps the first three places to 2, 1 and 0 and the others to -2, once the race is finished.
 */
#include "campaign/requirements/RankedRaceRequirement.h"

#include "core/RelaxedAccess.h"
#include "race/Car.h"

int RankedRaceRequirement::Evaluate(Car& rig) {
    if (!RelaxedLoad(rig.m_Finished)) return -1;
    switch (RelaxedLoad(rig.m_FinalPlace)) {
        case 1: return 2;
        case 2: return 1;
        case 3: return 0;
        default: return -2;
    }
}

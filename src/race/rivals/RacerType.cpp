/*
 * Hands each decision straight to the rig's own DecideRace.
 */
#include "race/rivals/RacerType.h"

#include "race/Car.h"

void RacerType::Decide(int64_t t, int64_t playersTime) { m_Car->DecideRace(t, playersTime); }

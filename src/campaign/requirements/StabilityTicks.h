#pragma once
// What the two stability tests share: ticks held above the line count toward
// seconds + 0, + 10 and + 20.
#include <cstdint>

#include "core/RelaxedValue.h"

class RequirementMeter;

// -1 below `seconds`, then bronze, silver from 10 more, gold from 20 more.
int StabilityState(int32_t ticks, int32_t seconds);
// One counting tick: every even whole second up to seconds + 20 is spoken.
void CountStabilityTick(RelaxedValue<int32_t>& ticks, int32_t seconds);
// The meter filled to the share of seconds + 20, red until `seconds`.
void DrawStability(RequirementMeter& meter, int32_t ticks, int32_t seconds);

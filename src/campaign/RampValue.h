#pragma once
#include <cstdint>

// Moves `current` towards `target` by rate x u of the gap, at most limit x u,
// with u = max(elapsed, 0) / total; never past the target. Mission meters and
// the race camera's kicks and fades ease with it.
float RampValue(int64_t elapsed, int64_t total, float current, float target, float rate, float limit);

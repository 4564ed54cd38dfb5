#pragma once
#include <cstdint>

class StereoLimiter;

// The three band limiters over one run, frame by frame side by side: each gives
// what its own ProcessRun gives, but the three envelopes' chains overlap instead
// of waiting on each other.
void LimitBands(StereoLimiter* const limiters[3], double* const lefts[3], double* const rights[3], uint32_t count,
                double reference, int64_t now0, int64_t step);

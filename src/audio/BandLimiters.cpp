/*
 * Steps three limiters through the same frames on local copies of their state, and writes the
 * state back only after the last frame.
 */
#include "audio/BandLimiters.h"

#include "audio/LimiterRunState.h"

void LimitBands(StereoLimiter* const limiters[3], double* const lefts[3], double* const rights[3], uint32_t count,
                double reference, int64_t now0, int64_t step) {
    // The three must be different objects: with one passed twice, the later Store would overwrite
    // the earlier.
    LimiterRunState a(*limiters[0], reference);
    LimiterRunState b(*limiters[1], reference);
    LimiterRunState c(*limiters[2], reference);
    for (uint32_t j = 0; j < count; ++j) {
        const int64_t now = now0 + static_cast<int64_t>(j) * step;
        a.Step(lefts[0][j], rights[0][j], now);
        b.Step(lefts[1][j], rights[1][j], now);
        c.Step(lefts[2][j], rights[2][j], now);
    }
    a.Store(*limiters[0]);
    b.Store(*limiters[1]);
    c.Store(*limiters[2]);
}

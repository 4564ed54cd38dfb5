#include "audio/StereoLimiter.h"

#include "audio/LimiterRunState.h"

void StereoLimiter::Process(double left, double right, double* outLeft, double* outRight, double reference,
                            int64_t now) {
    ProcessRun(&left, &right, 1, reference, now, 0);
    *outLeft = left;
    *outRight = right;
}

void StereoLimiter::ProcessRun(double* left, double* right, uint32_t count, double reference, int64_t now0,
                               int64_t step) {
    LimiterRunState s(*this, reference);
    for (uint32_t j = 0; j < count; ++j) s.Step(left[j], right[j], now0 + static_cast<int64_t>(j) * step);
    s.Store(*this);
}

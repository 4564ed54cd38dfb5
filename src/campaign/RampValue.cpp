/*
 * Eases a value one step towards its target from its arguments alone, keeping nothing between
 * calls.
 */
#include "campaign/RampValue.h"

#include <algorithm>

float RampValue(int64_t elapsed, int64_t total, float current, float target, float rate, float limit) {
    if (total <= 0) return target;
    const float u = static_cast<float>(std::max<int64_t>(elapsed, 0)) / static_cast<float>(total);
    // `limit` must not be negative, or clamp's bounds would cross.
    const float step = std::clamp(rate * u * (target - current), -limit * u, limit * u);
    const float next = current + step;
    if ((current <= target && next > target) || (current >= target && next < target)) return target;
    return next;
}

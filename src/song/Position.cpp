#include "song/Position.h"

#include <cmath>

const double g_PositionDenominators[kPositionDenominatorCount] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};

namespace {
// The largest floats whose truncation still fits an int32.
constexpr float kHighestBeat = 2147483520.0f;
constexpr float kLowestBeat = -2147483648.0f;
}  // namespace

bool Position::IsInRange(double beats) {
    return std::isfinite(beats) && beats <= kHighestBeat && beats >= kLowestBeat;
}

Position::Position(float x) {
    if (std::isnan(x)) x = 0.0f;
    if (x > kHighestBeat) x = kHighestBeat;
    if (x < kLowestBeat) x = kLowestBeat;

    wholeBeat = static_cast<int32_t>(x);
    double f = static_cast<double>(x - static_cast<float>(wholeBeat));
    if (std::fabs(f) <= 0.001) {
        numerator = 0;
        denominator = 1;
        value = static_cast<float>(wholeBeat);
        return;
    }

    bool found = false;
    for (double d : g_PositionDenominators) {
        double c = f / (1.0 / d);
        double r = std::round(c);
        if (std::fabs(c - r) <= 0.001) {
            numerator = static_cast<int32_t>(r);
            denominator = static_cast<int32_t>(d);
            found = true;
            break;
        }
    }
    if (!found) {
        numerator = static_cast<int32_t>(std::round(f / (1.0 / 96.0)));
        denominator = 96;
    }
    // A fraction that rounds up to a whole beat carries into the beat.
    if (numerator == denominator) {
        ++wholeBeat;
        numerator = 0;
    }
    value = static_cast<float>(numerator) / static_cast<float>(denominator) + static_cast<float>(wholeBeat);
}

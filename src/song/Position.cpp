#include "song/Position.h"

#include <cmath>

const double g_PositionDenominators[kPositionDenominatorCount] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};

namespace {
// 1/d for each denominator, so the snap divides by the same doubles every time.
constexpr double kGridSteps[kPositionDenominatorCount] = {1.0 / 2,  1.0 / 3,  1.0 / 4,  1.0 / 6,
                                                          1.0 / 8,  1.0 / 12, 1.0 / 16, 1.0 / 24,
                                                          1.0 / 32, 1.0 / 48, 1.0 / 64};
constexpr int32_t kGridDenominators[kPositionDenominatorCount] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};
constexpr double kGridDenominatorsD[kPositionDenominatorCount] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};

// Round half away from zero for |c| well inside the int64 range (here |c| < 96),
// without a library call.
inline double RoundHalfAway(double c) {
    double r = static_cast<double>(static_cast<int64_t>(c));
    double rest = c - r;
    if (rest >= 0.5) r += 1.0;
    else if (rest <= -0.5) r -= 1.0;
    return r;
}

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

    // The snap divides by 1/d, which rounds a little differently from f * d.
    // The product, a few ulps off, decides alike wherever it is not within
    // a hair of the snap's edge (0.001) or of a half: only there is the
    // division made, so the result is the division's and most beats take
    // none. Every denominator divides 192, so a fraction the snap takes lies
    // within 0.096 of a 192nd; a beat farther from every 192nd takes none.
    const double g = f * 192.0;
    bool found = false;
    if (std::fabs(g - RoundHalfAway(g)) <= 0.1) {
        for (int i = 0; i < kPositionDenominatorCount; ++i) {
            const double approx = f * kGridDenominatorsD[i];
            if (std::fabs(approx - RoundHalfAway(approx)) > 0.0011) continue;
            double c = f / kGridSteps[i];
            double r = RoundHalfAway(c);
            if (std::fabs(c - r) <= 0.001) {
                numerator = static_cast<int32_t>(r);
                denominator = kGridDenominators[i];
                found = true;
                break;
            }
        }
    }
    if (!found) {
        const double approx = f * 96.0;
        const double rest = std::fabs(approx - static_cast<double>(static_cast<int64_t>(approx)));
        const double c = std::fabs(rest - 0.5) > 1e-9 ? approx : f / (1.0 / 96.0);
        numerator = static_cast<int32_t>(RoundHalfAway(c));
        denominator = 96;
    }
    // A fraction that rounds up to a whole beat carries into the beat.
    if (numerator == denominator) {
        ++wholeBeat;
        numerator = 0;
    }
    value = static_cast<float>(numerator) / static_cast<float>(denominator) + static_cast<float>(wholeBeat);
}

std::string Position::ToText() const {
    if (numerator == 0) return std::to_string(wholeBeat);
    const std::string fraction = " " + std::to_string(numerator) + "/" + std::to_string(denominator);
    return wholeBeat == 0 ? fraction : std::to_string(wholeBeat) + fraction;
}

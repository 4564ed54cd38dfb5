/*
 * Tests Position, which splits a beat into a whole part and a fraction on a fixed grid and takes
 * its value from those parts. Hand-picked cases come first, then a dense sweep against a slow
 * reference that tries each denominator in turn. The remaining tests cover the default, sums and
 * comparison, and input that does not fit an int. Results are mostly compared exactly, part by
 * part.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "song/Position.h"

TEST(Position, SnapsToTheGrid) {
    struct Case {
        float input;
        int32_t whole, numerator, denominator;
        float value;
    };
    // 0.3334 * 3 = 1.0002 is close enough to 1 for a third. The fraction of 1.1 fits no
    // denominator, so 0.1 * 96 = 9.6 rounds to 10 ninety-sixths. 0.005 also falls through, and
    // 0.48 rounds to 0 with the denominator 96 kept.
    const Case cases[] = {
        {0.5f, 0, 1, 2, 0.5f},
        {0.3334f, 0, 1, 3, 1.0f / 3.0f},
        {1.1f, 1, 10, 96, 10.0f / 96.0f + 1.0f},
        {0.0006f, 0, 0, 1, 0.0f},
        {0.005f, 0, 0, 96, 0.0f},
        {0.9996f, 1, 0, 2, 1.0f},   // carries through the halves
        {0.999f, 1, 0, 96, 1.0f},   // carries through the ninety-sixths
        {-1.25f, -1, -1, 4, -1.25f},
        {-0.5f, 0, -1, 2, -0.5f},
        {0.33f, 0, 32, 96, 32.0f / 96.0f},  // not reduced
        {7.0f, 7, 0, 1, 7.0f},
    };
    for (const auto& c : cases) {
        Position p(c.input);
        SCOPED_TRACE(c.input);
        EXPECT_EQ(p.wholeBeat, c.whole);
        EXPECT_EQ(p.numerator, c.numerator);
        EXPECT_EQ(p.denominator, c.denominator);
        // Exact equality can hold because the value is rebuilt from the fraction: 0.3334 comes out
        // as one third, not as the input.
        EXPECT_EQ(p.value, c.value);  // exactly, as floats
    }
    EXPECT_FLOAT_EQ(Position(1.1f).value, 1.1041666f);
}

// The snap as the rule words it: each denominator in turn, then ninety-sixths.
// The constructor skips the denominators for beats no grid fraction can take;
// on a fine sweep, and at the edge of each fraction's reach, it must agree.
TEST(Position, AgreesWithEveryDenominatorTriedInTurn) {
    // The order matters: the first match wins, so a half is 1/2 and never 2/4.
    const int denominators[] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};
    auto rule = [&](float x) {
        // The cast cuts towards zero, so a negative beat has a negative fraction: -1.25 gives -1
        // and -1/4.
        const int32_t whole = static_cast<int32_t>(x);
        const double f = static_cast<double>(x - static_cast<float>(whole));
        if (std::fabs(f) <= 0.001) return std::array<int32_t, 3>{whole, 0, 1};
        for (int d : denominators) {
            const double c = f / (1.0 / d);
            const double r = std::round(c);
            // The tolerance is in units of 1/d, so in beats it shrinks as d grows: 0.0005 for
            // halves, about 0.000016 for sixty-fourths.
            if (std::fabs(c - r) <= 0.001) {
                const int32_t n = static_cast<int32_t>(r);
                // Only a positive fraction carries: 0.9996 becomes 1 and 0/2, while -0.9996 stays
                // 0 and -2/2.
                return n == d ? std::array<int32_t, 3>{whole + 1, 0, d} : std::array<int32_t, 3>{whole, n, d};
            }
        }
        const int32_t n = static_cast<int32_t>(std::round(f * 96.0));
        return n == 96 ? std::array<int32_t, 3>{whole + 1, 0, 96} : std::array<int32_t, 3>{whole, n, 96};
    };
    std::vector<float> beats;
    // From -3 to 3 beats in steps of 0.00001.
    for (int i = -300000; i <= 300000; ++i) beats.push_back(static_cast<float>(i) * 1e-5f);
    for (int d : denominators)
        for (int k = -2 * d; k <= 2 * d; ++k)
            for (double edge : {-0.001, -0.000999, 0.000999, 0.001})
                beats.push_back(static_cast<float>((k + edge) / d));
    // Halfway between two ninety-sixths, where the fallback's rounding turns.
    for (int k = -200; k <= 200; ++k) {
        const float half = static_cast<float>((k + 0.5) / 96.0);
        // The midpoint and the floats next to it on either side, so a rounding error of one float
        // step shows.
        for (float x : {std::nextafter(half, -10.0f), half, std::nextafter(half, 10.0f)}) beats.push_back(x);
    }
    int differing = 0;
    for (float x : beats) {
        const Position p(x);
        const auto want = rule(x);
        if (p.wholeBeat != want[0] || p.numerator != want[1] || p.denominator != want[2]) {
            // Prints the first five mismatches only; the sweep has over 600000 beats, and the
            // total is checked at the end.
            if (++differing <= 5) ADD_FAILURE() << "beat " << x << ": " << p.wholeBeat << " " << p.numerator << "/"
                                                << p.denominator << ", the rule gives " << want[0] << " "
                                                << want[1] << "/" << want[2];
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(Position, DefaultIsBeatZero) {
    Position p;
    EXPECT_EQ(p.wholeBeat, 0);
    EXPECT_EQ(p.numerator, 0);
    EXPECT_EQ(p.denominator, 1);
    EXPECT_EQ(p.value, 0.0f);
}

TEST(Position, SumIsSnappedAgainAndOrderIsByValue) {
    Position sum = Position(0.5f) + Position(0.25f);
    EXPECT_EQ(sum.numerator, 3);
    EXPECT_EQ(sum.denominator, 4);
    EXPECT_EQ(sum.value, 0.75f);
    EXPECT_LT(Position(0.5f), Position(0.75f));
    // 0.5001 snaps to 1/2 as well, so the two values are identical.
    EXPECT_EQ(Position(0.5f), Position(0.5001f));
}

TEST(Position, NotANumberAndHugeValuesNeverReachAnIntConversion) {
    Position nan(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan.wholeBeat, 0);
    EXPECT_EQ(nan.value, 0.0f);
    Position high(std::numeric_limits<float>::infinity());
    // The largest float below 2^31, where floats are 128 apart: 2147483648 - 128.
    EXPECT_EQ(high.wholeBeat, 2147483520);
    EXPECT_EQ(high.numerator, 0);
    Position low(-1e30f);
    // -2^31 is itself a float, so the lower limit reaches the int32_t minimum exactly.
    EXPECT_EQ(low.wholeBeat, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(std::isfinite(low.value));
    EXPECT_FALSE(Position::IsInRange(1e30));
    EXPECT_FALSE(Position::IsInRange(std::nan("")));
    EXPECT_TRUE(Position::IsInRange(-12.5));
}

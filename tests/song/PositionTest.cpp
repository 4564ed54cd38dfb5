#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "song/Position.h"

TEST(Position, SnapsToTheGrid) {
    struct Case {
        float input;
        int32_t whole, numerator, denominator;
        float value;
    };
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
        EXPECT_EQ(p.value, c.value);  // exactly, as floats
    }
    EXPECT_FLOAT_EQ(Position(1.1f).value, 1.1041666f);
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
    EXPECT_EQ(Position(0.5f), Position(0.5001f));
}

TEST(Position, NotANumberAndHugeValuesNeverReachAnIntConversion) {
    Position nan(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan.wholeBeat, 0);
    EXPECT_EQ(nan.value, 0.0f);
    Position high(std::numeric_limits<float>::infinity());
    EXPECT_EQ(high.wholeBeat, 2147483520);
    EXPECT_EQ(high.numerator, 0);
    Position low(-1e30f);
    EXPECT_EQ(low.wholeBeat, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(std::isfinite(low.value));
    EXPECT_FALSE(Position::IsInRange(1e30));
    EXPECT_FALSE(Position::IsInRange(std::nan("")));
    EXPECT_TRUE(Position::IsInRange(-12.5));
}

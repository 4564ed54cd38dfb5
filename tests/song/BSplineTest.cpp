#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "song/BSpline.h"

TEST(BSpline, SpeedCurve) {
    BSpline spline(3, {0.0f, -1.0f, 3.0f, 2.0f, 1.0f, 0.0f});
    EXPECT_EQ(spline.Knots(), (std::vector<float>{0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1}));
    const float expected[] = {0.0f, -0.25f, 1.0f, 2.375f, 2.5f, 2.0f, 1.5f, 0.875f, 0.0f};
    for (int i = 0; i <= 8; ++i) {
        float x = 0.125f * static_cast<float>(i);
        EXPECT_NEAR(spline.Evaluate(x), expected[i], 1e-6f) << "x = " << x;
    }
    // At an interior knot: the mean of the two control values meeting there.
    EXPECT_NEAR(spline.Evaluate(0.25f), (-1.0f + 3.0f) / 2.0f, 1e-6f);
    // Derivative coefficients: differences over knot spans.
    ASSERT_EQ(spline.DerivativeCoefficients().size(), 5u);
    EXPECT_FLOAT_EQ(spline.DerivativeCoefficients()[0], -1.0f / 0.25f);
    EXPECT_FLOAT_EQ(spline.DerivativeCoefficients()[1], 4.0f / 0.5f);
}

TEST(BSpline, OrderEqualToCountIsOneBezierSegment) {
    BSpline spline(4, {0.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_EQ(spline.Knots(), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
    // Cubic Bezier: 3 t (1 - t)^2 + 3 t^2 (1 - t) at t = 0.5.
    EXPECT_NEAR(spline.Evaluate(0.5f), 0.75f, 1e-6f);
    EXPECT_NEAR(spline.Evaluate(0.0f), 0.0f, 1e-6f);
}

TEST(BSpline, OutsideTheRangeStaysInsideTheKnots) {
    BSpline spline(3, {0.0f, -1.0f, 3.0f, 2.0f, 1.0f, 0.0f});
    // Below 0 the first span's polynomial extends; above 1 and NaN use the last span.
    EXPECT_TRUE(std::isfinite(spline.Evaluate(-0.1f)));
    float above = spline.Evaluate(1.5f);
    EXPECT_TRUE(std::isfinite(above));
    EXPECT_TRUE(std::isnan(spline.Evaluate(std::numeric_limits<float>::quiet_NaN())));
    (void)spline.Evaluate(std::numeric_limits<float>::infinity());  // no read past the knots
    // Too few control values: no curve, no reads.
    BSpline broken(4, {1.0f, 2.0f});
    EXPECT_EQ(broken.Evaluate(0.5f), 0.0f);
    BSpline zeroOrder(0, {1.0f});
    EXPECT_EQ(zeroOrder.Evaluate(0.5f), 0.0f);
}

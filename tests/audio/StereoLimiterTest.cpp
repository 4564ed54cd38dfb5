#include <gtest/gtest.h>

#include "audio/StereoLimiter.h"

TEST(StereoLimiterTest, GainFallsOverTheAttackAndReleasesOverTheRelease) {
    StereoLimiter limiter;
    limiter.SetLoudness(0.5);  // a threshold of 0.25 at reference 1
    double l = 0.0, r = 0.0;
    int64_t now = 0;
    // A peak equal to the envelope does not hold it: it falls 1/4410 every other
    // frame and rises again, so the gain is the line within 1e-4.
    for (; now <= 176; ++now) {
        limiter.Process(1.0, 1.0, &l, &r, 1.0, now);
        EXPECT_NEAR(limiter.m_Gain, 1.0 - 0.75 * std::min<double>(now, 176) / 176.0, 1e-4) << now;
    }
    for (; now < 1000; ++now) {
        limiter.Process(1.0, 1.0, &l, &r, 1.0, now);
        EXPECT_NEAR(limiter.m_Gain, 0.25, 1e-4) << now;
        EXPECT_NEAR(l, 0.25, 1e-4) << now;
    }

    // The input drops: the envelope falls by 1/4410 per frame and the gain
    // follows the threshold over the envelope.
    double envelope = limiter.m_Envelope;
    int64_t under = -1;
    for (int i = 0; i < 10000; ++i, ++now) {
        limiter.Process(0.1, 0.1, &l, &r, 1.0, now);
        if (limiter.m_Envelope > 0.25) {
            EXPECT_NEAR(limiter.m_Envelope, envelope - 1.0 / 4410.0, 1e-12);
            EXPECT_NEAR(limiter.m_Gain, 0.25 / limiter.m_Envelope, 1e-12);
        } else {
            if (under < 0) under = now;
            EXPECT_DOUBLE_EQ(limiter.m_Gain, 1.0) << now;
            const double blend = std::max(0.0, 1.0 - static_cast<double>(now - under) / 3969.0);
            EXPECT_NEAR(limiter.m_Blend.load(), blend, 1e-12) << now;
        }
        envelope = limiter.m_Envelope;
    }
    EXPECT_GT(under, 0);
    EXPECT_EQ(limiter.m_Blend.load(), 0.0);
}

TEST(StereoLimiterTest, TheLouderSideIsThePeak) {
    StereoLimiter limiter;
    double l = 0.0, r = 0.0;
    limiter.Process(0.5, -0.8, &l, &r, 1.0, 0);
    EXPECT_DOUBLE_EQ(limiter.m_Envelope, 0.8);
}

TEST(StereoLimiterTest, SettersScaleAsTheirNamesSay) {
    StereoLimiter limiter;
    EXPECT_DOUBLE_EQ(limiter.m_Loudness.load(), static_cast<double>(0.305f));
    limiter.SetLoudness(0.775);
    EXPECT_DOUBLE_EQ(limiter.m_Loudness.load(), 0.775 * 0.775);
    limiter.SetLoudnessRaw(0.2);
    EXPECT_DOUBLE_EQ(limiter.m_Loudness.load(), 0.2);
    limiter.SetAttackSeconds(0.008);
    EXPECT_EQ(limiter.m_AttackSamples, 352);
}

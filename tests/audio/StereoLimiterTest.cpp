#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

TEST(StereoLimiterTest, ARunGivesWhatItsFramesGiveOneByOne) {
    // Loud, quiet, loud again and silence: attack, hold, release, a second attack
    // before the release ends, and the fall to nothing; in runs of the mixer's
    // lengths and longer ones, with the clock running and standing still.
    const auto input = [](uint32_t i) {
        const double loud = (i < 700 || (i >= 3000 && i < 3300)) ? 0.9 : (i < 6000 ? 0.05 : 0.0);
        return loud * (i % 3 == 0 ? -1.0 : 1.0);
    };
    const std::vector<uint32_t> runs = {0, 1, 100, 37, 128, 1, 2000, 63, 1000, 4000};
    for (const int64_t step : {int64_t{1}, int64_t{0}}) {
        StereoLimiter inRuns, byFrame;
        for (StereoLimiter* l : {&inRuns, &byFrame}) l->SetLoudness(0.5);
        uint32_t done = 0;
        for (uint32_t count : runs) {
            std::vector<double> left(count), right(count);
            for (uint32_t j = 0; j < count; ++j) {
                left[j] = input(done + j);
                right[j] = 0.7 * input(done + j + 5);
            }
            const int64_t now0 = 5000 + static_cast<int64_t>(done) * step;
            inRuns.ProcessRun(left.data(), right.data(), count, 1.0, now0, step);
            for (uint32_t j = 0; j < count; ++j) {
                double l = 0.0, r = 0.0;
                byFrame.Process(input(done + j), 0.7 * input(done + j + 5), &l, &r, 1.0,
                                now0 + static_cast<int64_t>(j) * step);
                ASSERT_EQ(left[j], l) << "step " << step << ", frame " << done + j;
                ASSERT_EQ(right[j], r) << "step " << step << ", frame " << done + j;
            }
            done += count;
            EXPECT_EQ(inRuns.m_Envelope, byFrame.m_Envelope);
            EXPECT_EQ(inRuns.m_Gain, byFrame.m_Gain);
            EXPECT_EQ(inRuns.m_Blend.load(), byFrame.m_Blend.load());
            EXPECT_EQ(inRuns.m_BlendStart, byFrame.m_BlendStart);
            EXPECT_EQ(inRuns.m_Over, byFrame.m_Over);
            EXPECT_EQ(inRuns.m_OverSince, byFrame.m_OverSince);
            EXPECT_EQ(inRuns.m_UnderSince, byFrame.m_UnderSince);
        }
    }
}

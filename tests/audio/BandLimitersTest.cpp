/*
 * Runs three stereo limiters together through LimitBands and three equal ones singly through
 * ProcessRun, and expects identical samples and state. Both calls work in place, so the solo
 * buffers are copied before the first call. The limiters live across all runs of a clock step,
 * which carries their envelope and timers from one run to the next.
 */
#include "audio/BandLimiters.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/StereoLimiter.h"

TEST(BandLimitersTest, SideBySideEachBandGetsWhatItsOwnRunGives) {
    // Three bands at different levels and loudnesses, so that they go over and
    // back under at different frames, in runs of the mixer's lengths and longer,
    // with the clock running and standing still.
    const auto input = [](int band, uint32_t i) {
        // Band 0 is at 0.9 up to frame 699, band 1 at 0.6 up to 899 and band 2 at 0.3 up to 1099.
        // The second burst, frames 3000 to 3299, falls inside the run of 1000.
        const double loud = (i < 700 + 200 * band || (i >= 3000 && i < 3300)) ? 0.9 - 0.3 * band : 0.02 * band;
        return loud * (i % (3 + band) == 0 ? -1.0 : 1.0);
    };
    const std::vector<uint32_t> runs = {0, 1, 100, 37, 128, 1, 2000, 63, 1000, 4000};
    for (const int64_t step : {int64_t{1}, int64_t{0}}) {
        StereoLimiter together[3], alone[3];
        for (int band = 0; band < 3; ++band) {
            together[band].SetLoudness(0.3 + 0.2 * band);
            alone[band].SetLoudness(0.3 + 0.2 * band);
        }
        uint32_t done = 0;
        for (uint32_t count : runs) {
            std::vector<double> left[3], right[3];
            for (int band = 0; band < 3; ++band) {
                for (uint32_t j = 0; j < count; ++j) {
                    left[band].push_back(input(band, done + j));
                    // The right channel is quieter and five frames ahead, so the sides are not
                    // interchangeable.
                    right[band].push_back(0.7 * input(band, done + j + 5));
                }
            }
            std::vector<double> soloLeft[3] = {left[0], left[1], left[2]};
            std::vector<double> soloRight[3] = {right[0], right[1], right[2]};
            // With step 1 the run starting at frame 138 begins at time 5138, directly after the
            // one before; with step 0 every run stays at 5000.
            const int64_t now0 = 5000 + static_cast<int64_t>(done) * step;
            StereoLimiter* const limiters[3] = {&together[0], &together[1], &together[2]};
            double* const lefts[3] = {left[0].data(), left[1].data(), left[2].data()};
            double* const rights[3] = {right[0].data(), right[1].data(), right[2].data()};
            LimitBands(limiters, lefts, rights, count, 1.0, now0, step);
            for (int band = 0; band < 3; ++band) {
                alone[band].ProcessRun(soloLeft[band].data(), soloRight[band].data(), count, 1.0, now0, step);
                ASSERT_EQ(left[band], soloLeft[band]) << "step " << step << ", band " << band << ", from " << done;
                ASSERT_EQ(right[band], soloRight[band]) << "step " << step << ", band " << band << ", from " << done;
                // Envelope and timers are compared as well, since a wrong one might change the
                // sound only in a later run.
                EXPECT_EQ(together[band].m_Envelope, alone[band].m_Envelope);
                EXPECT_EQ(together[band].m_Gain, alone[band].m_Gain);
                EXPECT_EQ(together[band].m_Blend.load(), alone[band].m_Blend.load());
                EXPECT_EQ(together[band].m_Over, alone[band].m_Over);
                EXPECT_EQ(together[band].m_OverSince, alone[band].m_OverSince);
                EXPECT_EQ(together[band].m_UnderSince, alone[band].m_UnderSince);
            }
            done += count;
        }
    }
}

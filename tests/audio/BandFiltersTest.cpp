#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "audio/BandPassFilter.h"
#include "audio/LowHighPassFilter.h"

namespace {

// Gain in dB of a filter for a sine, from the RMS of one second after one second
// of settling.
double GainDb(const std::function<double(double)>& process, double hz) {
    const int rate = 44100;
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 2 * rate; ++i) {
        const double x = std::sin(2.0 * std::numbers::pi * hz * i / rate);
        const double y = process(x);
        if (i >= rate) {
            in += x * x;
            out += y * y;
        }
    }
    return 10.0 * std::log10(out / in);
}

struct FilterCase {
    const char* name;
    std::function<std::function<double(double)>()> make;
    double hz;
    double expectedDb;
    double toleranceDb;
};

std::function<double(double)> LowHigh(float cutoff, bool lowPass) {
    auto filter = std::make_shared<LowHighPassFilter>(cutoff, lowPass);
    return [filter](double x) { return filter->Process(x); };
}

std::function<double(double)> Band(double low, double high) {
    auto filter = std::make_shared<BandPassFilter>(low, high, 44100.0);
    return [filter](double x) { return filter->Process(x); };
}

}  // namespace

TEST(BandFiltersTest, TheMusicBandsPassAndStop) {
    // 0.01 % of amplitude is about 0.00087 dB.
    const FilterCase cases[] = {
        {"low band passes 50 Hz", [] { return LowHigh(197.5f, true); }, 50.0, 0.0, 0.00087},
        {"low band stops 2 kHz", [] { return LowHigh(197.5f, true); }, 2000.0, -160.0, 6.0},
        {"high band passes 10 kHz", [] { return LowHigh(3005.0f, false); }, 10000.0, 0.0, 0.00087},
        {"high band stops 300 Hz", [] { return LowHigh(3005.0f, false); }, 300.0, -160.0, 6.0},
        {"middle band passes 1 kHz", [] { return Band(202.5, 2995.0); }, 1000.0, 0.0, 0.01},
    };
    for (const FilterCase& c : cases) EXPECT_NEAR(GainDb(c.make(), c.hz), c.expectedDb, c.toleranceDb) << c.name;
}

TEST(BandFiltersTest, ANewBandKeepsTheFilterState) {
    BandPassFilter filter(200.0, 7000.0, 44100.0);
    for (int i = 0; i < 100; ++i) filter.Process(i % 7 == 0 ? 1.0 : 0.0);
    const double w1 = filter.m_W1[0];
    filter.SetBand(100.0, 2000.0, 44100.0);
    EXPECT_EQ(filter.m_W1[0], w1);
    EXPECT_EQ(filter.m_Low, 100.0);
    EXPECT_EQ(filter.m_High, 2000.0);
}

/*
 * Measures the gain of the low/high pass and band pass filters, then checks that the paired and
 * six-output routes give, bit for bit, what plain per-sample calls give. The filters carry state
 * from sample to sample, so the reference filters are copies made before the first sample and take
 * the same input in the same order. Input is a pure function of the sample index, which lets one
 * signal run on across calls of different lengths. After the last run the internal state is
 * compared too, since a difference there may not have reached an output yet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/BandPassFilter.h"
#include "audio/LowHighPassFilter.h"
#include "audio/MusicBands.h"

namespace {

// Gain in dB of a filter for a sine, from the RMS of one second after one second
// of settling.
double GainDb(const std::function<double(double)>& process, double hz) {
    const int rate = 44100;
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 2 * rate; ++i) {
        // With a whole number of Hz the measured second holds whole cycles, such as 50 at 50 Hz,
        // so no part cycle tilts the sums.
        const double x = std::sin(2.0 * std::numbers::pi * hz * i / rate);
        const double y = process(x);
        if (i >= rate) {
            in += x * x;
            out += y * y;
        }
    }
    // The sums are of squares, hence 10 and not 20 before the logarithm, and both cover the same
    // samples, so no division by their number is needed. An amplitude ratio of 1e-8 is a power
    // ratio of 1e-16 and gives -160 dB.
    return 10.0 * std::log10(out / in);
}

// The case holds a maker and not a filter, so that a measurement starts on a filter no other case
// has fed.
struct FilterCase {
    const char* name;
    std::function<std::function<double(double)>()> make;
    double hz;
    double expectedDb;
    double toleranceDb;
};

// std::function copies its callable, so the filter sits behind a shared pointer: copies of the
// function go on with one state, and the filter lives as long as the last of them.
std::function<double(double)> LowHigh(float cutoff, bool lowPass) {
    auto filter = std::make_shared<LowHighPassFilter>(cutoff, lowPass);
    return [filter](double x) { return filter->Process(x); };
}

std::function<double(double)> Band(double low, double high) {
    auto filter = std::make_shared<BandPassFilter>(low, high, 44100.0);
    return [filter](double x) { return filter->Process(x); };
}

}  // namespace

// The stop cases are bounded on both sides: -160 dB with a tolerance of 6 accepts -166 to -154 dB,
// so too much damping fails as well as too little.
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
    // Pulses at samples 0, 7, 14 and so on up to 98 put something into the state before the band
    // changes.
    for (int i = 0; i < 100; ++i) filter.Process(i % 7 == 0 ? 1.0 : 0.0);
    const double w1 = filter.m_W1[0];
    // Retuning must swap the band and leave the delay values alone; clearing them would make the
    // output jump in the middle of a sound.
    filter.SetBand(100.0, 2000.0, 44100.0);
    EXPECT_EQ(filter.m_W1[0], w1);
    EXPECT_EQ(filter.m_Low, 100.0);
    EXPECT_EQ(filter.m_High, 2000.0);
}

namespace {

// A loud, uneven signal with silence in it, so the state runs through large
// values and decays towards nothing.
float PairInput(uint32_t i, uint32_t seed) {
    // Of every 1200 samples the last 300 are silent, the first time at 900 to 1199.
    if ((i / 300) % 4 == 3) return 0.0f;
    // Multiplication binds tighter than the exclusive or, so index and seed are scrambled apart
    // and then joined. The unsigned products wrap, which is well defined.
    const uint32_t h = (i + 1) * 2654435761u ^ seed * 40503u;
    // The remainder is 0 to 60000, and the cast to signed comes before the subtraction so that it
    // can go below zero. Results lie between about -1.83 and 1.83, beyond full scale.
    return static_cast<float>(static_cast<int32_t>(h % 60001u) - 30000) / 16384.0f;
}

// The left and right inputs of frames done .. done + count - 1.
void FillPairInputs(uint32_t done, uint32_t count, std::vector<float>& inL, std::vector<float>& inR) {
    inL.resize(count);
    inR.resize(count);
    for (uint32_t j = 0; j < count; ++j) {
        // Different seeds keep the two channels apart, so a mix-up of left and right shows in the
        // outputs.
        inL[j] = PairInput(done + j, 1);
        inR[j] = PairInput(done + j, 2);
    }
}

// Lays the state arrays end to end in a fixed order, so that one vector comparison covers all
// sections. A state array added to the filter has to be added here to be compared.
std::vector<double> FilterState(const LowHighPassFilter& f) {
    std::vector<double> state;
    for (const double* w : {f.m_W0, f.m_W1, f.m_W2}) state.insert(state.end(), w, w + LowHighPassFilter::kSections);
    return state;
}
std::vector<double> FilterState(const BandPassFilter& f) {
    std::vector<double> state;
    for (const double* w : {f.m_W0, f.m_W1, f.m_W2, f.m_W3, f.m_W4})
        state.insert(state.end(), w, w + BandPassFilter::kSections);
    return state;
}

// Runs `left` and `right` through ProcessPair in runs of the given lengths and
// copies of them through Process; every output and the state must agree to the
// bit.
template <typename Filter>
void ExpectPairEqualsProcess(Filter left, Filter right, const std::vector<uint32_t>& runs, const char* name) {
    // Copied before the first sample, so both routes start from the same state.
    Filter soloLeft = left, soloRight = right;
    uint32_t done = 0;
    for (uint32_t count : runs) {
        std::vector<float> inL, inR;
        FillPairInputs(done, count, inL, inR);
        // The extra element is a guard behind the run; in a run of 0 it is the whole buffer.
        std::vector<double> outL(count + 1, -7.0), outR(count + 1, -7.0);
        Filter::ProcessPair(left, right, inL.data(), inR.data(), outL.data(), outR.data(), count);
        for (uint32_t j = 0; j < count; ++j) {
            // A failed ASSERT leaves this helper but not the calling test, so the next pair of
            // filters is still tried.
            ASSERT_EQ(outL[j], soloLeft.Process(inL[j])) << name << " left, sample " << done + j;
            ASSERT_EQ(outR[j], soloRight.Process(inR[j])) << name << " right, sample " << done + j;
        }
        // Nothing past the run is written.
        EXPECT_EQ(outL[count], -7.0) << name;
        EXPECT_EQ(outR[count], -7.0) << name;
        done += count;
    }
    EXPECT_EQ(FilterState(left), FilterState(soloLeft)) << name << ": left state";
    EXPECT_EQ(FilterState(right), FilterState(soloRight)) << name << ": right state";
}

}  // namespace

TEST(BandFiltersTest, APairWorksEachChannelExactlyAsAlone) {
    // Runs as the mixer makes them (up to 128), empty and single ones, and a
    // long one.
    const std::vector<uint32_t> runs = {0, 1, 100, 37, 128, 1, 0, 2000, 63};
    // The runs add up to 2330 samples. The last one covers samples 2267 to 2329, which lie in the
    // silence from 2100 on, so the final state is compared while it decays.
    ExpectPairEqualsProcess(LowHighPassFilter(197.5f, true), LowHighPassFilter(197.5f, true), runs, "low pass");
    ExpectPairEqualsProcess(LowHighPassFilter(3005.0f, false), LowHighPassFilter(3005.0f, false), runs, "high pass");
    // Channels that differ go each their own way.
    ExpectPairEqualsProcess(LowHighPassFilter(1900.0f, true), LowHighPassFilter(500.0f, true), runs, "two cutoffs");
    // Here the two sides differ in kind as well, so neither may borrow the other's coefficients.
    ExpectPairEqualsProcess(LowHighPassFilter(1900.0f, true), LowHighPassFilter(1900.0f, false), runs,
                            "low and high");
    ExpectPairEqualsProcess(BandPassFilter(202.5, 2995.0, 44100.0), BandPassFilter(202.5, 2995.0, 44100.0), runs,
                            "band pass");
    ExpectPairEqualsProcess(BandPassFilter(200.0, 7000.0, 44100.0), BandPassFilter(600.0, 4100.0, 44100.0), runs,
                            "two bands");
}

TEST(BandFiltersTest, APairOfOneFilterRunsItTwiceASample) {
    // Left then right, sample by sample, as two Process calls would.
    LowHighPassFilter shared(197.5f, true);
    // One object stands on both sides, so its state has to go through left 0, right 0, left 1,
    // right 1 and so on. A pair routine that kept a separate working state per side for the whole
    // run would fail here.
    LowHighPassFilter solo = shared;
    const float inL[3] = {0.5f, -0.25f, 1.0f}, inR[3] = {0.125f, 0.75f, -1.0f};
    double outL[3], outR[3];
    LowHighPassFilter::ProcessPair(shared, shared, inL, inR, outL, outR, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(outL[j], solo.Process(inL[j]));
        EXPECT_EQ(outR[j], solo.Process(inR[j]));
    }
    BandPassFilter band(202.5, 2995.0, 44100.0);
    BandPassFilter soloBand = band;
    BandPassFilter::ProcessPair(band, band, inL, inR, outL, outR, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(outL[j], soloBand.Process(inL[j]));
        EXPECT_EQ(outR[j], soloBand.Process(inR[j]));
    }
}

TEST(BandFiltersTest, TheMusicBandsAreWhatEachPairGivesAlone) {
    const std::vector<uint32_t> runs = {0, 1, 100, 37, 2, 3, 4, 128, 1, 0, 2000, 63};
    struct Case {
        const char* name;
        float cutoff[4];
        bool lowPass[4];
        // Which low/high filter each of the four places names: a repeat shares one.
        int use[4];
        // When set, the first mid filter serves left and right, and the second one is not run.
        bool sharedMid;
    };
    const Case cases[] = {
        {"the mixer's bands", {197.5f, 197.5f, 3005.0f, 3005.0f}, {true, true, false, false}, {0, 1, 2, 3}, false},
        {"other cutoffs and kinds", {1900.0f, 500.0f, 3005.0f, 120.0f}, {false, true, true, false}, {0, 1, 2, 3}, false},
        {"one filter in both pairs", {197.5f, 500.0f, 3005.0f, 0.0f}, {true, true, false, true}, {0, 1, 0, 2}, false},
        {"one mid filter for both sides", {197.5f, 197.5f, 3005.0f, 3005.0f}, {true, true, false, false}, {0, 1, 2, 3},
         true},
    };
    for (const Case& c : cases) {
        std::vector<LowHighPassFilter> filters;
        // Pointers into this vector are taken only after it is full, because growing it could move
        // the filters.
        for (int i = 0; i < 4; ++i) filters.emplace_back(c.cutoff[i], c.lowPass[i]);
        std::vector<BandPassFilter> mids = {BandPassFilter(202.5, 2995.0, 44100.0), BandPassFilter(600.0, 4100.0, 44100.0)};
        std::vector<LowHighPassFilter> alone = filters;
        std::vector<BandPassFilter> midsAlone = mids;
        const auto at = [&](std::vector<LowHighPassFilter>& v, int place) { return &v[c.use[place]]; };
        const int rightMid = c.sharedMid ? 0 : 1;
        uint32_t done = 0;
        for (uint32_t count : runs) {
            std::vector<float> inL, inR;
            FillPairInputs(done, count, inL, inR);
            // Both sets start with the same guard value behind the run, so the comparison of whole
            // vectors also notices a write past the end on one side.
            std::vector<std::vector<double>> out(6, std::vector<double>(count + 1, -7.0)), expected = out;
            SplitMusicBands({at(filters, 0), at(filters, 1), at(filters, 2), at(filters, 3), &mids[0], &mids[rightMid]},
                            inL.data(), inR.data(),
                            {out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(), out[5].data()},
                            count);
            // The order matters when a filter is in both pairs. With places {0, 1, 0, 2}, filter 0
            // takes the whole left run in the first pair and then again in the second, and
            // SplitMusicBands must leave the same state and outputs.
            LowHighPassFilter::ProcessPair(*at(alone, 0), *at(alone, 1), inL.data(), inR.data(), expected[0].data(),
                                           expected[1].data(), count);
            LowHighPassFilter::ProcessPair(*at(alone, 2), *at(alone, 3), inL.data(), inR.data(), expected[2].data(),
                                           expected[3].data(), count);
            BandPassFilter::ProcessPair(midsAlone[0], midsAlone[rightMid], inL.data(), inR.data(), expected[4].data(),
                                        expected[5].data(), count);
            ASSERT_EQ(out, expected) << c.name << ", run from sample " << done;
            done += count;
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(FilterState(filters[i]), FilterState(alone[i])) << c.name << ", filter " << i;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(FilterState(mids[i]), FilterState(midsAlone[i])) << c.name << ", mid " << i;
    }
}

/*
 * Computes the coefficients of a cascaded band-pass filter and runs a left and a right filter over
 * a block of samples. SetBand must have set the wanted band before samples are run; the delay
 * state carries over from one block to the next, so consecutive blocks join without a break. With
 * SSE2, two distinct filters share one vector loop, otherwise each sample goes through Process.
 */
#include "audio/BandPassFilter.h"

#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

BandPassFilter::BandPassFilter() : BandPassFilter(0.0, 44100.0, 44100.0) {}

BandPassFilter::BandPassFilter(double low, double high, double sampleRate) { SetBand(low, high, sampleRate); }

void BandPassFilter::SetBand(double low, double high, double sampleRate) {
    m_Low = low;
    m_High = high;
    m_SampleRate = sampleRate;
    const double pi = std::numbers::pi;
    // Places the band's centre, while b below sets its width. For 200 to 2000 Hz at 44100 Hz, a is
    // about 0.996 and b about 0.129. The width must stay under half the sample rate, where this
    // divisor reaches zero; a zero width makes b, and with it the output, zero.
    const double a = std::cos(pi * (high + low) / sampleRate) / std::cos(pi * (high - low) / sampleRate);
    const double a2 = a * a;
    const double b = std::tan(pi * (high - low) / sampleRate);
    const double b2 = b * b;
    for (int i = 0; i < m_Sections; ++i) {
        // Each section has its own damping: with four sections r runs from sin(pi/16), about
        // 0.195, to sin(7pi/16), about 0.981.
        const double r = std::sin(pi * (2.0 * i + 1.0) / (4.0 * m_Sections));
        const double s = b2 + 2.0 * b * r + 1.0;
        m_A[i] = b2 / s;
        // The feedback coefficients carry their sign already, so the filter loop adds all four.
        m_D1[i] = 4.0 * a * (1.0 + b * r) / s;
        m_D2[i] = 2.0 * (b2 - 2.0 * a2 - 1.0) / s;
        m_D3[i] = 4.0 * a * (1.0 - b * r) / s;
        m_D4[i] = -(b2 - 2.0 * b * r + 1.0) / s;
    }
}

namespace {

#if defined(__SSE2__)
// Lane 0 the left filter's, lane 1 the right's. Each lane does the scalar
// arithmetic in the scalar order, so the pair gives Process's bits.
void ProcessBandLanes(BandPassFilter& left, BandPassFilter& right, const float* inLeft, const float* inRight,
                      double* outLeft, double* outRight, uint32_t count) {
    constexpr int kSections = BandPassFilter::kSections;
    __m128d a[kSections], d1[kSections], d2[kSections], d3[kSections], d4[kSections];
    __m128d w0[kSections], w1[kSections], w2[kSections], w3[kSections], w4[kSections];
    for (int i = 0; i < kSections; ++i) {
        // _mm_set_pd takes the high lane first, hence right before left.
        a[i] = _mm_set_pd(right.m_A[i], left.m_A[i]);
        d1[i] = _mm_set_pd(right.m_D1[i], left.m_D1[i]);
        d2[i] = _mm_set_pd(right.m_D2[i], left.m_D2[i]);
        d3[i] = _mm_set_pd(right.m_D3[i], left.m_D3[i]);
        d4[i] = _mm_set_pd(right.m_D4[i], left.m_D4[i]);
        w0[i] = _mm_set_pd(right.m_W0[i], left.m_W0[i]);
        w1[i] = _mm_set_pd(right.m_W1[i], left.m_W1[i]);
        w2[i] = _mm_set_pd(right.m_W2[i], left.m_W2[i]);
        w3[i] = _mm_set_pd(right.m_W3[i], left.m_W3[i]);
        w4[i] = _mm_set_pd(right.m_W4[i], left.m_W4[i]);
    }
    const __m128d two = _mm_set1_pd(2.0);
    for (uint32_t j = 0; j < count; ++j) {
        __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(inLeft + j), _mm_load_ss(inRight + j)));
#pragma GCC unroll 4
        for (int i = 0; i < kSections; ++i) {
            // Keep this order of additions: floating-point sums depend on it, and another order
            // could differ from Process in the last bits.
            __m128d sum = _mm_add_pd(_mm_mul_pd(d1[i], w1[i]), _mm_mul_pd(d2[i], w2[i]));
            sum = _mm_add_pd(sum, _mm_mul_pd(d3[i], w3[i]));
            sum = _mm_add_pd(sum, _mm_mul_pd(d4[i], w4[i]));
            w0[i] = _mm_add_pd(sum, x);
            // The weights 1, -2, 1 cancel a constant signal, so no DC passes.
            x = _mm_mul_pd(a[i], _mm_add_pd(_mm_sub_pd(w0[i], _mm_mul_pd(two, w2[i])), w4[i]));
            // Oldest first, or a value would be overwritten before it has moved on.
            w4[i] = w3[i];
            w3[i] = w2[i];
            w2[i] = w1[i];
            w1[i] = w0[i];
        }
        _mm_storel_pd(outLeft + j, x);
        _mm_storeh_pd(outRight + j, x);
    }
    // Back to the filters, so the next block or a Process call continues from here.
    for (int i = 0; i < kSections; ++i) {
        const __m128d* state[] = {&w0[i], &w1[i], &w2[i], &w3[i], &w4[i]};
        double* leftState[] = {&left.m_W0[i], &left.m_W1[i], &left.m_W2[i], &left.m_W3[i], &left.m_W4[i]};
        double* rightState[] = {&right.m_W0[i], &right.m_W1[i], &right.m_W2[i], &right.m_W3[i], &right.m_W4[i]};
        for (int k = 0; k < 5; ++k) {
            _mm_storel_pd(leftState[k], *state[k]);
            _mm_storeh_pd(rightState[k], *state[k]);
        }
    }
}
#endif

}  // namespace

void BandPassFilter::ProcessPair(BandPassFilter& left, BandPassFilter& right, const float* inLeft,
                                 const float* inRight, double* outLeft, double* outRight, uint32_t count) {
#if defined(__SSE2__)
    // One filter given for both sides has a single state that left and right samples must pass
    // through in turn; two lanes would each start from the same copy.
    if (&left != &right) {
        ProcessBandLanes(left, right, inLeft, inRight, outLeft, outRight, count);
        return;
    }
#endif
    for (uint32_t j = 0; j < count; ++j) {
        outLeft[j] = left.Process(inLeft[j]);
        outRight[j] = right.Process(inRight[j]);
    }
}

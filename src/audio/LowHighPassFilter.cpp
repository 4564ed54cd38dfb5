/*
 * Derives the section coefficients of a Butterworth filter from its cutoff and runs a left and
 * right filter over a block. ProcessPair puts the two channels in the lanes of one SSE2 register
 * when both filters are of the same kind, and otherwise calls Process per sample. Both paths leave
 * their state in the filters, so consecutive blocks join without a break.
 */
#include "audio/LowHighPassFilter.h"

#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

LowHighPassFilter::LowHighPassFilter(float cutoff, bool lowPass) : m_Cutoff(cutoff), m_LowPass(lowPass) {
    const double pi = std::numbers::pi;
    // Bilinear transform with the cutoff prewarped: 1900 Hz gives tan(0.1354), about 0.1362. The
    // cutoff must lie between 0 and 22050 Hz, where the tangent runs off to infinity.
    const double a = std::tan(pi * static_cast<double>(m_Cutoff) / static_cast<double>(m_SampleRate));
    const double a2 = a * a;
    for (int i = 0; i < m_Sections; ++i) {
        // Each section's damping: sin(pi/16), about 0.195, for the first and most resonant one, up
        // to about 0.981 for the last.
        const double r = std::sin(pi * (2.0 * i + 1.0) / (4.0 * m_Sections));
        // The section's denominator is kept in single precision, as the
        // coefficients were always made.
        const double s = static_cast<float>(a2 + 2.0 * a * r + 1.0);
        // Makes the passband gain 1 up to rounding, at 0 Hz for low-pass and at half the sample
        // rate for high-pass.
        m_A[i] = m_LowPass ? a2 / s : 1.0 / s;
        m_D1[i] = 2.0 * (1.0 - a2) / s;
        // Negated because Process adds both feedback terms.
        m_D2[i] = -(a2 - 2.0 * a * r + 1.0) / s;
    }
}

namespace {

#if defined(__SSE2__)
// Lane 0 the left filter's, lane 1 the right's. Each lane does the scalar
// arithmetic in the scalar order, so the pair gives Process's bits.
template <bool LowPass>
void ProcessLowHighLanes(LowHighPassFilter& left, LowHighPassFilter& right, const float* inLeft,
                         const float* inRight, double* outLeft, double* outRight, uint32_t count) {
    constexpr int kSections = LowHighPassFilter::kSections;
    __m128d a[kSections], d1[kSections], d2[kSections], w0[kSections], w1[kSections], w2[kSections];
    for (int i = 0; i < kSections; ++i) {
        // _mm_set_pd takes the upper lane first, hence right before left.
        a[i] = _mm_set_pd(right.m_A[i], left.m_A[i]);
        d1[i] = _mm_set_pd(right.m_D1[i], left.m_D1[i]);
        d2[i] = _mm_set_pd(right.m_D2[i], left.m_D2[i]);
        // Overwritten before use in each frame, but loaded so that a count of 0 writes back the
        // old value.
        w0[i] = _mm_set_pd(right.m_W0[i], left.m_W0[i]);
        w1[i] = _mm_set_pd(right.m_W1[i], left.m_W1[i]);
        w2[i] = _mm_set_pd(right.m_W2[i], left.m_W2[i]);
    }
    const __m128d two = _mm_set1_pd(2.0);
    for (uint32_t j = 0; j < count; ++j) {
        __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(inLeft + j), _mm_load_ss(inRight + j)));
#pragma GCC unroll 4
        for (int i = 0; i < kSections; ++i) {
            w0[i] = _mm_add_pd(_mm_add_pd(_mm_mul_pd(d1[i], w1[i]), _mm_mul_pd(d2[i], w2[i])), x);
            const __m128d twice = _mm_mul_pd(two, w1[i]);
            // Added in Process's order; summing w0 and w2 first could change the last bit.
            const __m128d outer = LowPass ? _mm_add_pd(w0[i], twice) : _mm_sub_pd(w0[i], twice);
            x = _mm_mul_pd(a[i], _mm_add_pd(outer, w2[i]));
            // Must come before w1 is overwritten.
            w2[i] = w1[i];
            w1[i] = w0[i];
        }
        _mm_storel_pd(outLeft + j, x);
        _mm_storeh_pd(outRight + j, x);
    }
    for (int i = 0; i < kSections; ++i) {
        _mm_storel_pd(&left.m_W0[i], w0[i]);
        _mm_storeh_pd(&right.m_W0[i], w0[i]);
        _mm_storel_pd(&left.m_W1[i], w1[i]);
        _mm_storeh_pd(&right.m_W1[i], w1[i]);
        _mm_storel_pd(&left.m_W2[i], w2[i]);
        _mm_storeh_pd(&right.m_W2[i], w2[i]);
    }
}
#endif

}  // namespace

void LowHighPassFilter::ProcessPair(LowHighPassFilter& left, LowHighPassFilter& right, const float* inLeft,
                                    const float* inRight, double* outLeft, double* outRight, uint32_t count) {
#if defined(__SSE2__)
    // The lanes share one formula, so the kinds must match. One filter passed as both sides needs
    // the scalar loop, where its state advances with each sample in turn.
    if (left.m_LowPass == right.m_LowPass && &left != &right) {
        if (left.m_LowPass)
            ProcessLowHighLanes<true>(left, right, inLeft, inRight, outLeft, outRight, count);
        else
            ProcessLowHighLanes<false>(left, right, inLeft, inRight, outLeft, outRight, count);
        return;
    }
#endif
    for (uint32_t j = 0; j < count; ++j) {
        outLeft[j] = left.Process(inLeft[j]);
        outRight[j] = right.Process(inRight[j]);
    }
}

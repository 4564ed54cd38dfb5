#include "audio/LowHighPassFilter.h"

#include <cmath>
#include <numbers>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_FILTER_AVX 1
#endif

LowHighPassFilter::LowHighPassFilter(float cutoff, bool lowPass) : m_Cutoff(cutoff), m_LowPass(lowPass) {
    const double pi = std::numbers::pi;
    const double a = std::tan(pi * static_cast<double>(m_Cutoff) / static_cast<double>(m_SampleRate));
    const double a2 = a * a;
    for (int i = 0; i < m_Sections; ++i) {
        const double r = std::sin(pi * (2.0 * i + 1.0) / (4.0 * m_Sections));
        // The section's denominator is kept in single precision, as the
        // coefficients were always made.
        const double s = static_cast<float>(a2 + 2.0 * a * r + 1.0);
        m_A[i] = m_LowPass ? a2 / s : 1.0 / s;
        m_D1[i] = 2.0 * (1.0 - a2) / s;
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
        a[i] = _mm_set_pd(right.m_A[i], left.m_A[i]);
        d1[i] = _mm_set_pd(right.m_D1[i], left.m_D1[i]);
        d2[i] = _mm_set_pd(right.m_D2[i], left.m_D2[i]);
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
            const __m128d outer = LowPass ? _mm_add_pd(w0[i], twice) : _mm_sub_pd(w0[i], twice);
            x = _mm_mul_pd(a[i], _mm_add_pd(outer, w2[i]));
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

#if defined(KORVANE_FILTER_AVX)
// Four filters in the four lanes: the first pair's left and right, then the
// second's. A high-pass lane takes the middle term with its sign bit flipped,
// and w0 + (-t) is w0 - t to the bit, so each lane gives Process's bits.
__attribute__((target("avx"))) void ProcessFourLanes(LowHighPassFilter* const filters[4], const float* inLeft,
                                                      const float* inRight, double* const out[4], uint32_t count) {
    constexpr int kSections = LowHighPassFilter::kSections;
    using Array = double (LowHighPassFilter::*)[kSections];
    // A lambda is not compiled for AVX with its function, so these stay scalar.
    alignas(32) double lane[4];
    const auto gather = [&](Array array, int i) {
        for (int f = 0; f < 4; ++f) lane[f] = (filters[f]->*array)[i];
        return lane;
    };
    for (int f = 0; f < 4; ++f) lane[f] = filters[f]->m_LowPass ? 0.0 : -0.0;
    const __m256d middleSign = _mm256_load_pd(lane);
    __m256d a[kSections], d1[kSections], d2[kSections], w0[kSections], w1[kSections], w2[kSections];
    for (int i = 0; i < kSections; ++i) {
        a[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_A, i));
        d1[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_D1, i));
        d2[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_D2, i));
        w0[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_W0, i));
        w1[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_W1, i));
        w2[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_W2, i));
    }
    const __m256d two = _mm256_set1_pd(2.0);
    for (uint32_t j = 0; j < count; ++j) {
        const __m128d pair = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(inLeft + j), _mm_load_ss(inRight + j)));
        __m256d x = _mm256_set_m128d(pair, pair);
#pragma GCC unroll 4
        for (int i = 0; i < kSections; ++i) {
            w0[i] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d1[i], w1[i]), _mm256_mul_pd(d2[i], w2[i])), x);
            const __m256d middle = _mm256_xor_pd(_mm256_mul_pd(two, w1[i]), middleSign);
            x = _mm256_mul_pd(a[i], _mm256_add_pd(_mm256_add_pd(w0[i], middle), w2[i]));
            w2[i] = w1[i];
            w1[i] = w0[i];
        }
        const __m128d first = _mm256_castpd256_pd128(x);
        const __m128d second = _mm256_extractf128_pd(x, 1);
        _mm_storel_pd(out[0] + j, first);
        _mm_storeh_pd(out[1] + j, first);
        _mm_storel_pd(out[2] + j, second);
        _mm_storeh_pd(out[3] + j, second);
    }
    for (int i = 0; i < kSections; ++i) {
        const std::pair<__m256d*, Array> states[] = {
            {&w0[i], &LowHighPassFilter::m_W0}, {&w1[i], &LowHighPassFilter::m_W1}, {&w2[i], &LowHighPassFilter::m_W2}};
        for (const auto& [state, array] : states) {
            _mm256_store_pd(lane, *state);
            for (int f = 0; f < 4; ++f) (filters[f]->*array)[i] = lane[f];
        }
    }
}

bool FiltersHaveAvx() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
}
#endif

}  // namespace

void LowHighPassFilter::ProcessTwoPairs(LowHighPassFilter& firstLeft, LowHighPassFilter& firstRight,
                                        LowHighPassFilter& secondLeft, LowHighPassFilter& secondRight,
                                        const float* inLeft, const float* inRight, double* firstOutLeft,
                                        double* firstOutRight, double* secondOutLeft, double* secondOutRight,
                                        uint32_t count) {
#if defined(KORVANE_FILTER_AVX)
    LowHighPassFilter* const filters[4] = {&firstLeft, &firstRight, &secondLeft, &secondRight};
    // A filter named twice runs twice a sample, in order: that is ProcessPair's.
    bool distinct = true;
    for (int i = 0; i < 4; ++i)
        for (int k = i + 1; k < 4; ++k) distinct = distinct && filters[i] != filters[k];
    if (distinct && FiltersHaveAvx()) {
        double* const out[4] = {firstOutLeft, firstOutRight, secondOutLeft, secondOutRight};
        ProcessFourLanes(filters, inLeft, inRight, out, count);
        return;
    }
#endif
    ProcessPair(firstLeft, firstRight, inLeft, inRight, firstOutLeft, firstOutRight, count);
    ProcessPair(secondLeft, secondRight, inLeft, inRight, secondOutLeft, secondOutRight, count);
}

void LowHighPassFilter::ProcessPair(LowHighPassFilter& left, LowHighPassFilter& right, const float* inLeft,
                                    const float* inRight, double* outLeft, double* outRight, uint32_t count) {
#if defined(__SSE2__)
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

#include "audio/MusicBands.h"

#include "audio/BandPassFilter.h"
#include "audio/LowHighPassFilter.h"
#include "platform/CpuFeatures.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_BANDS_AVX 1
#endif

namespace {

#if defined(KORVANE_BANDS_AVX)
static_assert(LowHighPassFilter::kSections == BandPassFilter::kSections);
constexpr int kSections = LowHighPassFilter::kSections;
using LowHighArray = double (LowHighPassFilter::*)[kSections];
using BandArray = double (BandPassFilter::*)[kSections];

// The mid pair's four sections in two registers, staggered: section k works on
// sample t - k at step t, so lanes [0 L, 0 R, 1 L, 1 R] and [2 L, 2 R, 3 L, 3 R]
// each take their input from the step before and the four sections go in two
// wide operations instead of four narrow ones. A lane whose sample is outside
// the run keeps its state.
struct StaggeredBand {
    __m256d a, d1, d2, d3, d4, w0, w1, w2, w3, w4;
};

template <bool Edge>
__attribute__((target("avx"), always_inline)) inline __m256d StepStaggeredBand(StaggeredBand& s, __m256d x,
                                                                                __m256d active) {
    const __m256d two = _mm256_set1_pd(2.0);
    __m256d sum = _mm256_add_pd(_mm256_mul_pd(s.d1, s.w1), _mm256_mul_pd(s.d2, s.w2));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(s.d3, s.w3));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(s.d4, s.w4));
    const __m256d w0 = _mm256_add_pd(sum, x);
    const __m256d y = _mm256_mul_pd(s.a, _mm256_add_pd(_mm256_sub_pd(w0, _mm256_mul_pd(two, s.w2)), s.w4));
    if constexpr (Edge) {
        s.w4 = _mm256_blendv_pd(s.w4, s.w3, active);
        s.w3 = _mm256_blendv_pd(s.w3, s.w2, active);
        s.w2 = _mm256_blendv_pd(s.w2, s.w1, active);
        s.w1 = _mm256_blendv_pd(s.w1, w0, active);
        s.w0 = _mm256_blendv_pd(s.w0, w0, active);
    } else {
        s.w4 = s.w3;
        s.w3 = s.w2;
        s.w2 = s.w1;
        s.w1 = w0;
        s.w0 = w0;
    }
    return y;
}

// The low and high pairs in the four lanes of one register (left and right of
// each), the mid pair's sections staggered in two more; every lane does its
// filter's scalar steps in the scalar order. A high-pass lane takes the middle
// term with its sign bit flipped, and w0 + (-t) is w0 - t to the bit.
__attribute__((target("avx"))) void SplitSideBySide(const MusicBandFilters& filters, const float* inLeft,
                                                     const float* inRight, const MusicBandOutputs& out,
                                                     uint32_t count) {
    if (count == 0) return;
    LowHighPassFilter* const lh[4] = {filters.lowLeft, filters.lowRight, filters.highLeft, filters.highRight};
    BandPassFilter* const bp[2] = {filters.midLeft, filters.midRight};
    // A lambda is not compiled for AVX with its function, so these stay scalar.
    alignas(32) double lane[4];
    const auto gather = [&](LowHighArray array, int i) {
        for (int k = 0; k < 4; ++k) lane[k] = (lh[k]->*array)[i];
        return lane;
    };
    // Lanes [section first L, R, section first + 1 L, R].
    const auto gatherBand = [&](BandArray array, int first) {
        for (int k = 0; k < 4; ++k) lane[k] = (bp[k % 2]->*array)[first + k / 2];
        return lane;
    };
    for (int k = 0; k < 4; ++k) lane[k] = lh[k]->m_LowPass ? 0.0 : -0.0;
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
    static_assert(kSections == 4, "the mid pair's sections go two to a register");
    StaggeredBand band[2];
    const BandArray bandCoefficients[5] = {&BandPassFilter::m_A, &BandPassFilter::m_D1, &BandPassFilter::m_D2,
                                           &BandPassFilter::m_D3, &BandPassFilter::m_D4};
    const BandArray bandStates[5] = {&BandPassFilter::m_W0, &BandPassFilter::m_W1, &BandPassFilter::m_W2,
                                     &BandPassFilter::m_W3, &BandPassFilter::m_W4};
    for (int r = 0; r < 2; ++r) {
        __m256d* const coefficients[5] = {&band[r].a, &band[r].d1, &band[r].d2, &band[r].d3, &band[r].d4};
        __m256d* const states[5] = {&band[r].w0, &band[r].w1, &band[r].w2, &band[r].w3, &band[r].w4};
        for (int f = 0; f < 5; ++f) {
            *coefficients[f] = _mm256_load_pd(gatherBand(bandCoefficients[f], 2 * r));
            *states[f] = _mm256_load_pd(gatherBand(bandStates[f], 2 * r));
        }
    }
    const __m256d two = _mm256_set1_pd(2.0);
    // Each lane's section number, for which lanes have a sample at a step.
    const __m256d sectionFirst = _mm256_set_pd(1.0, 1.0, 0.0, 0.0);
    const __m256d sectionLast = _mm256_set_pd(3.0, 3.0, 2.0, 2.0);
    __m256d bandOut0 = _mm256_setzero_pd();
    __m256d bandOut1 = _mm256_setzero_pd();
    const uint32_t steps = count + 3;
    for (uint32_t t = 0; t < steps; ++t) {
        __m128d pair = _mm_setzero_pd();
        if (t < count) {
            pair = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(inLeft + t), _mm_load_ss(inRight + t)));
            __m256d x = _mm256_set_m128d(pair, pair);
#pragma GCC unroll 4
            for (int i = 0; i < kSections; ++i) {
                w0[i] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d1[i], w1[i]), _mm256_mul_pd(d2[i], w2[i])), x);
                const __m256d middle = _mm256_xor_pd(_mm256_mul_pd(two, w1[i]), middleSign);
                x = _mm256_mul_pd(a[i], _mm256_add_pd(_mm256_add_pd(w0[i], middle), w2[i]));
                w2[i] = w1[i];
                w1[i] = w0[i];
            }
            const __m128d low = _mm256_castpd256_pd128(x);
            const __m128d high = _mm256_extractf128_pd(x, 1);
            _mm_storel_pd(out.lowLeft + t, low);
            _mm_storeh_pd(out.lowRight + t, low);
            _mm_storel_pd(out.highLeft + t, high);
            _mm_storeh_pd(out.highRight + t, high);
        }
        // Section 0 takes sample t, section 1 what section 0 gave a step ago, and
        // so on down the line.
        const __m256d in0 = _mm256_permute2f128_pd(_mm256_castpd128_pd256(pair), bandOut0, 0x20);
        const __m256d in1 = _mm256_permute2f128_pd(bandOut0, bandOut1, 0x21);
        if (t >= 3 && t < count) {
            bandOut0 = StepStaggeredBand<false>(band[0], in0, in0);
            bandOut1 = StepStaggeredBand<false>(band[1], in1, in1);
        } else {
            // Section k has a sample at step t when t - count < k <= t.
            const __m256d now = _mm256_set1_pd(static_cast<double>(t));
            const __m256d start = _mm256_set1_pd(static_cast<double>(t) - static_cast<double>(count));
            const __m256d active0 =
                _mm256_and_pd(_mm256_cmp_pd(sectionFirst, now, _CMP_LE_OQ), _mm256_cmp_pd(sectionFirst, start, _CMP_GT_OQ));
            const __m256d active1 =
                _mm256_and_pd(_mm256_cmp_pd(sectionLast, now, _CMP_LE_OQ), _mm256_cmp_pd(sectionLast, start, _CMP_GT_OQ));
            bandOut0 = StepStaggeredBand<true>(band[0], in0, active0);
            bandOut1 = StepStaggeredBand<true>(band[1], in1, active1);
        }
        if (t >= 3) {
            const __m128d y = _mm256_extractf128_pd(bandOut1, 1);
            _mm_storel_pd(out.midLeft + (t - 3), y);
            _mm_storeh_pd(out.midRight + (t - 3), y);
        }
    }
    const LowHighArray lowHighStates[3] = {&LowHighPassFilter::m_W0, &LowHighPassFilter::m_W1,
                                           &LowHighPassFilter::m_W2};
    for (int i = 0; i < kSections; ++i) {
        const __m256d* const states[3] = {&w0[i], &w1[i], &w2[i]};
        for (int f = 0; f < 3; ++f) {
            _mm256_store_pd(lane, *states[f]);
            for (int k = 0; k < 4; ++k) (lh[k]->*lowHighStates[f])[i] = lane[k];
        }
    }
    for (int r = 0; r < 2; ++r) {
        const __m256d* const states[5] = {&band[r].w0, &band[r].w1, &band[r].w2, &band[r].w3, &band[r].w4};
        for (int f = 0; f < 5; ++f) {
            _mm256_store_pd(lane, *states[f]);
            for (int k = 0; k < 4; ++k) (bp[k % 2]->*bandStates[f])[2 * r + k / 2] = lane[k];
        }
    }
}

#endif

}  // namespace

void SplitMusicBands(const MusicBandFilters& filters, const float* inLeft, const float* inRight,
                     const MusicBandOutputs& out, uint32_t count) {
#if defined(KORVANE_BANDS_AVX)
    // A filter named twice runs twice a sample, in order: the pairs' own way.
    const void* const named[6] = {filters.lowLeft,  filters.lowRight, filters.highLeft,
                                  filters.highRight, filters.midLeft,  filters.midRight};
    bool distinct = true;
    for (int i = 0; i < 6; ++i)
        for (int k = i + 1; k < 6; ++k) distinct = distinct && named[i] != named[k];
    if (distinct && platform::CpuHasAvx()) {
        SplitSideBySide(filters, inLeft, inRight, out, count);
        return;
    }
#endif
    LowHighPassFilter::ProcessPair(*filters.lowLeft, *filters.lowRight, inLeft, inRight, out.lowLeft, out.lowRight,
                                   count);
    LowHighPassFilter::ProcessPair(*filters.highLeft, *filters.highRight, inLeft, inRight, out.highLeft,
                                   out.highRight, count);
    BandPassFilter::ProcessPair(*filters.midLeft, *filters.midRight, inLeft, inRight, out.midLeft, out.midRight,
                                count);
}

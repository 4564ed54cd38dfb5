#include "audio/MusicBands.h"

#include <utility>

#include "audio/BandPassFilter.h"
#include "audio/LowHighPassFilter.h"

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

// The low and high pairs in the four lanes of one register (left and right of
// each), the mid pair in the two lanes of another; every lane does its filter's
// scalar steps in the scalar order. A high-pass lane takes the middle term with
// its sign bit flipped, and w0 + (-t) is w0 - t to the bit.
__attribute__((target("avx"))) void SplitSideBySide(const MusicBandFilters& filters, const float* inLeft,
                                                     const float* inRight, const MusicBandOutputs& out,
                                                     uint32_t count) {
    LowHighPassFilter* const lh[4] = {filters.lowLeft, filters.lowRight, filters.highLeft, filters.highRight};
    BandPassFilter* const bp[2] = {filters.midLeft, filters.midRight};
    // A lambda is not compiled for AVX with its function, so these stay scalar.
    alignas(32) double lane[4];
    const auto gather = [&](LowHighArray array, int i) {
        for (int k = 0; k < 4; ++k) lane[k] = (lh[k]->*array)[i];
        return lane;
    };
    const auto gatherBand = [&](BandArray array, int i) {
        for (int k = 0; k < 2; ++k) lane[k] = (bp[k]->*array)[i];
        return lane;
    };
    for (int k = 0; k < 4; ++k) lane[k] = lh[k]->m_LowPass ? 0.0 : -0.0;
    const __m256d middleSign = _mm256_load_pd(lane);

    __m256d a[kSections], d1[kSections], d2[kSections], w0[kSections], w1[kSections], w2[kSections];
    __m128d ba[kSections], bd1[kSections], bd2[kSections], bd3[kSections], bd4[kSections];
    __m128d bw0[kSections], bw1[kSections], bw2[kSections], bw3[kSections], bw4[kSections];
    for (int i = 0; i < kSections; ++i) {
        a[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_A, i));
        d1[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_D1, i));
        d2[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_D2, i));
        w0[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_W0, i));
        w1[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_W1, i));
        w2[i] = _mm256_load_pd(gather(&LowHighPassFilter::m_W2, i));
        ba[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_A, i));
        bd1[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_D1, i));
        bd2[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_D2, i));
        bd3[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_D3, i));
        bd4[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_D4, i));
        bw0[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_W0, i));
        bw1[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_W1, i));
        bw2[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_W2, i));
        bw3[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_W3, i));
        bw4[i] = _mm_load_pd(gatherBand(&BandPassFilter::m_W4, i));
    }
    const __m256d two = _mm256_set1_pd(2.0);
    const __m128d bandTwo = _mm_set1_pd(2.0);
    for (uint32_t j = 0; j < count; ++j) {
        const __m128d pair = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(inLeft + j), _mm_load_ss(inRight + j)));
        __m256d x = _mm256_set_m128d(pair, pair);
        __m128d y = pair;
#pragma GCC unroll 4
        for (int i = 0; i < kSections; ++i) {
            w0[i] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d1[i], w1[i]), _mm256_mul_pd(d2[i], w2[i])), x);
            const __m256d middle = _mm256_xor_pd(_mm256_mul_pd(two, w1[i]), middleSign);
            x = _mm256_mul_pd(a[i], _mm256_add_pd(_mm256_add_pd(w0[i], middle), w2[i]));
            w2[i] = w1[i];
            w1[i] = w0[i];

            __m128d sum = _mm_add_pd(_mm_mul_pd(bd1[i], bw1[i]), _mm_mul_pd(bd2[i], bw2[i]));
            sum = _mm_add_pd(sum, _mm_mul_pd(bd3[i], bw3[i]));
            sum = _mm_add_pd(sum, _mm_mul_pd(bd4[i], bw4[i]));
            bw0[i] = _mm_add_pd(sum, y);
            y = _mm_mul_pd(ba[i], _mm_add_pd(_mm_sub_pd(bw0[i], _mm_mul_pd(bandTwo, bw2[i])), bw4[i]));
            bw4[i] = bw3[i];
            bw3[i] = bw2[i];
            bw2[i] = bw1[i];
            bw1[i] = bw0[i];
        }
        const __m128d low = _mm256_castpd256_pd128(x);
        const __m128d high = _mm256_extractf128_pd(x, 1);
        _mm_storel_pd(out.lowLeft + j, low);
        _mm_storeh_pd(out.lowRight + j, low);
        _mm_storel_pd(out.highLeft + j, high);
        _mm_storeh_pd(out.highRight + j, high);
        _mm_storel_pd(out.midLeft + j, y);
        _mm_storeh_pd(out.midRight + j, y);
    }
    for (int i = 0; i < kSections; ++i) {
        const std::pair<__m256d*, LowHighArray> states[] = {
            {&w0[i], &LowHighPassFilter::m_W0}, {&w1[i], &LowHighPassFilter::m_W1}, {&w2[i], &LowHighPassFilter::m_W2}};
        for (const auto& [state, array] : states) {
            _mm256_store_pd(lane, *state);
            for (int k = 0; k < 4; ++k) (lh[k]->*array)[i] = lane[k];
        }
        const std::pair<__m128d*, BandArray> bandStates[] = {{&bw0[i], &BandPassFilter::m_W0},
                                                             {&bw1[i], &BandPassFilter::m_W1},
                                                             {&bw2[i], &BandPassFilter::m_W2},
                                                             {&bw3[i], &BandPassFilter::m_W3},
                                                             {&bw4[i], &BandPassFilter::m_W4}};
        for (const auto& [state, array] : bandStates) {
            _mm_store_pd(lane, *state);
            for (int k = 0; k < 2; ++k) (bp[k]->*array)[i] = lane[k];
        }
    }
}

bool BandsHaveAvx() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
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
    if (distinct && BandsHaveAvx()) {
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

// Onset detection over a sample's frames, for automatic slicing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/LowHighPassFilter.h"
#include "audio/Sample.h"
#include "core/MessageChannel.h"

// Compares the mean amplitude of the newest 25 frames with that of the 975 frames before them and
// records a hit where the newer mean is clearly larger. Both sums are updated by adding and
// subtracting single frames, so the cost per frame is constant, and integer sums pick up no
// rounding drift.
void Sample::DetectHits(float sensitivity) {
    m_Transients.clear();
    const int64_t count = m_FrameCount;
    if (count <= 0) return;
    // One amplitude per frame; frames the offset moves outside the data read as silence.
    std::vector<int32_t> amplitude(static_cast<size_t>(count), 0);
    const int64_t offset = m_OffsetFrames;
    const uint32_t* data = m_Data.get();
    if (data) {
        // These bounds keep i + offset inside the data: with 1000 frames, an offset of -100 reads
        // for i from 100 to 999, and an offset of 100 for i from 0 to 899.
        const int64_t first = std::max<int64_t>(0, -offset);
        const int64_t last = std::min<int64_t>(count, count - offset);
        for (int64_t i = first; i < last; ++i) {
            const uint32_t frame = data[i + offset];
            amplitude[static_cast<size_t>(i)] = std::abs(FrameLeft(frame)) + std::abs(FrameRight(frame));
        }
    }
    constexpr int64_t kRecent = 25, kGap = 1000;
    // Sensitivity 1 gives a factor of 1, 0.5 gives 2.5 and 0.1 gives 3.7, the ratio the newer mean
    // must exceed.
    const float factor = 4.0f - 3.0f * sensitivity;
    // Starting lastHit at -2000 lets the gap test pass from the first frame.
    int64_t recent = 0, historic = 0, lastHit = -2000;
    int32_t peak = 0;
    const int32_t* a = amplitude.data();
    for (int64_t i = 0; i < count; ++i) {
        // Frame i enters the recent window, i - 25 moves to the historic one and
        // i - 1000 leaves it.
        recent += a[i];
        if (i >= kRecent) {
            recent -= a[i - kRecent];
            historic += a[i - kRecent];
        }
        if (i >= kGap) historic -= a[i - kGap];
        const float r = static_cast<float>(recent) / 25.0f;
        const float h = static_cast<float>(historic) / 975.0f;
        // The comparisons are strict, so pure silence gives no hit. The peak test drops hits below
        // one percent of the loudest mean recorded at an earlier hit, and the gap test keeps hits
        // more than 1000 frames apart.
        if (r > h * factor && r > 0.01f * static_cast<float>(peak) && i > lastHit + kGap) {
            peak = std::max(peak, static_cast<int32_t>(r));
            m_Transients.push_back(static_cast<int32_t>(i - 12));
            lastHit = i;
            GetDebugChannel() << "adding hit at:" << static_cast<long long>(i) << " recentAmplitudeAverage:" << r
                              << " historicAmplitudeAverage:" << h << "\n";
        }
    }
}

// Reads the stored frames from index 0 and leaves the source's start offset unapplied. A sample
// without data gives an empty copy.
std::unique_ptr<Sample> Sample::HighPassCopy(const Sample& sample, float cutoff) {
    const uint32_t count = sample.m_Data ? sample.m_FrameCount : 0;
    auto out = std::make_unique<uint32_t[]>(count);
    // One filter per channel lives across all chunks, so its state carries over and the chunk
    // borders leave no clicks.
    LowHighPassFilter left(cutoff, false), right(cutoff, false);
    constexpr uint32_t kChunk = 4096;
    float inL[kChunk], inR[kChunk];
    double outL[kChunk], outR[kChunk];
    for (uint32_t first = 0; first < count; first += kChunk) {
        // The last chunk may be short: 10000 frames run as 4096, 4096 and 1808.
        const uint32_t n = std::min(kChunk, count - first);
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t frame = sample.m_Data[first + j];
            inL[j] = static_cast<float>(FrameLeft(frame));
            inR[j] = static_cast<float>(FrameRight(frame));
        }
        LowHighPassFilter::ProcessPair(left, right, inL, inR, outL, outR, n);
        for (uint32_t j = 0; j < n; ++j) {
            // Clamped before the cut to 16 bits: a wrapped overshoot would read as a loud new onset.
            const auto l = static_cast<int32_t>(std::clamp(std::trunc(outL[j]), -32768.0, 32767.0));
            const auto r = static_cast<int32_t>(std::clamp(std::trunc(outR[j]), -32768.0, 32767.0));
            // The step through uint16_t stops a negative left value from spreading its sign bits
            // into the right half: -1 packs as 0xFFFF.
            out[first + j] = static_cast<uint32_t>(static_cast<uint16_t>(l)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(r)) << 16);
        }
    }
    return std::make_unique<Sample>(nullptr, std::move(out), count);
}

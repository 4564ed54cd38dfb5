#include "audio/StereoLimiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The envelope's fall per frame at the settings every limiter keeps, worked out
// once: two divisions a frame for the same number cost the mixer more than the
// rest of the limiter.
constexpr double kUsualFallSeconds = 0.1;
constexpr double kUsualSampleRate = 44100.0;
constexpr double kUsualFallPerFrame = 1.0 / kUsualFallSeconds / kUsualSampleRate;
}  // namespace

void StereoLimiter::Process(double left, double right, double* outLeft, double* outRight, double reference,
                            int64_t now) {
    ProcessRun(&left, &right, 1, reference, now, 0);
    *outLeft = left;
    *outRight = right;
}

void StereoLimiter::ProcessRun(double* left, double* right, uint32_t count, double reference, int64_t now0,
                               int64_t step) {
    const double fall = m_EnvelopeFallSeconds == kUsualFallSeconds && m_SampleRate == kUsualSampleRate
                            ? kUsualFallPerFrame
                            : 1.0 / m_EnvelopeFallSeconds / m_SampleRate;
    const double preGain = m_PreGain;
    const double postGain = m_PostGain;
    const int64_t attack = m_AttackSamples;
    const int64_t release = m_ReleaseSamples;
    double envelope = m_Envelope;
    double blend = m_Blend.load(std::memory_order_relaxed);
    double blendStart = m_BlendStart;
    double gain = m_Gain;
    bool wasOver = m_Over;
    int64_t overSince = m_OverSince;
    int64_t underSince = m_UnderSince;
    // The loudness is read once a run, as the mixer reads its settings once a block.
    const double threshold = reference * m_Loudness.load(std::memory_order_relaxed);
    // With no blend such a threshold gives a gain of exactly 1, whatever the ratio.
    const bool plainThreshold = threshold >= 0.0 && threshold <= std::numeric_limits<double>::max();
    for (uint32_t j = 0; j < count; ++j) {
        const int64_t now = now0 + static_cast<int64_t>(j) * step;
        const double l = left[j] * preGain;
        const double r = right[j] * preGain;
        const double p = std::fabs(std::fabs(l) > std::fabs(r) ? l : r);

        // Instant rise; a linear fall that does not stop at the new peak.
        envelope = p > envelope ? p : std::max(envelope - fall, 0.0);

        const bool over = envelope > threshold;
        if (over != wasOver) {
            blendStart = blend;
            wasOver = over;
            if (over)
                overSince = now;
            else
                underSince = now;
        }

        // Divisions are the dear part of a frame. Without a song the clock stands
        // still, so the time since the last change is 0 frame after frame, and 0
        // over anything positive is 0.
        const int64_t sinceOver = now - overSince;
        const int64_t sinceUnder = now - underSince;
        if (over && sinceOver < attack) {
            const double rise = sinceOver == 0 ? 0.0 : static_cast<double>(sinceOver) / static_cast<double>(attack);
            blend = std::min(blendStart + rise, 1.0);
        } else if (sinceUnder < release) {
            if (over) {
                blend = 1.0;
            } else {
                const double back =
                    sinceUnder == 0 ? 0.0 : static_cast<double>(sinceUnder) / static_cast<double>(release);
                blend = std::max(blendStart - back, 0.0);
            }
        } else {
            blend = over ? 1.0 : 0.0;
        }

        // Under the threshold the ratio is 1, and an idle limiter (no blend) gives
        // a gain of 1 whatever it is: only a blended frame over the threshold divides.
        double ratio = 1.0;
        if (!(envelope < threshold || envelope == 0.0) && !(blend == 0.0 && plainThreshold))
            ratio = std::min(threshold / envelope, 1.0);
        gain = 1.0 + blend * (ratio - 1.0);
        left[j] = gain * l * postGain;
        right[j] = r * gain * postGain;
    }
    m_Envelope = envelope;
    m_MeterLevel.store(envelope, std::memory_order_relaxed);
    m_MeterReference.store(reference, std::memory_order_relaxed);
    m_Blend.store(blend, std::memory_order_relaxed);
    m_BlendStart = blendStart;
    m_Gain = gain;
    m_Over = wasOver;
    m_OverSince = overSince;
    m_UnderSince = underSince;
}

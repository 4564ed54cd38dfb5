#include "audio/StereoLimiter.h"

#include <algorithm>
#include <cmath>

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
    for (uint32_t j = 0; j < count; ++j) {
        const int64_t now = now0 + static_cast<int64_t>(j) * step;
        const double l = left[j] * preGain;
        const double r = right[j] * preGain;
        const double p = std::fabs(std::fabs(l) > std::fabs(r) ? l : r);

        // Instant rise; a linear fall that does not stop at the new peak.
        envelope = p > envelope ? p : std::max(envelope - fall, 0.0);

        const double threshold = reference * m_Loudness.load(std::memory_order_relaxed);
        const bool over = envelope > threshold;
        if (over != wasOver) {
            blendStart = blend;
            wasOver = over;
            if (over)
                overSince = now;
            else
                underSince = now;
        }

        if (over && now - overSince < attack) {
            blend = std::min(blendStart + static_cast<double>(now - overSince) / static_cast<double>(attack), 1.0);
        } else if (now - underSince < release) {
            blend = over ? 1.0
                         : std::max(blendStart - static_cast<double>(now - underSince) / static_cast<double>(release),
                                    0.0);
        } else {
            blend = over ? 1.0 : 0.0;
        }

        const double ratio = envelope == 0.0 ? 1.0 : std::min(threshold / envelope, 1.0);
        gain = 1.0 + blend * (ratio - 1.0);
        left[j] = gain * l * postGain;
        right[j] = r * gain * postGain;
    }
    m_Envelope = envelope;
    m_Blend.store(blend, std::memory_order_relaxed);
    m_BlendStart = blendStart;
    m_Gain = gain;
    m_Over = wasOver;
    m_OverSince = overSince;
    m_UnderSince = underSince;
}

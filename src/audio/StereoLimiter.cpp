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
    const double l = left * m_PreGain;
    const double r = right * m_PreGain;
    const double p = std::fabs(std::fabs(l) > std::fabs(r) ? l : r);

    // Instant rise; a linear fall that does not stop at the new peak.
    if (p > m_Envelope) {
        m_Envelope = p;
    } else {
        const double fall = m_EnvelopeFallSeconds == kUsualFallSeconds && m_SampleRate == kUsualSampleRate
                                ? kUsualFallPerFrame
                                : 1.0 / m_EnvelopeFallSeconds / m_SampleRate;
        m_Envelope = std::max(m_Envelope - fall, 0.0);
    }

    const double threshold = reference * m_Loudness.load(std::memory_order_relaxed);
    const bool over = m_Envelope > threshold;
    double blend = m_Blend.load(std::memory_order_relaxed);
    if (over != m_Over) {
        m_BlendStart = blend;
        m_Over = over;
        if (over)
            m_OverSince = now;
        else
            m_UnderSince = now;
    }

    if (over && now - m_OverSince < m_AttackSamples) {
        blend = std::min(m_BlendStart + static_cast<double>(now - m_OverSince) / static_cast<double>(m_AttackSamples),
                         1.0);
    } else if (now - m_UnderSince < m_ReleaseSamples) {
        blend = over ? 1.0
                     : std::max(m_BlendStart - static_cast<double>(now - m_UnderSince) /
                                                   static_cast<double>(m_ReleaseSamples),
                                0.0);
    } else {
        blend = over ? 1.0 : 0.0;
    }
    m_Blend.store(blend, std::memory_order_relaxed);

    const double ratio = m_Envelope == 0.0 ? 1.0 : std::min(threshold / m_Envelope, 1.0);
    m_Gain = 1.0 + blend * (ratio - 1.0);
    *outLeft = m_Gain * l * m_PostGain;
    *outRight = r * m_Gain * m_PostGain;
}

#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/StereoLimiter.h"

// A limiter's state in locals for a run of frames: the one per-frame step that
// StereoLimiter::ProcessRun and the side-by-side band limiting share.
struct LimiterRunState {
    // The envelope's fall per frame at the settings every limiter keeps, worked
    // out once: two divisions a frame for the same number cost the mixer more
    // than the rest of the limiter.
    static constexpr double kUsualFallSeconds = 0.1;
    static constexpr double kUsualSampleRate = 44100.0;
    static constexpr double kUsualFallPerFrame = 1.0 / kUsualFallSeconds / kUsualSampleRate;

    LimiterRunState(const StereoLimiter& l, double reference)
        : fall(l.m_EnvelopeFallSeconds == kUsualFallSeconds && l.m_SampleRate == kUsualSampleRate
                   ? kUsualFallPerFrame
                   : 1.0 / l.m_EnvelopeFallSeconds / l.m_SampleRate),
          preGain(l.m_PreGain),
          postGain(l.m_PostGain),
          threshold(reference * l.m_Loudness.load(std::memory_order_relaxed)),
          attack(l.m_AttackSamples),
          release(l.m_ReleaseSamples),
          envelope(l.m_Envelope),
          blend(l.m_Blend.load(std::memory_order_relaxed)),
          blendStart(l.m_BlendStart),
          gain(l.m_Gain),
          wasOver(l.m_Over),
          overSince(l.m_OverSince),
          underSince(l.m_UnderSince) {}

    void Store(StereoLimiter& l) const {
        l.m_Envelope = envelope;
        l.m_Blend.store(blend, std::memory_order_relaxed);
        l.m_BlendStart = blendStart;
        l.m_Gain = gain;
        l.m_Over = wasOver;
        l.m_OverSince = overSince;
        l.m_UnderSince = underSince;
    }

    void Step(double& left, double& right, int64_t now) {
        const double l = left * preGain;
        const double r = right * preGain;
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

        if (over && now - overSince < attack) {
            blend = std::min(blendStart + static_cast<double>(now - overSince) / static_cast<double>(attack), 1.0);
        } else if (now - underSince < release) {
            blend = over ? 1.0
                         : std::max(blendStart - static_cast<double>(now - underSince) / static_cast<double>(release),
                                    0.0);
        } else {
            blend = over ? 1.0 : 0.0;
        }

        // At or under the threshold the quotient is at least 1, so the ratio is 1
        // without dividing.
        const double ratio =
            envelope == 0.0 || envelope <= threshold ? 1.0 : std::min(threshold / envelope, 1.0);
        gain = 1.0 + blend * (ratio - 1.0);
        left = gain * l * postGain;
        right = r * gain * postGain;
    }

    const double fall;
    const double preGain;
    const double postGain;
    // Read once a run: the main thread sets the loudness at song start and end.
    const double threshold;
    const int64_t attack;
    const int64_t release;
    double envelope;
    double blend;
    double blendStart;
    double gain;
    bool wasOver;
    int64_t overSince;
    int64_t underSince;
};

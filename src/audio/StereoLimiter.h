#pragma once
#include <atomic>
#include <cstdint>

// A stereo peak limiter: a peak follower that rises at once and falls linearly,
// and a gain that pulls the frame down to the threshold, blended in over the
// attack and out over the release. The threshold is the caller's reference level
// times m_Loudness.
class StereoLimiter {
public:
    StereoLimiter() = default;
    StereoLimiter(const StereoLimiter&) = delete;
    StereoLimiter& operator=(const StereoLimiter&) = delete;

    void SetAttackSeconds(double seconds) { m_AttackSamples = static_cast<int64_t>(seconds * 44100.0); }
    // The loudness is a volume: its square becomes the threshold factor.
    void SetLoudness(double x) { m_Loudness.store(x * x, std::memory_order_relaxed); }
    void SetLoudnessRaw(double x) { m_Loudness.store(x, std::memory_order_relaxed); }

    // One frame. `reference` is full scale for the caller (1.0 for fractions,
    // 32767 for 16-bit values); `now` advances by one per frame.
    void Process(double left, double right, double* outLeft, double* outRight, double reference, int64_t now);
    // The same for `count` frames in place, frame j at now0 + j * step: the state
    // stays in registers for the run instead of going through memory each frame.
    void ProcessRun(double* left, double* right, uint32_t count, double reference, int64_t now0, int64_t step);

    double m_Envelope = 0.0;
    double m_SampleRate = 44100.0;
    double m_EnvelopeFallSeconds = 0.1;
    float m_PreGain = 1.0f;
    float m_PostGain = 1.0f;
    double m_Gain = 1.0;
    // Set from the main thread at song start and end, read by the editor's
    // meters: single relaxed words.
    std::atomic<double> m_Loudness{static_cast<double>(0.305f)};
    int64_t m_OverSince = -441000;
    int64_t m_UnderSince = -441000;
    bool m_Over = false;
    double m_BlendStart = 0.0;
    std::atomic<double> m_Blend{0.0};
    int64_t m_AttackSamples = 176;
    int64_t m_ReleaseSamples = 3969;
    // The envelope and the reference of the last run, published once a run for
    // the editor's meters on the render thread.
    std::atomic<double> m_MeterLevel{0.0};
    std::atomic<double> m_MeterReference{1.0};
};

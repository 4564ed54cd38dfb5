#pragma once
#include <cstdint>

// An 8th-order Butterworth low-pass or high-pass filter at 44100 Hz: four
// cascaded second-order sections, one sample at a time in double precision.
class LowHighPassFilter {
public:
    LowHighPassFilter(float cutoff, bool lowPass);

    // One sample through every section.
    double Process(double x) {
        for (int i = 0; i < kSections; ++i) {
            m_W0[i] = m_D1[i] * m_W1[i] + m_D2[i] * m_W2[i] + x;
            x = m_LowPass ? m_A[i] * (m_W0[i] + 2.0 * m_W1[i] + m_W2[i])
                          : m_A[i] * (m_W0[i] - 2.0 * m_W1[i] + m_W2[i]);
            m_W2[i] = m_W1[i];
            m_W1[i] = m_W0[i];
        }
        return x;
    }

    // A left and a right filter over `count` samples each: exactly what Process
    // gives sample by sample, the two channels worked side by side.
    static void ProcessPair(LowHighPassFilter& left, LowHighPassFilter& right, const float* inLeft,
                            const float* inRight, double* outLeft, double* outRight, uint32_t count);

    static constexpr int kSections = 4;
    int32_t m_Sections = kSections;
    float m_SampleRate = 44100.0f;
    float m_Cutoff = 0.0f;
    // Section gain and the two feedback coefficients; the state is zero at first
    // and is never reset: the music runs through it for the whole run.
    double m_A[kSections] = {};
    double m_D1[kSections] = {};
    double m_D2[kSections] = {};
    double m_W0[kSections] = {};
    double m_W1[kSections] = {};
    double m_W2[kSections] = {};
    bool m_LowPass = true;
};

#pragma once
#include <cstdint>

// A 16th-order Butterworth band-pass filter: four cascaded fourth-order
// sections, one sample at a time in double precision.
class BandPassFilter {
public:
    // A placeholder band (0 to 44100 Hz at 44100 Hz) that is never run: its
    // users set the real band first.
    BandPassFilter();
    BandPassFilter(double low, double high, double sampleRate);

    // New coefficients; the state stays as it is.
    void SetBand(double low, double high, double sampleRate);

    double Process(double x) {
        for (int i = 0; i < kSections; ++i) {
            m_W0[i] = m_D1[i] * m_W1[i] + m_D2[i] * m_W2[i] + m_D3[i] * m_W3[i] + m_D4[i] * m_W4[i] + x;
            x = m_A[i] * (m_W0[i] - 2.0 * m_W2[i] + m_W4[i]);
            m_W4[i] = m_W3[i];
            m_W3[i] = m_W2[i];
            m_W2[i] = m_W1[i];
            m_W1[i] = m_W0[i];
        }
        return x;
    }

    // A left and a right filter over `count` samples each: exactly what Process
    // gives sample by sample, the two channels worked side by side.
    static void ProcessPair(BandPassFilter& left, BandPassFilter& right, const float* inLeft, const float* inRight,
                            double* outLeft, double* outRight, uint32_t count);

    static constexpr int kSections = 4;
    int32_t m_Sections = kSections;
    double m_SampleRate = 44100.0;
    double m_High = 0.0;
    double m_Low = 0.0;
    double m_A[kSections] = {};
    double m_D1[kSections] = {};
    double m_D2[kSections] = {};
    double m_D3[kSections] = {};
    double m_D4[kSections] = {};
    double m_W0[kSections] = {};
    double m_W1[kSections] = {};
    double m_W2[kSections] = {};
    double m_W3[kSections] = {};
    double m_W4[kSections] = {};
};

#include "audio/BandPassFilter.h"

#include <cmath>
#include <numbers>

BandPassFilter::BandPassFilter() : BandPassFilter(0.0, 44100.0, 44100.0) {}

BandPassFilter::BandPassFilter(double low, double high, double sampleRate) { SetBand(low, high, sampleRate); }

void BandPassFilter::SetBand(double low, double high, double sampleRate) {
    m_Low = low;
    m_High = high;
    m_SampleRate = sampleRate;
    const double pi = std::numbers::pi;
    const double a = std::cos(pi * (high + low) / sampleRate) / std::cos(pi * (high - low) / sampleRate);
    const double a2 = a * a;
    const double b = std::tan(pi * (high - low) / sampleRate);
    const double b2 = b * b;
    for (int i = 0; i < m_Sections; ++i) {
        const double r = std::sin(pi * (2.0 * i + 1.0) / (4.0 * m_Sections));
        const double s = b2 + 2.0 * b * r + 1.0;
        m_A[i] = b2 / s;
        m_D1[i] = 4.0 * a * (1.0 + b * r) / s;
        m_D2[i] = 2.0 * (b2 - 2.0 * a2 - 1.0) / s;
        m_D3[i] = 4.0 * a * (1.0 - b * r) / s;
        m_D4[i] = -(b2 - 2.0 * b * r + 1.0) / s;
    }
}

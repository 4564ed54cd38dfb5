#include "audio/LowHighPassFilter.h"

#include <cmath>
#include <numbers>

LowHighPassFilter::LowHighPassFilter(float cutoff, bool lowPass) : m_Cutoff(cutoff), m_LowPass(lowPass) {
    const double pi = std::numbers::pi;
    const double a = std::tan(pi * static_cast<double>(m_Cutoff) / static_cast<double>(m_SampleRate));
    const double a2 = a * a;
    for (int i = 0; i < m_Sections; ++i) {
        const double r = std::sin(pi * (2.0 * i + 1.0) / (4.0 * m_Sections));
        // The section's denominator is kept in single precision, as the
        // coefficients were always made.
        const double s = static_cast<float>(a2 + 2.0 * a * r + 1.0);
        m_A[i] = m_LowPass ? a2 / s : 1.0 / s;
        m_D1[i] = 2.0 * (1.0 - a2) / s;
        m_D2[i] = -(a2 - 2.0 * a * r + 1.0) / s;
    }
}

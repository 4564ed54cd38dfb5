#include "race/DampedValue.h"

#include <algorithm>
#include <cmath>

void DampedValue::Step(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    m_Velocity = (m_Velocity - m_Value * 0.1f * f) * (1.0f - f * m_Damping);
    m_Value = m_Value + m_Velocity * 0.1f * f;
    if (m_Wrap) m_Value = std::fmod(std::fmod(m_Value + m_Period / 2.0f, m_Period) + m_Period, m_Period) - m_Period / 2.0f;
    if (m_Value < m_Min) {
        m_Value = m_Min;
        m_Velocity = 0.0f;
    }
    if (m_Value > m_Max) {
        m_Value = m_Max;
        m_Velocity = 0.0f;
    }
}

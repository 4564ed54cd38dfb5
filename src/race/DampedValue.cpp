/*
 * Steps a value back toward zero with damping and limits, and lets callers push its velocity
 * between steps.
 */
#include "race/DampedValue.h"

#include <algorithm>
#include <cmath>

#include "core/RelaxedAccess.h"

void DampedValue::Step(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    float velocity = (RelaxedLoad(m_Velocity) - m_Value * 0.1f * f) * (1.0f - f * m_Damping);
    m_Value = m_Value + velocity * 0.1f * f;
    // fmod keeps the sign of its input, so the period is added before the second one.
    if (m_Wrap) m_Value = std::fmod(std::fmod(m_Value + m_Period / 2.0f, m_Period) + m_Period, m_Period) - m_Period / 2.0f;
    if (m_Value < m_Min) {
        m_Value = m_Min;
        velocity = 0.0f;
    }
    if (m_Value > m_Max) {
        m_Value = m_Max;
        velocity = 0.0f;
    }
    RelaxedStore(m_Velocity, velocity);
}

void DampedValue::Push(float dv) { RelaxedStore(m_Velocity, RelaxedLoad(m_Velocity) + dv); }

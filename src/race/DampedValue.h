#pragma once

// A value pulled back toward 0 like a damped spring: game code pushes it by
// adding to the velocity or the value, the render thread steps it once a frame.
struct DampedValue {
    float m_Velocity = 0.0f;
    float m_Value = 0.0f;
    float m_Damping = 0.1f;
    float m_Min = -3.40282347e+38f;
    float m_Max = 3.40282347e+38f;
    bool m_Wrap = false;
    float m_Period = 6.28318531f;

    // One step of f (clamped to 0..1) frames' worth; then the wrap into
    // [-period/2, period/2) and the clamp to min..max (which stops it).
    void Step(float f);
    // Any thread: a push of the velocity. Both threads write it, as a relaxed
    // atomic; a push lost to a race costs a frame of wobble.
    void Push(float dv);
};

#pragma once
#include "platform/MathKit.h"

// Position, rotation and scale without a matrix; the bar placement reuses chains of them.
struct PosRotScale {
    PosRotScale();
    math::Vec3 m_Position;
    math::Quat m_Rotation;
    math::Vec3 m_Scale;
};

/*
 * Starts each pose at the origin with unit scale.
 */
#include "render/PosRotScale.h"

PosRotScale::PosRotScale()
    : m_Position(0.0f, 0.0f, 0.0f), m_Rotation(math::MakeQuat(0.0f, 0.0f, 0.0f, 1.0f)), m_Scale(1.0f, 1.0f, 1.0f) {}

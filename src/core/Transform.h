#pragma once
#include "platform/MathKit.h"

// A placement in the world, shared through a shared pointer between its owner
// (a note, a rig, a scenery object) and the renderer. A fresh one sits at the
// origin, unrotated, at scale 1.
struct Transform {
    math::Vec3 position{0.0f, 0.0f, 0.0f};
    math::Quat rotation = math::IdentityQuat();
    math::Vec3 scale{1.0f, 1.0f, 1.0f};

    math::Mat4 ModelMatrix() const { return math::ModelMatrix(position, rotation, scale); }
};

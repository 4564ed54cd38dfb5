#pragma once
#include <optional>

#include "platform/MathKit.h"

class Game;

// A picking ray: origin and unit direction.
struct Ray {
    math::Vec3 pos{0.0f, 0.0f, 0.0f};
    math::Vec3 dir{0.0f, 0.0f, 1.0f};
};

// The matrices every 3-D draw uploads, and the frame of the player whose view is
// being drawn (the model shaders stretch the world along it). One lives in the
// Game; the render thread writes and reads it while it draws.
struct ViewTransform {
    // Translation, then rotation, then scale: M = T x R x S. With both the axis
    // and the angle given they make R (the quaternion is still stored);
    // otherwise R comes from the quaternion.
    void SetModelMatrix(const math::Vec3& position, const math::Quat& rotation, const math::Vec3& scale,
                        std::optional<math::Vec3> axis = std::nullopt, std::optional<float> angle = std::nullopt);
    void ResetModelMatrix();

    // Projects a world point. Not raw: 0..1 across the viewport from the left
    // and from the top, depth as is; raw: normalised device coordinates. True
    // only inside the view and in the farther half of the depth range.
    bool WorldToScreen(const math::Vec3& point, math::Vec3& out, bool raw) const;

    // The editors' picking ray under a pixel (from the top-left). The origin is
    // on the far plane and the direction points back towards the camera.
    Ray ScreenPointToRay(const math::Vec2& point, int width, int height) const;

    // Where the model shaders' speed stretch moves a world point.
    math::Vec3 ApplySpeedStretch(const math::Vec3& point) const;

    math::Vec3 m_Position{0.0f, 0.0f, 0.0f};
    math::Quat m_Rotation = math::IdentityQuat();
    math::Mat4 m_ProjectionMatrix{1.0f};
    math::Mat4 m_ViewMatrix{1.0f};
    math::Mat4 m_ModelMatrix{1.0f};
    math::Vec3 m_EyePosition{0.0f, 0.0f, 0.0f};
    math::Vec3 m_PlayerPosition{0.0f, 0.0f, 0.0f};
    math::Quat m_PlayerRotation = math::IdentityQuat();
    math::Vec3 m_SpeedStretch{0.0f, 0.0f, 0.0f};
    float m_SpeedStretchAmount = 0.0f;
};

// Our vectors and glm's are the same type; these keep call sites that cross
// between the editors' maths and the drawing code readable.
inline math::Vec3 ToFloat3(const glm::vec3& v) { return math::Vec3(v.x, v.y, v.z); }
inline glm::vec3 ToVec3(const math::Vec3& v) { return glm::vec3(v.x, v.y, v.z); }

// Render thread. The whole window.
void SetFullWindowViewport(Game& game);
// A perspective view in a rectangle placed like a mode-2 screen rectangle
// (x from the 16:10 area's left edge, all in window heights); fov in degrees.
void SetViewportPerspective(Game& game, float x, float y, float w, float h, float fovDegrees);
// An orthographic view of the projection rectangle (y up) shown in a screen
// rectangle of the given mode.
void SetOverlayViewportScaled(Game& game, float sx, float sy, float sw, float sh, float px, float py, float pw,
                              float ph, int mode);

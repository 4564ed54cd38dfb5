/*
 * Places models in the world, projects points to the screen and back, and sets up viewports.
 * SetModelMatrix and ResetModelMatrix fill the model matrix, which WorldToScreen multiplies with
 * the view and the projection, while ScreenPointToRay inverts only the latter two.
 * SetViewportPerspective and SetOverlayViewportScaled replace the projection of the Game's
 * ViewTransform under its view mutex, then set the matching GL viewport. Rectangles come in
 * measured from the top, so both flip y for GL, which counts from the bottom.
 */
#include "graphics/ViewTransform.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/Game.h"
#include "graphics/ScreenRect.h"

namespace {
// The renderer's own far clipping distance.
constexpr float kFarPlane = 5000.0f;
}  // namespace

void ViewTransform::SetModelMatrix(const math::Vec3& position, const math::Quat& rotation, const math::Vec3& scale,
                                   std::optional<math::Vec3> axis, std::optional<float> angle) {
    m_Position = position;
    m_Rotation = rotation;
    math::Mat4 m = glm::translate(math::Mat4(1.0f), position);
    math::Vec3 rotationAxis;
    float rotationAngle;
    // An axis without an angle, or the reverse, is ignored and the quaternion is used. With both
    // given, m_Rotation may differ from the rotation in the matrix.
    if (axis && angle) {
        rotationAxis = *axis;
        rotationAngle = *angle;
    } else {
        math::AxisAngleValue value = math::QuatToAxisAngle(rotation);
        rotationAxis = value.axis;
        rotationAngle = value.angle;
    }
    // glm multiplies on the right, so a vertex is scaled first, then rotated, then moved.
    m = glm::rotate(m, rotationAngle, rotationAxis);
    m_ModelMatrix = glm::scale(m, scale);
}

void ViewTransform::ResetModelMatrix() {
    m_Position = math::Vec3(0.0f);
    m_Rotation = math::IdentityQuat();
    m_ModelMatrix = math::Mat4(1.0f);
}

bool ViewTransform::WorldToScreen(const math::Vec3& point, math::Vec3& out, bool raw) const {
    // The model matrix takes part, so a point already in world space needs ResetModelMatrix first.
    math::Vec4 c = m_ProjectionMatrix * m_ViewMatrix * m_ModelMatrix * math::Vec4(point, 1.0f);
    math::Vec3 n;
    // With x = 3 and w = -2 a divide would give -1.5 and mirror the point; multiplying by 2 gives
    // 6, still on the right.
    if (c.w > 0.0f) {
        n = math::Vec3(c) / c.w;
    } else {
        // At or behind the camera the clip signs are kept, not flipped by a
        // negative divide.
        n = math::Vec3(c) * -c.w;
    }
    if (raw)
        out = n;
    else
        out = math::Vec3((n.x + 1.0f) * 0.5f, (1.0f - n.y) * 0.5f, n.z);
    // Tested before the divide, so a w of zero or less always fails. With the perspective set
    // below, z > 0 also rejects points nearer than about 0.2. The output is written either way.
    return -c.w < c.x && c.x < c.w && -c.w < c.y && c.y < c.w && 0.0f < c.z && c.z < c.w;
}

Ray ViewTransform::ScreenPointToRay(const math::Vec2& point, int width, int height) const {
    const float flippedY = static_cast<float>(height) - point.y;
    const math::Vec4 viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    // Depths 1 and 2, as the editors expect: a lies on the far plane and b,
    // with a perspective projection, behind the camera.
    math::Vec3 a = glm::unProjectNO(math::Vec3(point.x, flippedY, 1.0f), m_ViewMatrix, m_ProjectionMatrix, viewport);
    math::Vec3 b = glm::unProjectNO(math::Vec3(point.x, flippedY, 2.0f), m_ViewMatrix, m_ProjectionMatrix, viewport);
    Ray ray;
    ray.pos = a;
    // The ray starts far away, so of several hits the one nearest the viewer has the largest
    // distance along it.
    ray.dir = glm::normalize(b - a);
    return ray;
}

math::Vec3 ViewTransform::ApplySpeedStretch(const math::Vec3& point) const {
    math::AxisAngleValue value = math::QuatToAxisAngle(m_PlayerRotation);
    math::Mat4 m = glm::translate(math::Mat4(1.0f), m_PlayerPosition);
    m = glm::rotate(m, value.angle, value.axis);
    // The inverse brings the point into the player's frame, where z is the distance along the
    // player's own axis. The stretch itself is added in world axes: depth 10 with a stretch of (0,
    // 0, 0.5) moves the point 5 along world z.
    const float depth = (glm::inverse(m) * math::Vec4(point, 1.0f)).z;
    return point + depth * m_SpeedStretch;
}

void SetFullWindowViewport(Game& game) {
    glViewport(0, 0, game.m_windowWidth.load(std::memory_order_relaxed),
               game.m_windowHeight.load(std::memory_order_relaxed));
}

void SetViewportPerspective(Game& game, float x, float y, float w, float h, float fovDegrees) {
    {
        std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
        game.m_ViewTransform.m_ProjectionMatrix =
            glm::perspectiveRH_NO(fovDegrees / math::kDegreesPerRadian, w / h, 0.1f, kFarPlane);
    }
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float U = static_cast<float>(game.m_LayoutWidth.load(std::memory_order_relaxed));
    // The layout area is centred: a window 1920 wide with a layout width of 1728 gives 960 - 864 =
    // 96. At height 1080, x = 0.1 then starts at pixel 204.
    const int left = static_cast<int>(W * 0.5f - U * 0.5f);
    glViewport(static_cast<int>(static_cast<float>(left) + H * x), static_cast<int>(H - H * y - H * h),
               static_cast<int>(H * w), static_cast<int>(H * h));
}

void SetOverlayViewportScaled(Game& game, float sx, float sy, float sw, float sh, float px, float py, float pw,
                              float ph, int mode) {
    {
        std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
        game.m_ViewTransform.m_ProjectionMatrix = glm::orthoRH_NO(px, px + pw, py, py + ph, 0.05f, 4000.0f);
    }
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    ScreenRect q = MakeScreenRect(mode, sx, sy, sw, sh);
    glViewport(static_cast<int>(q.x), static_cast<int>(H - q.y - q.h), static_cast<int>(q.w), static_cast<int>(q.h));
}

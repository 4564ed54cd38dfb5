/*
 * Checks the matrix and point arithmetic of ViewTransform with plain numbers; no window or GL
 * context is created here. The tests share no state: those that need a view fill their own and
 * compare within a tolerance, because the rotations and projections are single precision. The
 * projection tests start from Camera, whose view matrix stays at its default, so the eye sits at
 * the origin and looks along -z.
 */
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <optional>

#include "graphics/ViewTransform.h"

namespace {

void ExpectNear(const math::Vec3& got, const math::Vec3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// The 1 in w makes the matrix's translation count. The result's w is dropped without a divide, so
// this suits model matrices but not a perspective projection.
math::Vec3 Apply(const math::Mat4& m, const math::Vec3& p) { return math::Vec3(m * math::Vec4(p, 1.0f)); }

ViewTransform Camera() {
    ViewTransform view;
    view.m_ProjectionMatrix = glm::perspectiveRH_NO(1.0f, 1.6f, 0.1f, 5000.0f);
    return view;
}

}  // namespace

TEST(ViewTransform, ModelMatrixIsTranslateRotateScale) {
    const math::Vec3 position(1.0f, 2.0f, 3.0f);
    const math::Quat quarterY = math::AxisAngle(math::Vec3(0, 1, 0), 1.5707963f);
    const math::Vec3 scale(2.0f, 3.0f, 4.0f);
    const math::Quat halfX = math::AxisAngle(math::Vec3(1, 0, 0), 3.1415926f);

    struct Case {
        const char* name;
        std::optional<math::Vec3> axis;
        std::optional<float> angle;
        math::Quat used;  // the rotation the matrix must carry
    };
    const Case cases[] = {
        {"quaternion only", std::nullopt, std::nullopt, quarterY},
        {"axis and angle win", math::Vec3(1, 0, 0), 3.1415926f, halfX},
        {"axis alone: quaternion", math::Vec3(1, 0, 0), std::nullopt, quarterY},
        {"angle alone: quaternion", std::nullopt, 3.1415926f, quarterY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTransform view;
        view.SetModelMatrix(position, quarterY, scale, c.axis, c.angle);
        EXPECT_EQ(view.m_Position, position);
        // The view keeps the quaternion it was given even when the axis and angle shape the
        // matrix.
        EXPECT_EQ(view.m_Rotation, quarterY);
        // Scale first, then rotate, then translate.
        const math::Vec3 p(1.0f, 1.0f, 1.0f);
        // In the first case p scales to (2, 3, 4), the quarter turn about y makes that (4, 3, -2),
        // and the position moves it to (5, 5, 1). With unequal scales another order lands
        // elsewhere.
        ExpectNear(Apply(view.m_ModelMatrix, p), math::Rotate(c.used, p * scale) + position);
    }

    ViewTransform view;
    view.SetModelMatrix(position, quarterY, scale);
    view.ResetModelMatrix();
    EXPECT_EQ(view.m_ModelMatrix, math::Mat4(1.0f));
    EXPECT_EQ(view.m_Position, math::Vec3(0.0f));
    EXPECT_EQ(view.m_Rotation, math::IdentityQuat());
}

TEST(ViewTransform, WorldToScreen) {
    ViewTransform view = Camera();
    struct Case {
        const char* name;
        math::Vec3 point;
        bool visible;
    };
    // Depth z/w has to be above 0 to count as visible: at -0.15 it is about (0.15 - 0.2) / 0.15 =
    // -0.33, at -10 about 0.98. The side point fails on x, which comes to about 11 where 1 is the
    // edge.
    const Case cases[] = {
        {"centre of the view", {0.0f, 0.0f, -10.0f}, true},
        {"on the camera plane", {0.0f, 0.0f, 0.0f}, false},
        // Inside the frustum, but in the nearer half of OpenGL's depth range.
        {"just past the near plane", {0.0f, 0.0f, -0.15f}, false},
        {"behind the camera", {0.0f, 0.0f, 10.0f}, false},
        {"far to the side", {100.0f, 0.0f, -10.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        math::Vec3 out;
        EXPECT_EQ(view.WorldToScreen(c.point, out, false), c.visible);
    }

    math::Vec3 out;
    ASSERT_TRUE(view.WorldToScreen({0.0f, 0.0f, -10.0f}, out, false));
    EXPECT_NEAR(out.x, 0.5f, 1e-6f);
    EXPECT_NEAR(out.y, 0.5f, 1e-6f);
    EXPECT_GT(out.z, 0.0f);
    // c.w = 0: the clip coordinates times -w are all zero.
    EXPECT_FALSE(view.WorldToScreen({0.0f, 0.0f, 0.0f}, out, false));
    ExpectNear(out, {0.5f, 0.5f, 0.0f}, 1e-6f);
    // The output is written even when the point is not visible. The last argument picks its form:
    // false puts the centre at 0.5, true at 0.
    EXPECT_FALSE(view.WorldToScreen({0.0f, 0.0f, 0.0f}, out, true));
    ExpectNear(out, {0.0f, 0.0f, 0.0f}, 1e-6f);
    // Up in the world is up on the screen: y counts from the top.
    ASSERT_TRUE(view.WorldToScreen({0.0f, 1.0f, -10.0f}, out, false));
    EXPECT_LT(out.y, 0.5f);
    ASSERT_TRUE(view.WorldToScreen({0.0f, 1.0f, -10.0f}, out, true));
    EXPECT_GT(out.y, 0.0f);
}

TEST(ViewTransform, ScreenPointToRayStartsOnTheFarPlaneAndPointsBack) {
    ViewTransform view = Camera();
    // Pixel (640, 400) is the middle of 1280 x 800, so the ray has to run along the view axis.
    Ray ray = view.ScreenPointToRay({640.0f, 400.0f}, 1280, 800);
    // Single precision leaves the far plane a few units out at 5000.
    ExpectNear(ray.pos, {0.0f, 0.0f, -5000.0f}, 10.0f);
    ExpectNear(ray.dir, {0.0f, 0.0f, 1.0f});

    // Off centre the ray still runs along the line of sight through the pixel.
    view.m_ViewMatrix = glm::translate(math::Mat4(1.0f), math::Vec3(0.0f, 0.0f, -3.0f));
    ray = view.ScreenPointToRay({100.0f, 50.0f}, 1280, 800);
    math::Vec3 eye(0.0f, 0.0f, 3.0f);
    math::Vec3 towardsEye = glm::normalize(eye - ray.pos);
    ExpectNear(ray.dir, towardsEye, 1e-3f);
    EXPECT_LT(ray.pos.x, 0.0f);  // left of centre
    EXPECT_GT(ray.pos.y, 0.0f);  // above centre
}

TEST(ViewTransform, SpeedStretchMovesByDepthInThePlayersFrame) {
    ViewTransform view;
    view.m_PlayerPosition = math::Vec3(5.0f, 0.0f, 0.0f);
    view.m_PlayerRotation = math::AxisAngle(math::Vec3(0, 1, 0), 1.5707963f);
    const math::Vec3 point(9.0f, 2.0f, -1.0f);
    ExpectNear(view.ApplySpeedStretch(point), point);

    // Facing +x after a quarter turn: the point lies 4 units ahead along local z.
    view.m_SpeedStretch = math::Vec3(0.5f, 0.0f, 0.0f);
    // The offset from the player is (4, 2, -1). The quarter turn points local z along world x, so
    // the depth is 4 and the shift 4 x 0.5 = 2, giving (11, 2, -1).
    ExpectNear(view.ApplySpeedStretch(point), point + 4.0f * view.m_SpeedStretch);
}

TEST(ViewTransform, VectorConversionsCopy) {
    EXPECT_EQ(ToFloat3(glm::vec3(1, -2, 3)), math::Vec3(1, -2, 3));
    EXPECT_EQ(ToVec3(math::Vec3(-4, 5, 6)), glm::vec3(-4, 5, 6));
}

#include <array>

#include "GraphicsGlFixture.h"
#include "graphics/ViewTransform.h"

namespace {
std::array<GLint, 4> Viewport() {
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}
}  // namespace

TEST_F(GraphicsGlTest, PerspectiveViewportOfTheWholeLayoutAreaCoversA16By10Window) {
    gl().SetWindowSize(1280, 800);
    gl().Run([&] {
        SetViewportPerspective(game(), 0.0f, 0.0f, 1.6f, 1.0f, 60.0f);
        EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 1280, 800}));
        // Aspect 1.6 and the renderer's far plane.
        const math::Mat4& p = game().m_ViewTransform.m_ProjectionMatrix;
        EXPECT_NEAR(p[1][1] / p[0][0], 1.6f, 1e-5f);
        math::Vec4 far = p * math::Vec4(0.0f, 0.0f, -5000.0f, 1.0f);
        EXPECT_NEAR(far.z / far.w, 1.0f, 1e-4f);

        // A rectangle in the lower right quarter: y turned bottom-up.
        SetViewportPerspective(game(), 0.8f, 0.5f, 0.8f, 0.5f, 60.0f);
        EXPECT_EQ(Viewport(), (std::array<GLint, 4>{640, 0, 640, 400}));
        SetFullWindowViewport(game());
        EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 1280, 800}));
    });
}

TEST_F(GraphicsGlTest, OverlayViewportIsTheScreenRectangleCountedFromTheBottom) {
    gl().Run([&] {
        SetOverlayViewportScaled(game(), 10.0f, 20.0f, 100.0f, 50.0f, -2.0f, -1.0f, 4.0f, 2.0f, 0);
        EXPECT_EQ(Viewport(), (std::array<GLint, 4>{10, 130, 100, 50}));
        // The projection rectangle fills the viewport, y up.
        const math::Mat4& p = game().m_ViewTransform.m_ProjectionMatrix;
        math::Vec4 topRight = p * math::Vec4(2.0f, 1.0f, -1.0f, 1.0f);
        EXPECT_NEAR(topRight.x, 1.0f, 1e-5f);
        EXPECT_NEAR(topRight.y, 1.0f, 1e-5f);

        // Mode 3: shares of the window width, heights of the window height.
        SetOverlayViewportScaled(game(), 0.5f, 0.25f, 0.25f, 0.5f, 0, 0, 1, 1, 3);
        EXPECT_EQ(Viewport(), (std::array<GLint, 4>{160, 50, 80, 100}));
    });
}

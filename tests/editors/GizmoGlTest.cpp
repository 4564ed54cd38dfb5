// The gizmo, the selection lines and the editor camera with the game's own
// render-thread set-up: the track editor current, the race camera computed by
// the game (which sets the flat-colour program's world transform), 320 x 200.
#include "EditorGlFixture.h"

TEST_F(EditorGlTest, TheTrackEditorsCameraOrbitsTheTrackPointAtItsZoom) {
    const math::Vec3 point = SetUpCamera(22050);
    EXPECT_NEAR(glm::length(game().m_ViewTransform.m_EyePosition - point), 150.0f, 0.5f);
    g_EditorZoom[1] = 400.0f;
    PublishEditorGlobals();
    EXPECT_NEAR(glm::length(game().m_ViewTransform.m_EyePosition - SetUpCamera(44100)), 400.0f, 0.5f);
    // The game camera chosen: the race camera's eye, close behind the rig.
    g_UseGameCamera = true;
    EXPECT_LT(glm::length(game().m_ViewTransform.m_EyePosition - SetUpCamera(44100)), 50.0f);
}

TEST_F(EditorGlTest, TheGizmoAtDistance1000) {
    // The game's window size, for a label that can be read; the axes apart on the screen.
    gl().SetWindowSize(1280, 720);
    game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
    const math::Vec2 window(1280.0f, 720.0f);
    g_EditorCameraAngles[0] = 0.8f;
    g_EditorCameraAngles[1] = -0.5f;
    g_EditorZoom[1] = 1000.0f;
    PublishEditorGlobals();
    const math::Vec3 point = SetUpCamera(22050);
    const math::Vec3 eye = game().m_ViewTransform.m_EyePosition;
    ASSERT_NEAR(glm::length(eye - point), 1000.0f, 0.5f);
    Manipulator gizmo;
    gizmo.SetDrawPosition(point);
    gl().Clear();
    bool cull = false, depth = false;
    gl().Run([&] {
        gizmo.Draw(eye);
        glFinish();
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
    });
    EXPECT_TRUE(cull);
    EXPECT_TRUE(depth);
    const std::vector<testsupport::Rgba> lines = gl().ReadAll(0);
    Keep(lines, "gizmo-lines");
    const int colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        math::Vec3 axis(0.0f);
        axis[i] = 1.0f;
        // 100 units end to end: the lit line spans the two projected ends.
        const math::Vec2 a = Pixels(point + axis * 50.0f), b = Pixels(point - axis * 50.0f);
        const Box box = Matching(lines, colours[i][0], colours[i][1], colours[i][2]);
        ASSERT_GT(box.count, 3);
        EXPECT_NEAR(box.left, std::min(a.x, b.x), 1.5f);
        EXPECT_NEAR(box.right, std::max(a.x, b.x), 1.5f);
        EXPECT_NEAR(box.top, std::min(a.y, b.y), 1.5f);
        EXPECT_NEAR(box.bottom, std::max(a.y, b.y), 1.5f);
        EXPECT_NEAR(glm::length(gizmo.Handle(i) * window - a), 0.0f, 0.01f);
    }
    // The handle squares alone: side 0.015 H (10.8 pixels) centred on the projected ends.
    gl().Clear();
    gl().Run([&] {
        // As the game's overlay pass begins.
        SetFullWindowViewport(game());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        gizmo.DrawHandles();
        glFinish();
    });
    const std::vector<testsupport::Rgba> squares = gl().ReadAll(0);
    Keep(squares, "gizmo-handles");
    math::Vec2 mean(0.0f);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const math::Vec2 at = gizmo.Handle(i) * window;
        mean += at / 3.0f;
        const Box box = Matching(squares, colours[i][0], colours[i][1], colours[i][2]);
        EXPECT_GE(box.count, 100);
        EXPECT_NEAR(box.right - box.left + 1, 11, 1);
        EXPECT_NEAR(box.bottom - box.top + 1, 11, 1);
        EXPECT_NEAR((box.left + box.right + 1) / 2.0f, at.x, 1.5f);
        EXPECT_NEAR((box.top + box.bottom + 1) / 2.0f, at.y, 1.5f);
    }
    // "Translation" 0.04 H below the handles' mean.
    const Box label = Matching(squares, 255, 255, 255);
    ASSERT_GT(label.count, 5);
    EXPECT_NEAR(label.left, mean.x, 3.0f);
    EXPECT_GE(label.top, mean.y + 0.04f * 720.0f - 3.0f);
    EXPECT_LE(label.top, mean.y + 0.04f * 720.0f + 8.0f);
    // Behind the camera every handle is parked and none can be picked.
    gizmo.SetDrawPosition(eye + (eye - point) * 0.5f);
    gl().Run([&] { gizmo.Draw(eye); });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gizmo.Handle(i), math::Vec2(-100.0f, -100.0f));
    sf::Event press{};
    press.type = sf::Event::MouseButtonPressed;
    press.mouseButton.button = sf::Mouse::Left;
    press.mouseButton.x = -100 * 1280;
    press.mouseButton.y = -100 * 720;
    EXPECT_FALSE(gizmo.HandleEvents(Transform{}, {press}, false, false, false));
}

TEST_F(EditorGlTest, TheSelectionLinesAcrossTheTrack) {
    g_EditorZoom[1] = 150.0f;
    g_EditorCursor = Position(2.0f);
    g_EditorAnchor = Position(0.0f);
    g_EditorGrid = Position(0.5f);
    PublishEditorGlobals();
    SetUpCamera(0);
    gl().Clear();
    bool cull = true, depth = true;
    gl().Run([&] {
        game().m_TrackEditor->DrawSelectionOnTrack();
        glFinish();
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
    });
    EXPECT_FALSE(cull);
    EXPECT_FALSE(depth);
    EXPECT_GT(Matching(gl().ReadAll(0), 255, 255, 255).count, 20) << "the two opaque end lines";
    g_EditorCursor = g_EditorAnchor = Position(0.0f);
    PublishEditorGlobals();
}

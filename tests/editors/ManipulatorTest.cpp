// The gizmo headless: a fixed camera 1000 units up the z axis looking at the
// origin (80 degrees, 1280 x 720), the gizmo at the origin.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <optional>
#include <vector>

#include "EditorTestRig.h"
#include "editors/Manipulator.h"
#include "graphics/ViewTransform.h"

namespace {

// Holds one gizmo ready for input: the view it is seen through, the transform handed to
// HandleEvents as the one being edited, and the flags and commits the calls leave behind. The
// commit callback captures this, so the rig has to stay where it was built for as long as the
// gizmo can commit.
class GizmoRig {
public:
    explicit GizmoRig(math::Vec3 point = math::Vec3(0.0f)) {
        View(math::Vec3(0.0f, 0.0f, 1000.0f), math::Vec3(0.0f));
        gizmo = std::make_unique<Manipulator>();
        gizmo->SetDrawPosition(point);
        // Picking works on the projected handles and nothing is drawn here to project them, so it
        // is done by hand once the camera and the draw position are set.
        gizmo->ProjectHandles(50.0f);
        gizmo->SetCommitCallback([this](const Transform& before, const Transform& after) {
            commits.push_back({before, after});
        });
        // Not 1, so that a drag reading the held scale would give another result than one that
        // starts from 1.
        held.scale = math::Vec3(3.0f);
        held.position = point;
    }
    void View(const math::Vec3& eye, const math::Vec3& target) {
        ViewTransform& view = rig.game->m_ViewTransform;
        view.m_ViewMatrix = glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
        // The 80 degrees are vertical: at 1000 units half the window's height spans 1000 * tan 40
        // = 839 units, so one unit is 360 / 839 = 0.43 pixels and a handle 50 units out sits about
        // 21.5 pixels from the centre.
        view.m_ProjectionMatrix = glm::perspective(glm::radians(80.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
        view.ResetModelMatrix();
    }
    // Handles come back as fractions of the window with y growing downwards, so 0.5, 0.5 becomes
    // 640, 360.
    math::Vec2 HandlePixels(int axis) const { return gizmo->Handle(axis) * math::Vec2(1280.0f, 720.0f); }
    math::Vec2 Projected(const math::Vec3& p) const {
        math::Vec3 s;
        rig.game->m_ViewTransform.WorldToScreen(p, s, false);
        return math::Vec2(s.x * 1280.0f, s.y * 720.0f);
    }
    // The gizmo gets the press twice: as a mouse position with its fraction, and as an event cut
    // to whole pixels. A test that needs exact drag distances has to press on whole pixels, or the
    // two differ.
    bool Press(sf::Mouse::Button b, math::Vec2 at) {
        gizmo->SetMousePosition(at);
        return gizmo->HandleEvents(held, {EditorRig::Button(b, static_cast<int>(at.x), static_cast<int>(at.y))}, false,
                                   false, false, nullptr, &consumed);
    }
    // The event's 0, 0 is not where the drag ends: the committed position is the one
    // ComputeDragTransform gives for the last SetMousePosition.
    bool Release(sf::Mouse::Button b) {
        sf::Event e = EditorRig::Button(b, 0, 0);
        e.type = sf::Event::MouseButtonReleased;
        return gizmo->HandleEvents(held, {e}, false, false, false, &committed, nullptr);
    }
    EditorRig rig;
    std::unique_ptr<Manipulator> gizmo;
    Transform held;
    std::vector<std::pair<Transform, Transform>> commits;
    bool consumed = false, committed = false;
};

// Rejects NaN as well as infinity, the values a zero denominator in the ray maths would leave.
bool Finite(const Transform& t) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(t.position[i]) || !std::isfinite(t.scale[i])) return false;
    return std::isfinite(t.rotation.w) && std::isfinite(t.rotation.x);
}

}  // namespace

TEST(Manipulator, PickingAHandle) {
    struct Case {
        float distance;  // window heights above the y handle
        std::optional<int> axis;
    };
    // A new rig per case, so no drag or consumed flag carries over. In a window 720 high 0.014 is
    // 10.08 pixels and 0.016 is 11.52, so a handle's reach ends between the two; the other handles
    // are over 20 pixels from this one.
    for (const Case c : {Case{0.014f, 1}, Case{0.016f, std::nullopt}, Case{0.0f, 1}}) {
        GizmoRig g;
        const math::Vec2 at = g.HandlePixels(1) - math::Vec2(0.0f, c.distance * 720.0f);
        EXPECT_EQ(g.Press(sf::Mouse::Left, at), c.axis.has_value()) << c.distance;
        EXPECT_EQ(g.gizmo->Dragging(), c.axis.has_value());
        EXPECT_EQ(g.consumed, c.axis.has_value());
        if (c.axis) EXPECT_EQ(g.gizmo->Axis(), *c.axis);
    }
    // The handles sit 50 units out at distance 1000.
    GizmoRig g;
    EXPECT_NEAR(glm::length(g.HandlePixels(0) - g.Projected(math::Vec3(50.0f, 0.0f, 0.0f))), 0.0f, 1e-2f);
}

TEST(Manipulator, DragsInEachMode) {
    struct Case {
        const char* what;
        int mode;
        int axis;
        math::Vec2 move;  // pixels from the press
    };
    // 50 pixels to the right turn by 1 radian, 80 pixels up or down change the scale by 1, and a
    // translation follows the mouse along its axis.
    const std::vector<Case> cases = {
        {"turn 50 right", Manipulator_Orientation, 0, {50.0f, 0.0f}},
        {"scale 80 up", Manipulator_Scale, 1, {0.0f, -80.0f}},
        {"scale 80 down", Manipulator_Scale, 1, {0.0f, 80.0f}},
        {"move along x", Manipulator_Translation, 0, {60.0f, 25.0f}},
    };
    for (const Case& c : cases) {
        GizmoRig g;
        g.gizmo->SetMode(c.mode);
        // Events carry whole pixels.
        const math::Vec2 press = glm::floor(g.HandlePixels(c.axis));
        ASSERT_TRUE(g.Press(sf::Mouse::Left, press)) << c.what;
        g.gizmo->SetMousePosition(press + c.move);
        const Transform t = g.gizmo->ComputeDragTransform();
        switch (c.mode) {
            case Manipulator_Orientation: {
                const math::Quat want = math::AxisAngle(math::Vec3(1.0f, 0.0f, 0.0f), 1.0f);
                // A quaternion and its negative are the same rotation, so the dot product may be 1
                // or -1.
                EXPECT_NEAR(std::fabs(glm::dot(t.rotation, want)), 1.0f, 1e-5f) << c.what;
                EXPECT_EQ(t.position, g.held.position);
                break;
            }
            case Manipulator_Scale:
                // All three components change although the y handle is held: 80 up gives 1 + 80 /
                // 80 = 2, 80 down 1 - 80 / 80 = 0. The held scale of 3 does not enter.
                EXPECT_EQ(t.scale, math::Vec3(c.move.y < 0.0f ? 2.0f : 0.0f)) << c.what;
                break;
            default: {
                // Along x only, under where the gizmo centre would be.
                EXPECT_NEAR(t.position.y, 0.0f, 1e-3f);
                EXPECT_NEAR(t.position.z, 0.0f, 1e-3f);
                // The press was on the handle, some 21 pixels right of the centre, and that gap is
                // kept: the centre goes from 640 to 700, not under the mouse. The 25 pixels down
                // have no effect on an x drag, so only x is compared.
                const math::Vec2 centreAt = g.Projected(math::Vec3(0.0f)) + c.move;
                EXPECT_NEAR(g.Projected(t.position).x, centreAt.x, 0.5f) << c.what;
                EXPECT_EQ(t.scale, g.held.scale);
            }
        }
        // The draw point follows the drag.
        g.gizmo->SetMousePosition(press + c.move);
        EXPECT_EQ(g.gizmo->DrawPosition(), t.position);
    }
}

TEST(Manipulator, FreeDragLandsInThePlaneFacingTheEditorCamera) {
    GizmoRig g(math::Vec3(10.0f, 5.0f, -20.0f));
    g_EditorCameraAngles[0] = 0.4f;
    g_EditorCameraAngles[1] = -0.3f;
    const math::Vec2 press(700.0f, 300.0f);
    // The right button needs no handle under it: this press is more than 60 pixels from the
    // nearest one.
    ASSERT_TRUE(g.Press(sf::Mouse::Right, press));
    EXPECT_TRUE(g.gizmo->FreeDragging());
    g.gizmo->SetMousePosition(press + math::Vec2(-40.0f, 30.0f));
    const Transform t = g.gizmo->ComputeDragTransform();
    // The plane's normal comes from the editor camera's angles but the mouse ray from the rig's
    // fixed view, so the two directions differ here. The normal's sign does not matter to a dot
    // product of 0.
    const math::Vec3 normal = EditorOrbitRotate(0.4f, -0.3f, math::Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(glm::dot(t.position - g.held.position, normal), 0.0f, 1e-2f);
    // Staying at the held position would pass the plane check too, so the drag must be seen to
    // have moved.
    EXPECT_GT(glm::length(t.position - g.held.position), 1.0f);
    const math::Vec2 centreAt = g.Projected(g.held.position) + math::Vec2(-40.0f, 30.0f);
    EXPECT_NEAR(glm::length(g.Projected(t.position) - centreAt), 0.0f, 0.1f);
}

TEST(Manipulator, ReleasesCommitsAndModeKeys) {
    GizmoRig g;
    const math::Vec2 press = g.HandlePixels(1);
    g.gizmo->SetMode(Manipulator_Scale);
    ASSERT_TRUE(g.Press(sf::Mouse::Left, press));
    // G switches the mode and the drag goes on in it.
    EXPECT_TRUE(g.gizmo->HandleEvents(g.held, {EditorRig::Key(sf::Keyboard::G)}, false, false, false));
    EXPECT_EQ(g.gizmo->Mode(), Manipulator_Translation);
    EXPECT_EQ(g.gizmo->LabelText(), "Translation");
    EXPECT_FALSE(g.gizmo->HandleEvents(g.held, {EditorRig::Key(sf::Keyboard::R)}, false, true, false)) << "with Ctrl";
    EXPECT_TRUE(g.gizmo->Dragging());
    g.gizmo->SetMousePosition(press + math::Vec2(0.0f, -30.0f));
    // The other button's release ends nothing.
    EXPECT_FALSE(g.Release(sf::Mouse::Right));
    EXPECT_TRUE(g.gizmo->Dragging());
    EXPECT_TRUE(g.commits.empty());
    // Taken before the release, which ends the drag, to compare with what is committed.
    const Transform expected = g.gizmo->ComputeDragTransform();
    EXPECT_TRUE(g.Release(sf::Mouse::Left));
    EXPECT_FALSE(g.gizmo->Dragging());
    EXPECT_TRUE(g.committed);
    ASSERT_EQ(g.commits.size(), 1u);
    // Each pair is the transform before the drag and the one after it. The drag began in scale
    // mode, yet the commit carries the translation that G switched to.
    EXPECT_EQ(g.commits[0].first.scale, g.held.scale);
    EXPECT_EQ(g.commits[0].second.position, expected.position);
    // 30 pixels at 0.43 pixels a unit come to about 70 units.
    EXPECT_GT(expected.position.y, 1.0f) << "dragged up along y";
    EXPECT_EQ(g.gizmo->GetTransform().position, expected.position);
    // Without a callback the release still keeps the result and says committed.
    GizmoRig bare;
    bare.gizmo->SetCommitCallback(nullptr);
    bare.gizmo->SetMode(Manipulator_Scale);
    ASSERT_TRUE(bare.Press(sf::Mouse::Right, math::Vec2(100.0f, 100.0f)));
    EXPECT_TRUE(bare.Release(sf::Mouse::Right));
    EXPECT_TRUE(bare.committed);
    EXPECT_FALSE(bare.gizmo->FreeDragging());
}

// When the mouse ray gives no usable meeting point the drag has to return the held position, and
// the release still commits once.
TEST(Manipulator, DegenerateRaysKeepTheHeldTransform) {
    struct Case {
        const char* what;
        sf::Mouse::Button button;
        math::Vec3 point;
        float a0;  // editor camera angle: 0 faces x, pi/2 faces z
    };
    // The eye at z = 1000 looks down -z through the centre. The first ray runs along the dragged z
    // axis, so no point of the axis is nearest; the second lies within the plane facing x, so
    // there is no single crossing. In the third the plane at z = -4500 is 5500 units from the eye,
    // 500 beyond the far plane.
    const std::vector<Case> cases = {
        {"axis along the ray", sf::Mouse::Left, math::Vec3(0.0f), 0.0f},
        {"plane along the ray", sf::Mouse::Right, math::Vec3(0.0f), 0.0f},
        {"plane behind the ray", sf::Mouse::Right, math::Vec3(0.0f, 0.0f, -4500.0f), 1.5707964f},
    };
    for (const Case& c : cases) {
        GizmoRig g(c.point);
        g_EditorCameraAngles[0] = c.a0;
        g_EditorCameraAngles[1] = 0.0f;
        // The z handle lies on the line of sight through the centre.
        const math::Vec2 press = c.button == sf::Mouse::Left ? g.HandlePixels(2) : g.Projected(c.point);
        ASSERT_TRUE(g.Press(c.button, press)) << c.what;
        // The x and y handles are about 21 pixels off, so only the z handle is within reach.
        if (c.button == sf::Mouse::Left) ASSERT_EQ(g.gizmo->Axis(), 2);
        g.gizmo->SetMousePosition(press);
        const Transform t = g.gizmo->ComputeDragTransform();
        EXPECT_TRUE(Finite(t)) << c.what;
        EXPECT_EQ(t.position, g.held.position) << c.what;
        EXPECT_TRUE(g.Release(c.button));
        ASSERT_EQ(g.commits.size(), 1u);
        EXPECT_TRUE(Finite(g.commits[0].second)) << c.what;
        EXPECT_EQ(g.commits[0].second.position, g.held.position);
    }
}

TEST(Manipulator, AHandleBehindTheCameraIsParkedAndCannotBePicked) {
    GizmoRig g(math::Vec3(0.0f, 0.0f, 990.0f));  // 10 units before the eye: the z handle is behind it
    // 49 * 10 / 1000 + 1 is 1.49 and the extra 20 makes the length 21.49, which puts the z handle
    // at 1011.49, behind the eye at 1000.
    g.gizmo->ProjectHandles(49.0f * 10.0f / 1000.0f + 1.0f + 20.0f);
    EXPECT_EQ(g.gizmo->Handle(2), math::Vec2(-100.0f, -100.0f));
    // The press lands exactly on the parked spot, -128000, -72000 in pixels, so distance alone
    // would pick it.
    EXPECT_FALSE(g.Press(sf::Mouse::Left, math::Vec2(-100.0f * 1280.0f, -100.0f * 720.0f)));
    EXPECT_FALSE(g.gizmo->Dragging());
}

// The track editor's input: picking, the gizmo's drags under slide mode and the
// translation constraints, its keys, the node jumps, the spoken cursor, and what
// the overlay and the HUD are built from.
#include <gtest/gtest.h>

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TrackEditorRig.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "editors/EditorCommand.h"
#include "render/FlatColorShader.h"
#include "support/LogCapture.h"

namespace {

// The event is value-initialised, so its own modifier flags stay false. Shift, Ctrl and Alt reach
// the editor as separate arguments of HandleEvents, and a test that set them in the event would
// not be setting those arguments.
sf::Event KeyPress(int code) {
    sf::Event e{};
    e.type = sf::Event::KeyPressed;
    e.key.code = static_cast<sf::Keyboard::Key>(code);
    return e;
}

// A mouse event carries whole pixels, so the projected position is rounded to the nearest one:
// 639.6 becomes 640, where a plain cast would give 639.
sf::Event Button(sf::Event::EventType type, const math::Vec2& at, sf::Mouse::Button button = sf::Mouse::Left) {
    sf::Event e{};
    e.type = type;
    e.mouseButton.button = button;
    e.mouseButton.x = static_cast<int>(std::lround(at.x));
    e.mouseButton.y = static_cast<int>(std::lround(at.y));
    return e;
}

// The rig with a 1280 x 720 window and a camera looking at the first points
// from above and to the side; the gizmo's handles 40 units long.
class InputRig : public TrackEditorRig {
public:
    // The size given here must agree with the 1280 and 720 written out in Look, Screen and
    // BeginDrag; changing one alone would put the projected points and the mouse in different
    // places.
    explicit InputRig(bool advanced = true) : TrackEditorRig(advanced) {
        game->m_windowWidth = 1280;
        game->m_windowHeight = 720;
        Look(math::Vec3(300.0f, 250.0f, -250.0f), math::Vec3(0.0f, 0.0f, 150.0f));
    }
    // The mouse position and the grid are globals that outlive the rig. Without this a test that
    // sets a quarter-beat grid would pass it on to whichever test runs next.
    ~InputRig() {
        g_EditorMouseX = g_EditorMouseY = 0.0f;
        g_EditorGrid = m_Grid;
    }
    // Writes the view directly, with no camera update in between. The world's up is +y, so the eye
    // must not stand straight above or below the target, where lookAt has no defined sideways
    // direction.
    void Look(const math::Vec3& eye, const math::Vec3& target) {
        ViewTransform& v = game->m_ViewTransform;
        v.m_ViewMatrix = glm::lookAt(eye, target, math::Vec3(0.0f, 1.0f, 0.0f));
        v.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
        v.m_EyePosition = eye;
    }
    // WorldToScreen gives fractions of the window, which are scaled to the pixels that mouse
    // events use: (0.5, 0.5) becomes (640, 360).
    math::Vec2 Screen(const math::Vec3& p) {
        math::Vec3 s(0.0f);
        game->m_ViewTransform.WorldToScreen(p, s, false);
        return math::Vec2(s.x * 1280.0f, s.y * 720.0f);
    }
    void Events(const std::vector<sf::Event>& events, bool shift = false, bool ctrl = false, bool alt = false) {
        editor->HandleEvents(events, shift, ctrl, alt, 0);
    }
    // The modifiers come in the order shift, ctrl, alt. They are all plain bools, so a swapped
    // pair compiles silently.
    void Key(int code, bool shift = false, bool ctrl = false, bool alt = false) {
        Events({KeyPress(code)}, shift, ctrl, alt);
    }
    // Moves only the stored mouse position and sends no event, so the editor notices it at its
    // next HandleEvents or Update.
    void Mouse(const math::Vec2& at) {
        g_EditorMouseX = at.x;
        g_EditorMouseY = at.y;
    }
    // Press and release go in two separate HandleEvents calls, as in two iterations of the main
    // loop, both with the same shift state.
    void Click(const math::Vec2& at, bool shift = false) {
        Mouse(at);
        Events({Button(sf::Event::MouseButtonPressed, at)}, shift);
        Events({Button(sf::Event::MouseButtonReleased, at)}, shift);
    }
    // A left press on handle `axis` of the gizmo over the selected point.
    void BeginDrag(int axis) {
        // The handles have to be projected before Handle is asked for one. Handle gives fractions
        // of the window, hence the scaling to pixels on the next line.
        editor->m_Manipulator.ProjectHandles(40.0f);
        // Whole pixels, as the press event carries them.
        m_Press = glm::round(editor->m_Manipulator.Handle(axis) * math::Vec2(1280.0f, 720.0f));
        Mouse(m_Press);
        // One frame passes with the mouse already resting on the handle, so the press that follows
        // arrives over it as it would from a user.
        editor->Update(0);
        Events({Button(sf::Event::MouseButtonPressed, m_Press)});
        // A failed ASSERT returns from this helper only and the calling test goes on. Its later
        // failures then follow from the drag that never began.
        ASSERT_TRUE(editor->m_Manipulator.Dragging());
        ASSERT_EQ(editor->m_Manipulator.Axis(), axis);
    }
    // The mouse `delta` pixels from the press, two frames.
    void MoveBy(const math::Vec2& delta, bool ctrl = false) {
        // The offset counts from the press and not from the previous move, so successive calls do
        // not add up: MoveBy(30, 0) and then MoveBy(60, 10) leaves the mouse at the press plus
        // (60, 10).
        Mouse(m_Press + delta);
        editor->HandleEvents({}, false, ctrl, false, 0);
        editor->Update(0);
        editor->HandleEvents({}, false, ctrl, false, 0);
        editor->Update(0);
    }
    // The mouse where the selected point moved by `d` along the dragged axis shows.
    void MoveWorld(const math::Vec3& from, const math::Vec3& d, bool ctrl = false) {
        // Projects the point before and after the wished move and applies the difference in pixels
        // to the press position. The press is rounded and sits on the handle, not on the point, so
        // under perspective the result is close but not exact; the checks after it allow about 0.5
        // units.
        MoveBy(Screen(from + d) - Screen(from), ctrl);
    }
    // Releases where the mouse was last put, so the release itself adds no movement to the drag.
    void EndDrag() { Events({Button(sf::Event::MouseButtonReleased, math::Vec2(g_EditorMouseX, g_EditorMouseY))}); }
    std::string LastCommand() {
        // The undo cursor stands one past the newest applied command, so with a cursor of 1 the
        // name comes from entry 0. With nothing applied the result is an empty string rather than
        // a read before the first entry.
        const int cursor = editor->UndoCursor();
        return cursor > 0 ? editor->m_UndoHistory[static_cast<size_t>(cursor - 1)]->m_Name : "";
    }
    // Replaces every point by a fresh one with only its position and a plain up vector set. The
    // spline is rebuilt once at the end, because the curve and the points' parameters derive from
    // the finished list.
    void SetPoints(const std::vector<math::Vec3>& positions) {
        points().clear();
        for (const math::Vec3& p : positions) {
            TrackControlPoint cp;
            cp.position = p;
            cp.up = math::Vec3(0.0f, 1.0f, 0.0f);
            points().push_back(cp);
        }
        track().RebuildSpline();
    }

    // Where the current drag began, in whole pixels; written by BeginDrag and the base of every
    // MoveBy, so a move before the first BeginDrag would count from the window's corner.
    math::Vec2 m_Press{0.0f};
    // Initialised before the constructor's body runs, so it holds the grid as it was before a test
    // could change it.
    Position m_Grid = g_EditorGrid;
};

// The expected result of a rotation about the origin. To turn about a pivot, callers pass the
// offset from it and add the pivot back.
math::Vec3 Turned(const math::Vec3& axis, float angle, const math::Vec3& v) {
    return math::Rotate(math::AxisAngle(axis, angle), v);
}

// The cross product of two unit vectors has the sine of their angle as its length, so 1e-3 allows
// about 0.06 degrees and 0.05 about 3 degrees. Opposite directions count as parallel. A zero
// vector normalises to NaN and fails the comparison, so a point that did not move cannot pass.
bool Parallel(const math::Vec3& a, const math::Vec3& b, float tolerance = 1e-3f) {
    return glm::length(glm::cross(glm::normalize(a), glm::normalize(b))) < tolerance;
}

}  // namespace

// ---- Picking ----

TEST(TrackEditorPicking, NearestToTheMouseRayFirstOnATieNoneWithoutPoints) {
    InputRig rig;
    rig.Straight(4);
    // A round trip: each point is projected to a pixel and the ray back through that pixel has to
    // find the same point.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.editor->PickControlPoint(rig.Screen(rig.points()[static_cast<size_t>(i)].position)), i) << i;
    // Far from every point: still the nearest.
    EXPECT_EQ(rig.editor->PickControlPoint(math::Vec2(1279.0f, 0.0f)) >= 0, true);

    // The line runs along z through x = y = 0, and its origin at z = 1000 with direction +z leaves
    // both points behind it. Their distances from the line are 3 along x and 3 along y, whatever
    // their z: a tie.
    Ray ray;
    ray.pos = math::Vec3(0.0f, 0.0f, 1000.0f);
    ray.dir = math::Vec3(0.0f, 0.0f, 1.0f);
    std::vector<TrackControlPoint> two(2);
    two[0].position = math::Vec3(3.0f, 0.0f, -50.0f);
    two[1].position = math::Vec3(0.0f, 3.0f, 500.0f);
    // The line, not the ray: a point behind the origin is measured the same, the tie goes to the first.
    EXPECT_EQ(TrackEditor::NearestToRay(two, ray), 0);
    // Turned round, the ray now has both points ahead of it, and the answer must stay the same.
    ray.dir = -ray.dir;
    EXPECT_EQ(TrackEditor::NearestToRay(two, ray), 0);
    // Breaks the tie: point 0 is now 4 away and point 1 still 3.
    two[0].position.x = 4.0f;
    EXPECT_EQ(TrackEditor::NearestToRay(two, ray), 1);
    EXPECT_EQ(TrackEditor::NearestToRay({}, ray), -1);

    // Behind the camera: the camera looks away from every point, the one nearest the line is still picked.
    rig.points()[2].position.y = 40.0f;
    // The middle of the window looks along the line at y = 50 towards -z. Point 2, raised to y =
    // 40, passes within 10 units of that line although it lies behind the eye.
    rig.Look(math::Vec3(0.0f, 50.0f, -200.0f), math::Vec3(0.0f, 50.0f, -400.0f));
    EXPECT_EQ(rig.editor->PickControlPoint(math::Vec2(640.0f, 360.0f)), 2);
}

TEST(TrackEditorPicking, AClickSelectsShiftExtendsFromTheRangePointNothingWithoutPoints) {
    InputRig rig;
    rig.Straight(5);
    rig.Click(rig.Screen(rig.points()[2].position));
    EXPECT_EQ(rig.editor->m_SelectedPoint, 2);
    EXPECT_EQ(rig.editor->m_RangePoint, 2);
    EXPECT_TRUE(Near(rig.editor->m_Manipulator.DrawPosition(), rig.points()[2].position));
    // Shift moves only the selected end, so the range now runs from point 2 to point 4.
    rig.Click(rig.Screen(rig.points()[4].position), true);
    EXPECT_EQ(rig.editor->m_SelectedPoint, 4);
    EXPECT_EQ(rig.editor->m_RangePoint, 2);
    // A move and a press in one iteration: the stored position is still where the
    // mouse was, the press carries where it is.
    rig.Mouse(rig.Screen(rig.points()[4].position));
    sf::Event press{};
    press.type = sf::Event::MouseButtonPressed;
    press.mouseButton.button = sf::Mouse::Left;
    press.mouseButton.x = static_cast<int>(rig.Screen(rig.points()[1].position).x);
    press.mouseButton.y = static_cast<int>(rig.Screen(rig.points()[1].position).y);
    rig.Events({press});
    EXPECT_EQ(rig.editor->m_SelectedPoint, 1);
    rig.Click(rig.Screen(rig.points()[4].position), true);

    rig.points().clear();
    // The selection still says 4 although no point is left. The click must leave that index alone
    // and stay silent.
    const size_t spoken = rig.narrator.requests.size();
    rig.Click(math::Vec2(640.0f, 360.0f));
    EXPECT_EQ(rig.editor->m_SelectedPoint, 4);
    EXPECT_EQ(rig.narrator.requests.size(), spoken);
    // None of the clicks above is an undo step; selecting does not go into the history.
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
}

// ---- Gizmo drags ----

TEST(TrackEditorDrags, TurnsScalesAndMovesAsTheModesAndConstraintsSay) {
    const math::Vec3 X(1.0f, 0.0f, 0.0f), Y(0.0f, 1.0f, 0.0f);
    // One row is one whole drag: the points it starts from, the selection and mode, the handle
    // pressed, the mouse moves, and what must hold after the release. The command's name and the
    // undo are checked for every row alike.
    struct Case {
        const char* name;
        int mode;
        bool slide;
        int selected, range;
        TranslationConstraint constraint;
        std::vector<math::Vec3> start;
        int axis;
        // Run between the press and the release (the live state checked there).
        std::function<void(InputRig&)> drag;
        std::function<void(InputRig&, const std::vector<TrackControlPoint>& before)> check;
        const char* filed;
    };
    // Written by the drag of the "toward track" row and read by its check, both through a
    // reference, so it has to live as long as the table.
    math::Vec3 curveBefore(0.0f);
    const std::vector<math::Vec3> straight = {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}, {0, 0, 400}};
    // Point 2 stands 60 units out in x, which gives the backward and toward-track rows a line that
    // is not simply the z axis.
    const std::vector<math::Vec3> bent = {{0, 0, 0}, {0, 0, 100}, {60, 0, 200}, {0, 0, 300}, {0, 0, 400}};
    const std::vector<Case> cases = {
        {"slide rotation turns every following point", Manipulator_Orientation, true, 1, 1, TranslationConstraint_None,
         straight, 1, [](InputRig& r) { r.MoveBy(math::Vec2(50.0f, 0.0f)); },
         [&](InputRig& r, const std::vector<TrackControlPoint>& b) {
             // The selected point is the pivot. A drag of 50 pixels turns by 1.0, in the unit
             // AxisAngle takes, and each point's offset from the pivot is turned by that. At i = 1
             // the offset is zero, so the pivot itself has to stay put.
             const math::Vec3 pivot = b[1].position;
             EXPECT_TRUE(Near(r.points()[0].position, b[0].position));
             for (size_t i = 1; i < 5; ++i)
                 EXPECT_TRUE(Near(r.points()[i].position, pivot + Turned(Y, 1.0f, b[i].position - pivot), 1e-2f)) << i;
         },
         "rotate control point"},
        {"rotation without slide turns only the up vector", Manipulator_Orientation, false, 1, 1,
         TranslationConstraint_None, straight, 0, [](InputRig& r) { r.MoveBy(math::Vec2(50.0f, 0.0f)); },
         [&](InputRig& r, const std::vector<TrackControlPoint>& b) {
             // No position may change, not even that of the selected point. Its up vector alone
             // turns, and the neighbour's stays +y.
             for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(Near(r.points()[i].position, b[i].position)) << i;
             EXPECT_TRUE(Near(r.points()[1].up, Turned(X, 1.0f, Y), 1e-3f));
             EXPECT_TRUE(Near(r.points()[2].up, Y));
         },
         "rotate control point"},
        {"scale ignores slide mode", Manipulator_Scale, true, 2, 1, TranslationConstraint_None, straight, 1,
         [](InputRig& r) { r.MoveBy(math::Vec2(0.0f, -80.0f)); },
         [&](InputRig& r, const std::vector<TrackControlPoint>& b) {
             // Point 2 is the selected one and so the fixed centre at z = 200. The offset of point
             // 1 goes from -100 to -200, a factor of 2, which puts it at z = 0. Point 3 is outside
             // the range and stays, though slide mode is on.
             EXPECT_TRUE(Near(r.points()[1].position, math::Vec3(0, 0, 0), 1e-2f));
             EXPECT_TRUE(Near(r.points()[2].position, b[2].position));
             EXPECT_TRUE(Near(r.points()[3].position, b[3].position));
             EXPECT_TRUE(Near(r.points()[1].up, b[1].up));
         },
         "move control point"},
        {"translation moves the range live", Manipulator_Translation, false, 1, 2, TranslationConstraint_None, straight,
         0,
         [](InputRig& r) {
             r.MoveWorld(r.points()[1].position, math::Vec3(30, 0, 0));
             // Live, before the release.
             EXPECT_NEAR(r.points()[1].position.x, 30.0f, 0.5f);
             // Points 1 and 2 form the range and move together during the drag; point 3 is just
             // past it and must not follow.
             EXPECT_NEAR(r.points()[2].position.x, 30.0f, 0.5f);
             EXPECT_NEAR(r.points()[3].position.x, 0.0f, 1e-4f);
             // The points already differ, yet nothing is filed until the button is released, which
             // keeps a drag a single undo step.
             EXPECT_EQ(r.editor->HistorySize(), 0u);
         },
         [&](InputRig& r, const std::vector<TrackControlPoint>&) {
             EXPECT_NEAR(r.points()[1].position.x, 30.0f, 0.5f);
             EXPECT_NEAR(r.points()[2].position.z, 200.0f, 1e-3f);
         },
         "move control point"},
        {"ctrl snaps only the active axis to the picked point", Manipulator_Translation, false, 1, 1,
         TranslationConstraint_None, {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {40, 25, 300}, {0, 0, 400}}, 0,
         [](InputRig& r) {
             // The mouse is put on point 3 at (40, 25, 300) while the x handle is held. Only x may
             // be taken over, so point 1 goes from (0, 0, 100) to (40, 0, 100), not to point 3's
             // height or depth.
             const math::Vec3 p3 = r.points()[3].position;
             r.Mouse(r.Screen(p3));
             // HandleEvents brings in the Ctrl state, so it comes before the updates that are to
             // snap by it.
             r.editor->HandleEvents({}, false, true, false, 0);
             r.editor->Update(0);
             r.editor->Update(0);
         },
         [&](InputRig& r, const std::vector<TrackControlPoint>&) {
             EXPECT_NEAR(r.points()[1].position.x, 40.0f, 1e-3f);
             EXPECT_NEAR(r.points()[1].position.y, 0.0f, 1e-3f);
             EXPECT_NEAR(r.points()[1].position.z, 100.0f, 1e-3f);
         },
         "move control point"},
        {"backward keeps to the line through s - 1 and s", Manipulator_Translation, false, 2, 2,
         TranslationConstraint_Backward, bent, 0, [](InputRig& r) { r.MoveWorld(r.points()[2].position, math::Vec3(-30, 0, 0)); },
         [&](InputRig& r, const std::vector<TrackControlPoint>& b) {
             // Measured from point 1 and not from the old position: the point has to stay on the
             // line through points 1 and 2, whose direction is (60, 0, 100).
             const math::Vec3 moved = r.points()[2].position - b[1].position;
             // Without this a drag that did nothing would pass, as the unmoved point lies on the
             // line as well.
             EXPECT_GT(glm::length(r.points()[2].position - b[2].position), 1.0f);
             EXPECT_TRUE(Parallel(moved, b[2].position - b[1].position));
         },
         "move control point"},
        {"along normal follows the stored up vector", Manipulator_Translation, false, 2, 2,
         TranslationConstraint_AlongNormal, straight, 0,
         [](InputRig& r) {
             // Set after the press copied the points, so the undo restores the plain up.
             r.points()[2].up = math::Vec3(0.6f, 0.8f, 0.0f);
             r.MoveWorld(r.points()[2].position, math::Vec3(30, 0, 0));
         },
         [&](InputRig& r, const std::vector<TrackControlPoint>& b) {
             // The wished move of 30 along x is projected onto the up vector (0.6, 0.8, 0): 30 *
             // 0.6 = 18 units along it, which is (10.8, 14.4, 0). The expected x is therefore 0.36
             // * 30 = 10.8.
             const math::Vec3 moved = r.points()[2].position - b[2].position;
             EXPECT_NEAR(moved.x, 0.36f * 30.0f, 0.5f);
             EXPECT_TRUE(Parallel(moved, math::Vec3(0.6f, 0.8f, 0.0f)));
         },
         "move control point"},
        {"toward track keeps to the line from the curve through the point", Manipulator_Translation, false, 2, 2,
         TranslationConstraint_TowardTrack, bent, 0,
         [&](InputRig& r) {
             // The curve's position at the point's own parameter is taken before the move, because
             // moving the point changes the curve too.
             Transform c;
             r.track().TransformAtParam(r.track().m_ControlPointParams[2], c);
             curveBefore = c.position;
             r.MoveWorld(r.points()[2].position, math::Vec3(30, 0, 0));
         },
         [&](InputRig& r, const std::vector<TrackControlPoint>& b) {
             ASSERT_GT(glm::length(b[2].position - curveBefore), 1.0f) << "the point must lie off the curve";
             EXPECT_GT(glm::length(r.points()[2].position - b[2].position), 1.0f);
             // The curve follows the point a little, and the line with it.
             EXPECT_TRUE(Parallel(r.points()[2].position - b[2].position, b[2].position - curveBefore, 0.05f));
         },
         "move control point"},
        {"swing side to side moves across the straight run", Manipulator_Translation, false, 2, 2,
         TranslationConstraint_SwingSideToSide, straight, 1, [](InputRig& r) { r.MoveWorld(r.points()[2].position, math::Vec3(0, 30, 0)); },
         [&](InputRig& r, const std::vector<TrackControlPoint>& b) {
             // The line runs along x through the straight continuation: a drag up does not lift the point.
             EXPECT_NEAR(r.points()[2].position.y, 0.0f, 0.05f);
             EXPECT_NEAR(r.points()[2].position.z, b[2].position.z, 0.5f);
         },
         "move control point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so neither the history nor the points of one drag reach the
        // next.
        InputRig rig;
        rig.SetPoints(c.start);
        // The order matters. The first call sets both the selected point and the range point, and
        // the second, extending, moves only the selected one. With range 1 and selected 2 that
        // leaves 2 selected and 1 as the other end.
        rig.editor->SelectControlPoint(c.range, false);
        rig.editor->SelectControlPoint(c.selected, true);
        rig.editor->m_SlideMode = c.slide;
        rig.editor->m_TranslationConstraint = c.constraint;
        rig.editor->m_Manipulator.SetMode(c.mode);
        // Copied before the press, as the state that the single undo at the end has to bring back.
        const std::vector<TrackControlPoint> before = rig.points();
        rig.BeginDrag(c.axis);
        c.drag(rig);
        rig.EndDrag();
        EXPECT_FALSE(rig.editor->m_Manipulator.Dragging());
        c.check(rig, before);
        // However many frames the drag took, it files one command.
        EXPECT_EQ(rig.editor->HistorySize(), 1u);
        EXPECT_EQ(rig.LastCommand(), c.filed);
        // Undo must restore whole points and not just positions, which also covers the up vector
        // that one row changes in mid-drag.
        rig.editor->UndoAndRebuild();
        EXPECT_TRUE(SamePoints(rig.points(), before));
    }
}

TEST(TrackEditorDrags, AConstraintWithoutALineLeavesTheRangeAndLogsOncePerDrag) {
    struct Case {
        TranslationConstraint constraint;
        int selected;
    };
    // Each pair leaves the constraint without a direction on five points: there is none after
    // point 4 for forward and none before point 0 for backward. Swinging, which works at point 2
    // in the table above, has no line at point 1.
    for (const Case& c : {Case{TranslationConstraint_Forward, 4}, Case{TranslationConstraint_Backward, 0},
                          Case{TranslationConstraint_SwingSideToSide, 1}}) {
        SCOPED_TRACE(c.constraint);
        InputRig rig;
        rig.Straight(5);
        rig.editor->SelectControlPoint(c.selected, false);
        rig.editor->m_TranslationConstraint = c.constraint;
        const std::vector<TrackControlPoint> before = rig.points();
        // Capturing starts before the press, so a message from any part of the drag is counted.
        testsupport::LogCapture log;
        rig.BeginDrag(0);
        rig.MoveWorld(before[static_cast<size_t>(c.selected)].position, math::Vec3(30, 0, 0));
        // A second move means further frames without a line. They must not log again, which the
        // second search below checks.
        rig.MoveBy(math::Vec2(60.0f, 10.0f));
        // Checked while the button is still down and again after the release, as either could
        // write the points.
        EXPECT_TRUE(SamePoints(rig.points(), before));
        rig.EndDrag();
        EXPECT_TRUE(SamePoints(rig.points(), before));
        const std::string text = log.Text();
        const std::string line = "the translation constraint has no line";
        const size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    }
}

TEST(TrackEditorDrags, ADragEndingWithoutASelectedPointChangesAndFilesNothing) {
    // All three modes, since each has its own way of writing the points when a drag ends.
    for (int mode : {Manipulator_Translation, Manipulator_Orientation, Manipulator_Scale}) {
        SCOPED_TRACE(mode);
        InputRig rig;
        rig.Straight(4);
        rig.editor->SelectControlPoint(1, false);
        rig.editor->m_Manipulator.SetMode(mode);
        const std::vector<TrackControlPoint> before = rig.points();
        rig.BeginDrag(0);
        // An index past the four points, set while the drag is under way, stands for a selection
        // that became invalid between press and release.
        rig.editor->m_SelectedPoint = 9;
        rig.MoveBy(math::Vec2(50.0f, -40.0f));
        rig.EndDrag();
        EXPECT_TRUE(SamePoints(rig.points(), before));
        EXPECT_EQ(rig.editor->HistorySize(), 0u);
    }
}

// ---- Keys ----

TEST(TrackEditorKeys, TheHandlersOwnKeys) {
    // The flags here are in the order ctrl, alt, shift, unlike the parameters of Key; the loop
    // below puts them in the right order.
    struct Case {
        const char* name;
        int key;
        bool ctrl, alt, shift;
        std::function<void(InputRig&)> check;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Alt+R resets to four points without an undo entry", K::R, true, true, false,
         [](InputRig& r) {
             // The rig starts with six points, so four can only come from the reset.
             EXPECT_EQ(r.points().size(), 4u);
             EXPECT_EQ(r.editor->HistorySize(), 0u);
             // The reset files no command, so this flag is the only trace of the change; the loop
             // clears it before the key.
             EXPECT_TRUE(r.game->m_UnsavedEditorChanges);
         }},
        {"Ctrl+R reverses the track", K::R, true, false, false,
         [](InputRig& r) {
             EXPECT_EQ(r.LastCommand(), "reverse track");
             // The points start 100 units apart, the last of the six at z = 500, and after the
             // reversal that one comes first.
             EXPECT_NEAR(r.points()[0].position.z, 500.0f, 1e-3f);
         }},
        {"Ctrl+Shift+R builds a random track", K::R, true, false, true,
         [](InputRig& r) { EXPECT_EQ(r.LastCommand(), "random track"); }},
        {"plain R is the gizmo's rotate mode", K::R, false, false, false,
         [](InputRig& r) {
             EXPECT_EQ(r.editor->m_Manipulator.Mode(), Manipulator_Orientation);
             EXPECT_EQ(r.points().size(), 6u);
         }},
        {"Ctrl+= scales by 1.02", K::Equal, true, false, false,
         [](InputRig& r) {
             // The last point goes from 500 to 510, as the track is scaled from its start.
             EXPECT_NEAR(r.points()[5].position.z, 500.0f * 1.02f, 1e-3f);
             EXPECT_EQ(r.LastCommand(), "scale track");
         }},
        {"Ctrl+- scales by 0.98", K::Hyphen, true, false, false,
         [](InputRig& r) { EXPECT_NEAR(r.points()[5].position.z, 500.0f * 0.98f, 1e-3f); }},
        {"End selects the last point, collapses the range and goes to the song's end", K::End, false, false, false,
         [](InputRig& r) {
             EXPECT_EQ(r.editor->m_SelectedPoint, 5);
             EXPECT_EQ(r.editor->m_RangePoint, 5);
             EXPECT_EQ(g_EditorCursor.value, 64.0f);
             EXPECT_EQ(g_EditorAnchor.value, 64.0f);
             EXPECT_EQ(r.game->m_SongSamplePosition.load(), static_cast<int64_t>(r.game->m_SongEndSample));
             EXPECT_EQ(r.LastSpoken(), "64 \n");
         }},
        {"Shift+End keeps the range point", K::End, false, false, true,
         [](InputRig& r) {
             EXPECT_EQ(r.editor->m_SelectedPoint, 5);
             // The range point stays at 2, where the loop put it, but the anchor still goes to
             // beat 64: in this key Shift spares the points' range only.
             EXPECT_EQ(r.editor->m_RangePoint, 2);
             EXPECT_EQ(g_EditorAnchor.value, 64.0f);
         }},
        {"Home selects point 0 at beat 0", K::Home, false, false, false,
         [](InputRig& r) {
             EXPECT_EQ(r.editor->m_SelectedPoint, 0);
             EXPECT_EQ(r.editor->m_RangePoint, 0);
             EXPECT_EQ(g_EditorCursor.value, 0.0f);
             EXPECT_EQ(g_EditorAnchor.value, 0.0f);
             EXPECT_EQ(r.game->m_SongSamplePosition.load(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig;
        rig.Straight(6);
        rig.editor->SelectControlPoint(2, false);
        // The cursor, the anchor, the play position and the selection all start away from both
        // ends, so that Home and End have to change each of them.
        g_EditorCursor = g_EditorAnchor = Position(8.0f);
        rig.game->m_SongSamplePosition = 44100 * 8;
        rig.game->m_UnsavedEditorChanges = false;
        rig.Key(c.key, c.shift, c.ctrl, c.alt);
        c.check(rig);
    }
}

TEST(TrackEditorKeys, TheFourPointResetMakesQuittingAsk) {
    InputRig rig;
    rig.entry->m_IsUgc = true;
    rig.Straight(6);
    rig.game->m_UnsavedEditorChanges = false;
    // Shift is false, Ctrl and Alt are true. The reset leaves the undo history empty, so the
    // question can only come from the unsaved flag cleared just above.
    rig.Key(K::R, false, true, true);
    rig.game->RequestQuit(false);
    ASSERT_TRUE(rig.game->m_YesNoDialog->IsOpen());
    EXPECT_EQ(rig.game->m_YesNoDialog->m_QuestionText.GetString(), "Really quit?  You have unsaved changes.");
}

// ---- Jumps and the spoken cursor ----

TEST(TrackEditorJumps, ControlPointsInAdvancedModeSplineEditsOtherwise) {
    // One table for both modes. Rows in advanced mode name the expected point and leave
    // expectCursor unused; the others give the beat and leave the selection unused.
    struct Case {
        const char* name;
        bool advanced;
        float cursor;
        bool forward;
        bool shift;
        // Control points: the expected selection and cursor (as the point's snapped beat); -1 keeps it.
        int selected;
        float expectCursor;
    };
    const std::vector<Case> cases = {
        {"forward from the first point", true, -1.0f, true, false, 1, -1.0f},
        {"forward from the last point keeps the selection", true, -4.0f, true, false, 3, -1.0f},
        {"backward from the third point", true, -3.0f, false, false, 1, -1.0f},
        {"shift keeps the anchor", true, -2.0f, true, true, 2, -1.0f},
        {"edits forward from before the first", false, 0.0f, true, false, -1, 4.0f},
        {"edits forward from one", false, 4.0f, true, false, -1, 8.0f},
        {"edits forward from the last stays", false, 8.0f, true, false, -1, 8.0f},
        {"edits backward from one", false, 8.0f, false, false, -1, 4.0f},
        {"edits backward beyond the last goes to it", false, 20.0f, false, false, -1, 8.0f},
        {"edits backward between two", false, 6.0f, false, false, -1, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig(c.advanced);
        rig.Straight(4);
        // Set before the beats are worked out and before the key is sent, so the expected beats
        // and the jump are rounded to the same quarter beat.
        g_EditorGrid = Position(0.25f);
        std::vector<float> beats;
        for (float t : rig.track().m_ControlPointParams)
            beats.push_back(SnapToGrid(Position(static_cast<float>(rig.track().ParamToSongPosition(t, *rig.song)))).value);
        // The table indexes this list by point number, so it must have one beat for each of the
        // four points.
        ASSERT_EQ(beats.size(), 4u);
        // The two edits at beats 4 and 8 are the only stops for the rows outside advanced mode.
        rig.track().m_SplineEdits.m_Nodes.clear();
        for (float at : {4.0f, 8.0f}) {
            Track::SplineEdit edit;
            edit.SnippetName = "bend";
            rig.track().m_SplineEdits.m_Nodes.emplace_back(Position(at), edit);
        }
        // A negative cursor names control point -c - 1's beat.
        const float cursor = c.cursor < 0.0f ? beats[static_cast<size_t>(-c.cursor - 1.0f)] : c.cursor;
        g_EditorCursor = g_EditorAnchor = Position(cursor);
        // The selection is set to match the cursor. A cursor of -3 means index 2, so both the
        // third point and its beat are the start of that jump.
        rig.editor->SelectControlPoint(c.cursor < 0.0f ? static_cast<int>(-c.cursor - 1.0f) : 0, false);
        // Alt+Up goes forward and Alt+Down backward.
        rig.Key(c.forward ? K::Up : K::Down, c.shift, false, true);
        if (c.advanced) {
            EXPECT_EQ(rig.editor->m_SelectedPoint, c.selected);
            // Also right for the row that stays on the last point: the expected index is 3 and the
            // cursor keeps that point's beat.
            const float want = beats[static_cast<size_t>(c.selected)];
            EXPECT_FLOAT_EQ(g_EditorCursor.value, want);
            EXPECT_EQ(rig.game->m_SongSamplePosition.load(), rig.song->PositionToSamples(want));
            // With Shift the anchor stays at the beat the jump started from and so spans a range;
            // otherwise it moves along with the cursor.
            EXPECT_FLOAT_EQ(g_EditorAnchor.value, c.shift ? cursor : want);
        } else {
            EXPECT_FLOAT_EQ(g_EditorCursor.value, c.expectCursor);
            EXPECT_EQ(rig.game->m_SongSamplePosition.load(), rig.song->PositionToSamples(c.expectCursor));
            ASSERT_FALSE(rig.narrator.requests.empty());
            // Looking backwards from position 0 makes this a test of the beginning only: the beat
            // must be spoken first, whatever follows about the node.
            EXPECT_EQ(rig.narrator.requests.back().text.rfind(Position(c.expectCursor).ToText() + " ", 0), 0u)
                << rig.narrator.requests.back().text;
        }
    }
}

TEST(TrackEditorJumps, NothingToJumpToMovesAndSaysNothing) {
    for (bool advanced : {true, false}) {
        SCOPED_TRACE(advanced);
        InputRig rig(advanced);
        rig.points().clear();
        // Cleared by hand along with the points, because no rebuild runs here and the old
        // parameters would still offer places to jump to.
        rig.track().m_ControlPointParams.clear();
        rig.track().m_SplineEdits.m_Nodes.clear();
        g_EditorCursor = g_EditorAnchor = Position(3.0f);
        rig.game->m_SongSamplePosition = 44100 * 3;
        const size_t spoken = rig.narrator.requests.size();
        // Both directions are tried from beat 3, and neither may move the cursor or the play
        // position, or speak.
        rig.Key(K::Up, false, false, true);
        rig.Key(K::Down, false, false, true);
        EXPECT_EQ(g_EditorCursor.value, 3.0f);
        EXPECT_EQ(rig.game->m_SongSamplePosition.load(), 44100 * 3);
        EXPECT_EQ(rig.narrator.requests.size(), spoken);
    }
}

TEST(TrackEditorAnnouncement, CursorAnchorNodeSnippetAndMirror) {
    // The length decides whether a cursor behind the node still counts as inside the snippet: beat
    // 5 is inside with a length of 1e9, beat 60 is outside with a length of 1.
    struct Case {
        const char* name;
        bool advanced;
        float cursor, anchor;
        bool mirrored;
        // The library's length of "bend"; negative: not in the library.
        float length;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"on the node", false, 4.0f, 4.0f, false, -1.0f, "4 on node bend\n"},
        {"a range", false, 4.0f, 6.0f, false, -1.0f, "4 to 6 on node bend\n"},
        {"mirrored", false, 4.0f, 4.0f, true, -1.0f, "4 on node bend mirrored horizontally \n"},
        {"after the node within the snippet", false, 5.0f, 5.0f, false, 1e9f, "5 bend\n"},
        {"past the snippet's length", false, 60.0f, 60.0f, false, 1.0f, "60 \n"},
        {"before the first node", false, 2.0f, 2.0f, false, -1.0f, "2 \n"},
        {"advanced mode says only the cursor", true, 4.0f, 4.0f, false, -1.0f, "4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig(c.advanced);
        rig.Straight(4);
        Track::SplineEdit edit;
        edit.SnippetName = "bend";
        edit.HorizontalMirror = c.mirrored;
        rig.track().m_SplineEdits.m_Nodes.emplace_back(Position(4.0f), edit);
        // With a negative length the library gets no entry. On the node itself the name is still
        // spoken, as it comes from the edit and not from the library.
        if (c.length >= 0.0f) rig.editor->m_Snippets["bend"].length = c.length;
        g_EditorCursor = Position(c.cursor);
        g_EditorAnchor = Position(c.anchor);
        rig.editor->AnnounceCursor();
        ASSERT_FALSE(rig.narrator.requests.empty());
        // Compared in full, including the space before the line break in the texts without a name
        // and after "mirrored horizontally".
        EXPECT_EQ(rig.narrator.requests.back().text, c.said);
        // Cursor speech cuts off what is being said, so fast movement does not pile up old
        // positions.
        EXPECT_TRUE(rig.narrator.requests.back().interrupt);
    }
}

// ---- What the overlay and the HUD draw ----

TEST(TrackEditorOverlay, PointsLinksAnchorsPreviewsAndEditBoxes) {
    using Draw = TrackEditor::OverlayDraw;
    // Colours are compared exactly, alpha included, because full and half alpha are what tell the
    // selected point from the others.
    auto count = [](const std::vector<Draw>& draws, Draw::Kind kind, const math::Vec4& colour) {
        int n = 0;
        for (const Draw& d : draws) n += d.kind == kind && d.colour == colour ? 1 : 0;
        return n;
    };
    const math::Vec4 link(0.5f, 1.0f, 0.5f, 0.25f);
    std::vector<Draw> draws;
    {
    // This rig lives in a block of its own so that its destructor resets the shared globals before
    // the second rig is built.
    InputRig rig;
    rig.Straight(5);
    rig.points()[3].IsAnchor = true;
    rig.editor->SelectControlPoint(1, false);
    // The overlay is built from a published copy of the editor's state, so a selection made after
    // this call would not show until the next one.
    rig.editor->PublishOverlayState();
    {
        // The spline mutex is held while the draws are built from the track's points.
        std::lock_guard<std::recursive_mutex> lock(rig.track().m_SplineMutex);
        rig.editor->BuildOverlayDraws(draws, 0.0f);
    }
    // An anchor: a box 10 units across around its marker.
    int boxes = 0;
    for (const Draw& d : draws)
        if (d.kind == Draw::Box) {
            ++boxes;
            EXPECT_TRUE(Near(d.a, rig.points()[3].position + math::Vec3(5.0f)));
            EXPECT_TRUE(Near(d.b, rig.points()[3].position - math::Vec3(5.0f)));
        }
    EXPECT_EQ(boxes, 1);
    // Of the five points the selected one is drawn at full alpha and the other four at half.
    EXPECT_EQ(count(draws, Draw::Marker, math::Vec4(1, 1, 0, 1)), 1);
    EXPECT_EQ(count(draws, Draw::Marker, math::Vec4(1, 1, 0, 0.5f)), 4);
    EXPECT_EQ(count(draws, Draw::Marker, math::Vec4(1, 0, 1, 1)), 1);
    EXPECT_EQ(count(draws, Draw::Line, link), 5);
    EXPECT_EQ(count(draws, Draw::Line, math::Vec4(1.0f, 0.75f, 0.5f, 1.0f)), 1);

    // A slide-mode rotation drag: every following point previewed, without its link; only the selected at full alpha.
    rig.editor->m_SlideMode = true;
    {
        std::lock_guard<std::recursive_mutex> lock(rig.track().m_SplineMutex);
        // The published state is written directly in place of a real mouse drag. Setting
        // m_SlideMode on the editor alone would not reach the overlay without another publish.
        TrackEditor::OverlayState& st = rig.editor->m_OverlayState;
        st.slide = true;
        st.dragging = true;
        st.mode = Manipulator_Orientation;
        st.drag.rotation = math::AxisAngle(math::Vec3(0, 1, 0), 1.0f);
        rig.editor->BuildOverlayDraws(draws, 0.0f);
    }
    // Down from five: points 1 to 4 belong to the turn and lose their link.
    EXPECT_EQ(count(draws, Draw::Line, link), 1);
    EXPECT_EQ(count(draws, Draw::Marker, math::Vec4(1, 1, 0, 1)), 1);
    const math::Vec3 pivot = rig.points()[1].position;
    // Counts the yellow markers of either alpha that stand where point 2, 3 or 4 should be after
    // turning about point 1. Three hits mean that each was previewed in its place.
    int turned = 0;
    for (const Draw& d : draws)
        if (d.kind == Draw::Marker && d.colour.b == 0.0f && d.colour.r == 1.0f && d.colour.g == 1.0f)
            for (size_t i = 2; i < 5; ++i)
                turned += Near(d.a, pivot + Turned(math::Vec3(0, 1, 0), 1.0f, rig.points()[i].position - pivot), 1e-2f);
    EXPECT_EQ(turned, 3);

    // No points: nothing drawn.
    rig.points().clear();
    rig.editor->PublishOverlayState();
    // The list still holds the draws of the last call, so finding it empty also shows that a build
    // replaces the contents instead of adding to them.
    rig.editor->BuildOverlayDraws(draws, 0.0f);
    EXPECT_TRUE(draws.empty());
    }

    // Outside advanced mode: a box per spline edit, the one at the cursor opaque.
    InputRig plain(false);
    plain.Straight(5);
    for (float at : {4.0f, 8.0f}) plain.track().m_SplineEdits.m_Nodes.emplace_back(Position(at), Track::SplineEdit{"bend", false, false});
    plain.editor->PublishOverlayState();
    {
        std::lock_guard<std::recursive_mutex> lock(plain.track().m_SplineMutex);
        // The second argument is the cursor's beat. At 8 it meets the second edit, whose box is
        // opaque while the one at beat 4 keeps half alpha.
        plain.editor->BuildOverlayDraws(draws, 8.0f);
    }
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].colour, math::Vec4(1, 1, 0, 0.5f));
    EXPECT_EQ(draws[1].colour, math::Vec4(1, 1, 0, 1));
    // The two corners are opposite ends of a cube 10 units wide: the root of 3 * 10 * 10 is about
    // 17.32.
    EXPECT_NEAR(glm::length(draws[1].a - draws[1].b), std::sqrt(300.0f), 1e-3f);

    // Nothing to draw: no points, no edits.
    plain.track().m_SplineEdits.m_Nodes.clear();
    plain.editor->PublishOverlayState();
    plain.editor->BuildOverlayDraws(draws, 8.0f);
    EXPECT_TRUE(draws.empty());
}

TEST(TrackEditorOverlay, HudTextsAndWhereTheyStand) {
    using Texts = std::vector<TrackEditor::HudText>;
    // The result points into the list passed in and is valid only as long as that list is; null
    // means that no text begins with the prefix.
    auto find = [](const Texts& texts, const std::string& prefix) -> const TrackEditor::HudText* {
        for (const auto& t : texts)
            if (t.text.rfind(prefix, 0) == 0) return &t;
        return nullptr;
    };
    struct Case {
        TranslationConstraint constraint;
        const char* label;
    };
    const std::vector<Case> labels = {
        {TranslationConstraint_Forward, "Constrain Translation - Forward"},
        {TranslationConstraint_Backward, "Constrain Translation - Backward"},
        {TranslationConstraint_AlongNormal, "Constrain Translation - Along Up Vector"},
        {TranslationConstraint_TowardTrack, "Constrain Translation - Slide Toward Track"},
        {TranslationConstraint_SwingSideToSide, "Constrain Translation - Swing Side To Side"},
        {TranslationConstraint_None, nullptr}};
    for (const Case& c : labels) {
        SCOPED_TRACE(c.constraint);
        InputRig rig;
        rig.Straight(4);
        rig.points()[1].IsAnchor = true;
        rig.points()[1].AnchorDistance = 90.0f;
        // The anchor texts need the point's parameter and the track's length, which come from the
        // rebuild.
        rig.track().RebuildSpline();
        rig.editor->SelectControlPoint(1, false);
        rig.editor->m_TranslationConstraint = c.constraint;
        // Slide mode is on in the forward row only, so the table sees its text both present and
        // absent.
        rig.editor->m_SlideMode = c.constraint == TranslationConstraint_Forward;
        rig.editor->PublishOverlayState();
        const Texts texts = rig.editor->ManipulatorHudTexts(1280, 720, 0);
        const auto* ratio = find(texts, "anchor ratio: ");
        ASSERT_NE(ratio, nullptr);
        EXPECT_EQ(ratio->x, 72);
        EXPECT_EQ(ratio->y, 36);
        const auto* delta = find(texts, "anchor delta: ");
        ASSERT_NE(delta, nullptr);
        EXPECT_EQ(delta->x, 72);
        EXPECT_EQ(delta->y, 54);
        std::ostringstream want;
        // The point's distance along the track less its anchor distance: on a track 300 long with
        // the point at a third, 100 - 90 = 10. Building the text with a stream gives the number
        // the default stream format, which the comparison of whole strings depends on.
        want << "anchor delta: " << rig.track().Tables().m_Length * rig.track().m_ControlPointParams[1] - 90.0f;
        EXPECT_EQ(delta->text, want.str());
        const auto* slide = find(texts, "Slide Mode");
        EXPECT_EQ(slide != nullptr, rig.editor->m_SlideMode);
        if (slide) EXPECT_EQ(slide->y, 648);
        const auto* label = find(texts, "Constrain Translation");
        if (!c.label) {
            EXPECT_EQ(label, nullptr);
        } else {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text, c.label);
            // The label is placed at the middle of the 1280 pixel window, 18 pixels below the
            // slide mode text at 648.
            EXPECT_EQ(label->x, 640);
            EXPECT_EQ(label->y, 666);
        }
    }

    // Outside advanced mode: the names of library snippets within 1000 units of the play position.
    InputRig plain(false);
    plain.Straight(40);
    // Only "near" and "far" enter the library. The edit called "unknown" is close enough but has
    // no entry, so its name must be missing.
    plain.editor->m_Snippets["near"].length = 1.0f;
    plain.editor->m_Snippets["far"].length = 1.0f;
    const float farBeat = 45.0f;
    for (auto [at, name] : {std::pair{1.0f, "near"}, std::pair{farBeat, "far"}, std::pair{2.0f, "unknown"}})
        plain.track().m_SplineEdits.m_Nodes.emplace_back(Position(at), Track::SplineEdit{name, false, false});
    // The edits were added at beats 1, 45 and 2; sorting puts them in rising order as 1, 2 and 45.
    std::sort(plain.track().m_SplineEdits.m_Nodes.begin(), plain.track().m_SplineEdits.m_Nodes.end(),
              [](const auto& a, const auto& b) { return a.m_Position.value < b.m_Position.value; });
    plain.editor->PublishOverlayState();
    const Texts names = plain.editor->ManipulatorHudTexts(1280, 720, 0);
    Transform far;
    plain.track().TransformAtParam(plain.track().SongPositionToParam(farBeat, *plain.song), far);
    // Guards the test's own setup: were the track too short for beat 45 to lie this far out, the
    // missing "far" would prove nothing.
    ASSERT_GT(glm::length(far.position), 1000.0f) << "the far edit must lie beyond the distance";
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text, "near");
    EXPECT_EQ(find(names, "anchor"), nullptr);
}

TEST(FlatColorShader, TheWireBoxsTwentyFourVerticesInEdgeOrder) {
    const auto v = FlatColorShader::WireBoxVertices(math::Vec3(1, 2, 3), math::Vec3(4, 5, 6));
    // 24 vertices of three 4-byte floats make 288 bytes, so the size also fixes the vertex count
    // before anything runs.
    static_assert(sizeof(v) == 288);
    // Each pair of vertices is one edge, twelve in all: the four around y = 2 in the first row,
    // the four around y = 5 in the second, and the four uprights joining them in the third.
    const float want[24][3] = {{1, 2, 3}, {1, 2, 6}, {1, 2, 3}, {4, 2, 3}, {1, 2, 6}, {4, 2, 6}, {4, 2, 3}, {4, 2, 6},
                               {1, 5, 3}, {1, 5, 6}, {1, 5, 3}, {4, 5, 3}, {1, 5, 6}, {4, 5, 6}, {4, 5, 3}, {4, 5, 6},
                               {1, 2, 3}, {1, 5, 3}, {4, 2, 6}, {4, 5, 6}, {1, 2, 6}, {1, 5, 6}, {4, 2, 3}, {4, 5, 3}};
    // The floats lie flat, three to a vertex, so vertex 5 begins at index 15. Exact equality is
    // right here, as the corners are copied and not calculated.
    for (int i = 0; i < 24; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[static_cast<size_t>(3 * i + k)], want[i][k]) << i << " " << k;
    FlatColorShader shader;
    shader.AddVertex(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(shader.m_Vertices, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

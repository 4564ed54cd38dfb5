/*
 * Turns mouse drags into a changed transform and draws the three-axis gizmo they act on. On the
 * main thread a press stores the starting transform, ComputeDragTransform derives each new result
 * from that start and the mouse, and the release passes both to the commit callback. On the render
 * thread Draw places the axis lines and records where their tips land on the screen; DrawHandles
 * then paints squares there, and HandleEvents picks against the same points. Handles, mode and
 * draw point cross threads as relaxed atomics, the view is read under the game's mutex when
 * dragging, and the label has its own mutex.
 */
#include "editors/Manipulator.h"

#include <GL/glew.h>

#include <cmath>

#include "core/Game.h"
#include "editors/Editor.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "graphics/RenderText.h"
#include "graphics/ViewTransform.h"

namespace {

// An index outside 0..2 gives the x axis, so the write stays inside the vector.
math::Vec3 UnitAxis(int axis) {
    math::Vec3 v(0.0f);
    v[axis < 0 || axis > 2 ? 0 : axis] = 1.0f;
    return v;
}

// Without a game the size is zero. Picking then has a radius of 0, which its strict comparison
// never meets, and ComputeDragTransform stops before it casts a ray.
math::Vec2 WindowSize() {
    Game* game = Game::Get();
    if (!game) return math::Vec2(0.0f);
    return math::Vec2(static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed)),
                      static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed)));
}

// Indexed by the mode, so the order must match ManipulatorMode; SetMode keeps the index in range.
const char* const kModeNames[3] = {"Translation", "Orientation", "Scale"};

}  // namespace

// The handles start parked at -100, so no press can grab one before the first projection. The
// label must exist before UpdateModeLabel, which dereferences it.
Manipulator::Manipulator() {
    for (auto& handle : m_Handles) {
        handle[0].store(-100.0f, std::memory_order_relaxed);
        handle[1].store(-100.0f, std::memory_order_relaxed);
    }
    Game* game = Game::Get();
    m_Label = std::make_unique<RenderText>(game ? &game->m_FontVT323 : nullptr, 0.01f, 3);
    UpdateModeLabel();
}

// Defined here, where RenderText is a complete type, because the unique_ptr member needs that to
// delete it.
Manipulator::~Manipulator() = default;

// An unknown mode, say 7, becomes translation. The store comes first because UpdateModeLabel reads
// the mode back.
void Manipulator::SetMode(int mode) {
    m_Mode.store(mode < 0 || mode > 2 ? Manipulator_Translation : mode, std::memory_order_relaxed);
    UpdateModeLabel();
}

// The lock keeps the text from changing while DrawHandles draws the label on the render thread.
void Manipulator::UpdateModeLabel() {
    std::lock_guard<std::mutex> lock(m_LabelMutex);
    m_Label->SetString(kModeNames[Mode()]);
}

std::string Manipulator::LabelText() {
    std::lock_guard<std::mutex> lock(m_LabelMutex);
    return m_Label->GetString();
}

math::Vec2 Manipulator::Handle(int i) const {
    return math::Vec2(m_Handles[i][0].load(std::memory_order_relaxed), m_Handles[i][1].load(std::memory_order_relaxed));
}

void Manipulator::SetHandle(int i, const math::Vec2& at) {
    m_Handles[i][0].store(at.x, std::memory_order_relaxed);
    m_Handles[i][1].store(at.y, std::memory_order_relaxed);
}

// The draw point is computed before the new mouse position is stored, so it trails the pointer by
// one call. The caller must not hold the view mutex, since ComputeDragTransform locks it.
void Manipulator::SetMousePosition(const math::Vec2& mouse) {
    if (m_Dragging || m_FreeDragging) m_DrawPoint = ComputeDragTransform().position;
    m_MousePosition = mouse;
}

// Returns at the first event it handles; later events in the list are not looked at in that call.
// The two out flags are only ever set to true, so the caller must clear them beforehand, and
// either may be null.
bool Manipulator::HandleEvents(const Transform& current, const std::vector<sf::Event>& events, bool shift, bool ctrl,
                               bool alt, bool* committed, bool* consumed) {
    Game* game = Game::Get();
    const math::Vec2 size = WindowSize();
    // The draw point on the screen, with the view and projection the render thread last wrote.
    math::Vec2 centre(0.0f);
    if (game) {
        ViewTransform view;
        {
            // Copied in a scope of its own: the release branch below calls ComputeDragTransform,
            // which locks this same non-recursive mutex.
            std::lock_guard<std::mutex> lock(game->m_ViewMutex);
            view.m_ViewMatrix = game->m_ViewTransform.m_ViewMatrix;
            view.m_ProjectionMatrix = game->m_ViewTransform.m_ProjectionMatrix;
        }
        math::Vec3 screen(0.0f);
        view.WorldToScreen(m_DrawPoint.load(), screen, false);
        // Screen points are fractions of the window, mouse events are pixels: 0.5 in a window 1920
        // wide is 960.
        centre = math::Vec2(screen.x * size.x, screen.y * size.y);
    }
    for (const sf::Event& event : events) {
        if (event.type == sf::Event::KeyPressed && !shift && !ctrl && !alt &&
            (event.key.code == sf::Keyboard::G || event.key.code == sf::Keyboard::R)) {
            SetMode(event.key.code == sf::Keyboard::G ? Manipulator_Translation : Manipulator_Orientation);
            return true;
        }
        if (event.type == sf::Event::MouseButtonPressed) {
            const math::Vec2 m(static_cast<float>(event.mouseButton.x), static_cast<float>(event.mouseButton.y));
            if (event.mouseButton.button == sf::Mouse::Left) {
                for (int axis = 0; axis < 3; ++axis) {
                    // A parked handle is out of view, wherever the pointer says it is.
                    if (Handle(axis).x <= -100.0f) continue;
                    const math::Vec2 handle = Handle(axis) * size;
                    // The grab radius is 1.5% of the window height, 16.2 pixels at 1080, twice the
                    // half side of the drawn square. Where handles overlap, x wins over y and y
                    // over z.
                    if (glm::length(m - handle) < 0.015f * size.y) {
                        m_Axis = axis;
                        // Keeps the gizmo from jumping to the pointer. With the centre at x 400
                        // and a press at 450 the offset is -50, so the first ray still goes
                        // through 400.
                        m_GrabOffset = centre - m;
                        m_Dragging = true;
                        m_Transform = current;
                        m_PressPosition = m;
                        if (consumed) *consumed = true;
                        return true;
                    }
                }
            } else if (event.mouseButton.button == sf::Mouse::Right) {
                // A free drag can start anywhere in the window and needs no handle.
                m_FreeDragging = true;
                m_GrabOffset = centre - m;
                m_Transform = current;
                m_PressPosition = m;
                if (consumed) *consumed = true;
                return true;
            }
        }
        if (event.type == sf::Event::MouseButtonReleased) {
            const bool left = event.mouseButton.button == sf::Mouse::Left;
            const bool right = event.mouseButton.button == sf::Mouse::Right;
            if ((m_Dragging && left) || (m_FreeDragging && right)) {
                // The order matters: the result is computed while the drag flag is still set,
                // since without it ComputeDragTransform returns the held transform. The callback
                // then gets the held transform as "before", and only afterwards is that
                // overwritten. The mouse position used is the last one given to SetMousePosition,
                // not the event's own.
                const Transform result = ComputeDragTransform();
                if (m_Commit) m_Commit(m_Transform, result);
                (left ? m_Dragging : m_FreeDragging) = false;
                m_Transform = result;
                if (committed) *committed = true;
                return true;
            }
        }
    }
    return false;
}

// Works from the transform held at the press instead of adding up steps, so calling it repeatedly
// during a drag accumulates no error and changes no state.
Transform Manipulator::ComputeDragTransform() const {
    Game* game = Game::Get();
    if (!game || (!m_Dragging && !m_FreeDragging)) return m_Transform;
    std::lock_guard<std::mutex> lock(game->m_ViewMutex);
    const math::Vec2 size = WindowSize();
    Transform result = m_Transform;
    if (m_Dragging && Mode() == Manipulator_Orientation) {
        // Only sideways movement turns: 100 pixels to the right gives an angle of 2.0. Multiplying
        // from the left turns about the fixed axis, not the thing's own rotated one.
        const float angle = (m_MousePosition.x - m_PressPosition.x) / 50.0f;
        result.rotation = math::AxisAngle(UnitAxis(m_Axis), angle) * m_Transform.rotation;
        return result;
    }
    if (m_Dragging && Mode() == Manipulator_Scale) {
        // Upwards enlarges.
        const float f = (m_PressPosition.y - m_MousePosition.y) / 80.0f + 1.0f;
        result.scale = math::Vec3(f);
        return result;
    }
    // Only the ray needs a window size, so turning and scaling are done before this check.
    if (!(size.x > 0.0f && size.y > 0.0f)) return result;
    const Ray ray = game->m_ViewTransform.ScreenPointToRay(m_MousePosition + m_GrabOffset, static_cast<int>(size.x),
                                                           static_cast<int>(size.y));
    math::Vec3 point(0.0f);
    if (m_Dragging) {
        // A ray along the axis has no nearest point: the held position stays.
        if (math::ClosestPointOnLineToRay(m_Transform.position, UnitAxis(m_Axis), ray.pos, ray.dir, point))
            result.position = point;
        return result;
    }
    // Free: the plane through the held position that faces the editor camera.
    const math::Vec3 normal = EditorOrbitRotate(g_EditorCameraAngles[0], g_EditorCameraAngles[1], math::Vec3(1.0f, 0.0f, 0.0f));
    // The plane stays the one through the position at the press; if the ray does not meet it, that
    // position is kept.
    if (math::RayPlaneIntersection(ray.pos, ray.dir, m_Transform.position, normal, point)) result.position = point;
    return result;
}

// Needs a current GL context and an existing Game, which is not checked here. It leaves the
// program in use, and Draw relies on that when it sets the next axis colour.
void Manipulator::DrawLine(unsigned int program, const math::Vec3& from, const math::Vec3& to) {
    Game* game = Game::Get();
    std::vector<float>& vertices = game->m_FlatColorShader.m_Vertices;
    vertices.assign({from.x, from.y, from.z, to.x, to.y, to.z});
    GLuint vao = 0, vbo = 0;
    GL_CHECK(glGenVertexArrays(1, &vao));
    GL_CHECK(glBindVertexArray(vao));
    GL_CHECK(glGenBuffers(1, &vbo));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
    GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                          GL_STREAM_DRAW));
    GL_CHECK(glEnableVertexAttribArray(0));
    // The null pointer means offset 0 in the bound buffer, so the buffer must be bound before this
    // call.
    GL_CHECK(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr));
    GL_CHECK(glUseProgram(program));
    GL_CHECK(glDrawArrays(GL_LINES, 0, 2));
    GL_CHECK(glBindVertexArray(0));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GL_CHECK(glDeleteBuffers(1, &vbo));
    GL_CHECK(glDeleteVertexArrays(1, &vao));
}

// Without a shader program it returns before projecting, so the handles keep their last places.
// With depth testing off the lines show through geometry. Both states are switched on at the end,
// whatever they were before.
void Manipulator::Draw(const math::Vec3& cameraPosition) {
    Game* game = Game::Get();
    if (!game || game->m_FlatColorShader.m_Program == 0) return;
    GL_CHECK(glDisable(GL_CULL_FACE));
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    const math::Vec3 p = m_DrawPoint.load();
    // 1 unit at the camera, 50 at distance 1000: the gizmo keeps its size on the screen.
    const float size = glm::length(p - cameraPosition) / 1000.0f * 49.0f + 1.0f;
    const GLuint program = game->m_FlatColorShader.m_Program;
    GL_CHECK(glUseProgram(program));
    // The lines are built around the origin and this matrix moves them to the draw point.
    const math::Mat4 model = glm::translate(math::Mat4(1.0f), p);
    GL_CHECK(glUniformMatrix4fv(game->m_FlatColorShader.m_ModelTransformLocation, 1, GL_FALSE, &model[0][0]));
    const math::Vec4 colours[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        const math::Vec4& c = colours[i];
        GL_CHECK(glUniform4f(game->m_FlatColorShader.m_DrawColorLocation, c.r, c.g, c.b, c.a));
        DrawLine(program, UnitAxis(i) * size, UnitAxis(i) * -size);
    }
    // The next flat-colour draws are placed in the world again.
    const math::Mat4 identity(1.0f);
    GL_CHECK(glUniformMatrix4fv(game->m_FlatColorShader.m_ModelTransformLocation, 1, GL_FALSE, &identity[0][0]));
    GL_CHECK(glUseProgram(0));
    game->m_ViewTransform.ResetModelMatrix();
    // Takes the same size as the lines, so the handles sit exactly on their tips.
    ProjectHandles(size);
    GL_CHECK(glEnable(GL_CULL_FACE));
    GL_CHECK(glEnable(GL_DEPTH_TEST));
}

// Only the positive end of each axis gets a handle, although the line runs both ways. The parked
// value is what HandleEvents tests to skip a hidden one.
void Manipulator::ProjectHandles(float size) {
    Game* game = Game::Get();
    if (!game) return;
    const math::Vec3 p = m_DrawPoint.load();
    for (int i = 0; i < 3; ++i) {
        math::Vec3 screen(0.0f);
        const bool visible = game->m_ViewTransform.WorldToScreen(p + UnitAxis(i) * size, screen, false);
        SetHandle(i, visible ? math::Vec2(screen.x, screen.y) : math::Vec2(-100.0f, -100.0f));
    }
}

// Uses the positions ProjectHandles stored, so it belongs after Draw in a frame. Parked squares
// need no test, as they fall far outside the window.
void Manipulator::DrawHandles() {
    Game* game = Game::Get();
    if (!game) return;
    const math::Vec2 size = WindowSize();
    const float side = 0.015f * size.y;
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    math::Vec2 mean(0.0f);
    for (int i = 0; i < 3; ++i) {
        const math::Vec2 at = Handle(i);
        // One parked handle is enough to pull the mean to about -33, which takes the label out of
        // view as well.
        mean += at / 3.0f;
        const math::Vec2 centre = at * size;
        game->SetPackedColor(colours[i][0], colours[i][1], colours[i][2], 255);
        DrawFilledRect(*game, nullptr, ScreenRect{centre.x - side / 2.0f, centre.y - side / 2.0f, side, side});
    }
    // Back to white, so the blue of the last square does not remain the current colour.
    game->SetPackedColor(255, 255, 255, 255);
    std::lock_guard<std::mutex> lock(m_LabelMutex);
    m_Label->Draw(mean.x, mean.y + 0.04f, 1.0f);
}

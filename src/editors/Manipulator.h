#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <SFML/Window/Event.hpp>

#include "core/Transform.h"
#include "platform/MathKit.h"

class RenderText;

enum ManipulatorMode { Manipulator_Translation = 0, Manipulator_Orientation = 1, Manipulator_Scale = 2 };

// The three-axis gizmo of the track and world editors: a left drag on a handle
// moves, turns or scales along that axis, a right drag moves freely in the plane
// facing the editor camera; the release hands (before, after) to the owner.
class Manipulator {
public:
    using CommitCallback = std::function<void(const Transform& before, const Transform& after)>;

    Manipulator();
    ~Manipulator();
    Manipulator(const Manipulator&) = delete;
    Manipulator& operator=(const Manipulator&) = delete;

    void SetDrawPosition(const math::Vec3& point) { m_DrawPoint = point; }
    Transform GetTransform() const { return m_Transform; }
    // Main thread, every frame: during a drag the draw point follows the drag first.
    void SetMousePosition(const math::Vec2& mouse);
    // Main thread. `current` is the edited thing's transform now. True when an
    // event was handled; `committed` is set by a release that ended a drag and
    // `consumed` by a press that began one.
    bool HandleEvents(const Transform& current, const std::vector<sf::Event>& events, bool shift, bool ctrl,
                      bool alt, bool* committed = nullptr, bool* consumed = nullptr);
    // The transform the drag gives at the mouse; the held one without a drag.
    // Holds the game's view mutex.
    Transform ComputeDragTransform() const;
    // Render thread, 3-D pass: the axis lines; records where the handles landed.
    void Draw(const math::Vec3& cameraPosition);
    // Render thread: the handles of axis lines `size` long each way, projected
    // with the current view; those out of view are parked at (-100, -100).
    void ProjectHandles(float size);
    // Render thread, 2-D pass: the handle squares and the mode label.
    void DrawHandles();
    // Render thread: one segment with `program` (its colour and matrices set by
    // the caller), through a vertex array and buffer made and deleted here.
    static void DrawLine(unsigned int program, const math::Vec3& from, const math::Vec3& to);
    void UpdateModeLabel();

    void SetMode(int mode);
    int Mode() const { return m_Mode.load(std::memory_order_relaxed); }
    void SetCommitCallback(CommitCallback callback) { m_Commit = std::move(callback); }
    bool Dragging() const { return m_Dragging; }
    bool FreeDragging() const { return m_FreeDragging; }
    int Axis() const { return m_Axis; }
    math::Vec3 DrawPosition() const { return m_DrawPoint.load(); }
    // Handle i on the screen as fractions of the window; (-100, -100) when hidden.
    math::Vec2 Handle(int i) const;
    // The label's text (under its mutex).
    std::string LabelText();

private:
    struct AtomicPoint {
        std::atomic<float> x{0.0f}, y{0.0f}, z{0.0f};
        AtomicPoint& operator=(const math::Vec3& p) {
            x.store(p.x, std::memory_order_relaxed);
            y.store(p.y, std::memory_order_relaxed);
            z.store(p.z, std::memory_order_relaxed);
            return *this;
        }
        math::Vec3 load() const {
            return math::Vec3(x.load(std::memory_order_relaxed), y.load(std::memory_order_relaxed),
                              z.load(std::memory_order_relaxed));
        }
    };
    void SetHandle(int i, const math::Vec2& at);

    // Written by the main thread, read by the render thread's draw.
    AtomicPoint m_DrawPoint;
    math::Vec2 m_PressPosition{0.0f, 0.0f};
    Transform m_Transform;
    bool m_Dragging = false;
    bool m_FreeDragging = false;
    math::Vec2 m_GrabOffset{0.0f, 0.0f};
    int m_Axis = 0;
    std::atomic<int> m_Mode{Manipulator_Translation};
    // Written by the render thread, read by the main thread's picking.
    std::atomic<float> m_Handles[3][2];
    math::Vec2 m_MousePosition{0.0f, 0.0f};
    std::unique_ptr<RenderText> m_Label;
    std::mutex m_LabelMutex;
    CommitCallback m_Commit;
};

// The world editor's input headless: a camera 100 units down the z axis looking
// at the origin (60 degrees, 1280 x 720); the set-piece list at the right edge,
// picking, the click selection, gizmo drags with snapping, track-object jumps
// and the playback hook.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <SFML/Window/Event.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "WorldEditRig.h"
#include "editors/Manipulator.h"
#include "graphics/ViewTransform.h"
#include "platform/Keyboard.h"
#include "world/WorldObjectGroup.h"

namespace {

constexpr float kPi = 3.14159265f;

class WorldInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game& game = rig.game();
        game.m_windowWidth = 1280;
        game.m_windowHeight = 720;
        ViewTransform& view = game.m_ViewTransform;
        view.m_ViewMatrix = glm::lookAt(glm::vec3(0.0f, 0.0f, -100.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        view.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
        view.ResetModelMatrix();
        for (WorldObjectType* type : {rig.crate, rig.barrel}) Bounds(type, 1.0f);
        g_EditorMouseX = g_EditorMouseY = 0.0f;
    }
    void TearDown() override {
        platform::SetKeyboardSource(nullptr);
        g_EditorMouseX = g_EditorMouseY = 0.0f;
    }
    static void Bounds(WorldObjectType* type, float half) {
        type->m_Bounds.minimum = math::Vec3(-half);
        type->m_Bounds.maximum = math::Vec3(half);
    }
    static sf::Event Click(float x, float y) {
        sf::Event e{};
        e.type = sf::Event::MouseButtonPressed;
        e.mouseButton.button = sf::Mouse::Left;
        e.mouseButton.x = static_cast<int>(x);
        e.mouseButton.y = static_cast<int>(y);
        return e;
    }
    static sf::Event Wheel(float x, float y, float delta) {
        sf::Event e{};
        e.type = sf::Event::MouseWheelScrolled;
        e.mouseWheelScroll.wheel = sf::Mouse::VerticalWheel;
        e.mouseWheelScroll.delta = delta;
        e.mouseWheelScroll.x = static_cast<int>(x);
        e.mouseWheelScroll.y = static_cast<int>(y);
        return e;
    }
    void Events(const std::vector<sf::Event>& events, bool shift = false) {
        rig.world().HandleEvents(events, shift, false, false, 0);
    }
    void ClickCentre() { Events({Click(640.0f, 360.0f)}); }
    std::vector<WorldObject*> Picked() {
        std::vector<WorldObject*> out;
        const auto list = rig.List();
        for (int i : rig.world().PickObjectsUnderMouse(math::Vec2(640.0f, 360.0f))) out.push_back(list[static_cast<size_t>(i)]);
        return out;
    }
    // Row r of the list, in window pixels.
    static math::Vec2 Row(int r, float scroll = 0.0f) {
        return math::Vec2(1100.0f, 720.0f * (0.025f + 0.015f * static_cast<float>(r) + scroll) + 3.0f);
    }

    WorldEditRig rig;
};

}  // namespace

TEST_F(WorldInputTest, TheWheelOverTheListScrollsItAndNotTheSong) {
    WorldEditor& world = rig.world();
    EXPECT_GT(world.SetPieceListLeft(1280, 720), 1000.0f);
    g_EditorCursor = g_EditorAnchor = Position(4.0f);
    struct Case {
        float x, delta, scroll, cursor;
    };
    const Case cases[] = {
        {1100.0f, -1.0f, -0.075f, 4.0f},
        {1100.0f, -2.0f, -0.225f, 4.0f},
        {1100.0f, 1.0f, -0.15f, 4.0f},
        {1100.0f, 5.0f, 0.0f, 4.0f},  // never above the top
    };
    for (const Case& c : cases) {
        g_EditorMouseX = c.x;
        g_EditorMouseY = 300.0f;
        EXPECT_FALSE(world.WheelScrollsTime());
        Events({Wheel(c.x, 300.0f, c.delta)});
        EXPECT_NEAR(world.m_SetPieceListScroll, c.scroll, 1e-5f) << c.delta;
        EXPECT_EQ(g_EditorCursor.value, c.cursor);
    }
    g_EditorMouseX = 200.0f;
    EXPECT_TRUE(world.WheelScrollsTime());
    Events({Wheel(200.0f, 300.0f, -1.0f)});
    EXPECT_EQ(world.m_SetPieceListScroll, 0.0f) << "left of the list the wheel is the base's";
}

TEST_F(WorldInputTest, AClickInTheListChoosesTheListedRowOrTheLastType) {
    // Crate (0), Barrel (1), a skybox (2, unlisted), Lamp (3), a material last (4, unlisted).
    WorldFixture::AddType("Sky", "")->IsSkybox = true;
    WorldFixture::AddType("Lamp", "");
    WorldFixture::AddType("Paint", "")->IsMaterial = true;
    WorldEditor& world = rig.world();
    struct Case {
        int row;
        float scroll;
        int index;
    };
    const Case cases[] = {{0, 0.0f, 0}, {1, 0.0f, 1}, {2, 0.0f, 3}, {3, 0.0f, 4}, {9, 0.0f, 4},
                          {2, -0.03f, 3}, {-1, 0.0f, 0} /* truncated toward zero */, {-3, 0.0f, 4}};
    for (const Case& c : cases) {
        world.m_SetPieceListScroll = c.scroll;
        world.m_SetPieceIndex = -7;
        const math::Vec2 at = Row(c.row, c.scroll);
        Events({Click(at.x, at.y)});
        EXPECT_EQ(world.m_SetPieceIndex, c.index) << "row " << c.row;
    }
    EXPECT_TRUE(rig.Messages().empty()) << "the choice goes to the debug channel only";
}

TEST_F(WorldInputTest, AnEmptyListOrAnEmptyWorldTakesClicksWithoutAChoice) {
    WorldFixture::Clear();
    WorldEditor& world = rig.world();
    world.m_SetPieceIndex = 0;
    for (int r : {0, 3, 40}) {
        const math::Vec2 at = Row(r);
        Events({Click(at.x, at.y)});
    }
    EXPECT_EQ(world.m_SetPieceIndex, 0);
    ClickCentre();
    EXPECT_EQ(world.GetSelectedObject(), nullptr);
    EXPECT_TRUE(rig.Selection().empty() || rig.Selection() == std::vector<WorldObject*>{nullptr});
    EXPECT_TRUE(rig.Messages().empty());
    EXPECT_EQ(world.HistorySize(), 0u);
}

TEST_F(WorldInputTest, CandidatesPassTheThreeTestsAndTheCutFarthestFirst) {
    WorldObjectType* big = WorldFixture::AddType("Big", "");
    Bounds(big, 4.0f);  // diagonal 13.9, four times a crate's
    WorldObjectType* huge = WorldFixture::AddType("Huge", "");
    Bounds(huge, 12.0f);  // diagonal 41.6, twelve times
    const auto near = rig.Add(rig.crate, glm::vec3(0.0f, 0.0f, -20.0f));
    const auto far = rig.Add(rig.crate, glm::vec3(0.0f, 0.0f, 30.0f));
    const auto behind = rig.Add(rig.crate, glm::vec3(0.0f, 0.0f, -150.0f));
    const auto aside = rig.Add(rig.crate, glm::vec3(40.0f, 0.0f, 0.0f));
    const auto bigOne = rig.Add(big, glm::vec3(0.0f, 0.0f, 10.0f));
    const auto hugeOne = rig.Add(huge, glm::vec3(0.0f, 0.0f, 60.0f));
    // A box straddling the camera plane is ahead enough; one this close to the eye is too large.
    const auto atEye = rig.Add(big, glm::vec3(0.0f, 0.0f, -100.0f));
    EXPECT_EQ(Picked(), (std::vector<WorldObject*>{far.get(), bigOne.get(), near.get()}));
    (void)behind;
    (void)aside;
    (void)hugeOne;
    (void)atEye;
    // Without the small ones the huge one is within five times the smallest.
    {
        std::lock_guard<std::recursive_mutex> lock(rig.game().m_WorldObjectsMutex);
        rig.game().m_WorldObjects.erase(rig.game().m_WorldObjects.begin(), rig.game().m_WorldObjects.begin() + 2);
    }
    EXPECT_EQ(Picked(), (std::vector<WorldObject*>{hugeOne.get(), bigOne.get()}));
    EXPECT_TRUE(rig.world().CompareObjectsByCameraDistance(3, 2)) << "the huge one stands farther than the big one";
    EXPECT_FALSE(rig.world().CompareObjectsByCameraDistance(2, 3));
}

TEST_F(WorldInputTest, ClicksCycleThroughTheGroupAndItsObjects) {
    const auto a = rig.Add(rig.crate, glm::vec3(0.0f, 0.0f, 0.0f));
    const auto b = rig.Add(rig.crate, glm::vec3(0.0f, 0.0f, 0.5f));
    rig.Select({a, b});
    rig.world().GroupSelected();
    rig.Select({});
    using V = std::vector<WorldObject*>;
    // Farthest first: b, then a.
    ASSERT_EQ(Picked(), (V{b.get(), a.get()}));
    struct Step {
        V selection;
        WorldObject* selected;
    };
    const Step steps[] = {{{a.get(), b.get()}, a.get()}, {{b.get()}, b.get()}, {{a.get()}, a.get()},
                          {{a.get(), b.get()}, a.get()}, {{b.get()}, b.get()}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        ClickCentre();
        EXPECT_EQ(rig.Selection(), steps[i].selection) << "click " << i + 1;
        EXPECT_EQ(rig.world().GetSelectedObject().get(), steps[i].selected) << "click " << i + 1;
    }
}

TEST_F(WorldInputTest, AShiftClickOnASelectedObjectRemovesIt) {
    platform::FakeKeyboard keyboard;
    platform::SetKeyboardSource(&keyboard);
    const auto a = rig.Add(rig.crate, glm::vec3(0.0f, 0.0f, 0.0f));
    const auto b = rig.Add(rig.crate, glm::vec3(30.0f, 0.0f, 0.0f));
    const auto c = rig.Add(rig.crate, glm::vec3(-30.0f, 0.0f, 0.0f));
    rig.Select({c, a, b}, a);
    keyboard.Hold(sf::Keyboard::LShift, true);
    ClickCentre();
    EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{c.get(), b.get()}));
    EXPECT_EQ(rig.world().GetSelectedObject(), c) << "the first remaining one";
    // Again: a is not selected now, so it is added and carries the gizmo.
    ClickCentre();
    EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{c.get(), b.get(), a.get()}));
    EXPECT_EQ(rig.world().GetSelectedObject(), a);
    // Nothing under the mouse: only the selected object goes.
    Events({Click(5.0f, 5.0f)});
    EXPECT_EQ(rig.world().GetSelectedObject(), nullptr);
    EXPECT_EQ(rig.world().IsObjectSelected(b.get()), true);
    keyboard.Hold(sf::Keyboard::LShift, false);
    Events({Click(5.0f, 5.0f)});
    EXPECT_FALSE(rig.world().IsObjectSelected(b.get())) << "without shift an empty click clears the selection";
}

TEST_F(WorldInputTest, SnappedDragsMoveAndTurnTheOthersWithTheDraggedOne) {
    WorldEditor& world = rig.world();
    world.m_SnapToGrid = true;
    const auto a = rig.Add(rig.crate, glm::vec3(3.0f, 0.0f, 0.0f));
    const auto b = rig.Add(rig.crate, glm::vec3(13.0f, 4.0f, 0.0f));
    const auto c = rig.Add(rig.crate, glm::vec3(3.0f, -6.0f, 2.0f));
    for (int mode : {Manipulator_Translation, Manipulator_Orientation}) {
        SCOPED_TRACE(mode);
        rig.Select({a, b, c}, a);
        world.m_Manipulator->SetMode(mode);
        world.m_Manipulator->ProjectHandles(20.0f);
        const math::Vec2 press = world.m_Manipulator->Handle(mode == Manipulator_Translation ? 0 : 1) * math::Vec2(1280.0f, 720.0f);
        g_EditorMouseX = press.x;
        g_EditorMouseY = press.y;
        world.Update(0);
        Events({Click(press.x, press.y)});
        ASSERT_TRUE(world.m_Manipulator->Dragging());
        g_EditorMouseX = press.x - 60.0f;
        g_EditorMouseY = press.y - 13.0f;
        // The gizmo takes the mouse at the end of an update, the drag at the next.
        world.Update(0);
        world.Update(0);
        const Transform ca = a->m_CommittedTransform, cb = b->m_CommittedTransform, cc = c->m_CommittedTransform;
        if (mode == Manipulator_Translation) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(std::fmod(a->m_Transform.position[k], 10.0f), 0.0f) << k;
            EXPECT_NE(a->m_Transform.position, ca.position);
            const math::Vec3 dp = a->m_Transform.position - ca.position;
            for (const auto& o : {b, c}) {
                const math::Vec3 moved = o->m_Transform.position - o->m_CommittedTransform.position;
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], dp[k], 1e-4f);
            }
        } else {
            const math::Vec3 euler = math::QuatToEulerXYZ(a->m_Transform.rotation);
            for (int k = 0; k < 3; ++k) {
                const float steps = euler[k] / (kPi / 16.0f);
                EXPECT_NEAR(steps, std::round(steps), 1e-3f) << k;
            }
            const math::Quat dq = a->m_Transform.rotation * glm::conjugate(ca.rotation);
            EXPECT_GT(std::fabs(dq.w), 0.0f);
            EXPECT_LT(std::fabs(dq.w), 0.9999f) << "it turned";
            for (const auto& [o, committed] : {std::pair{b, cb}, std::pair{c, cc}}) {
                const math::Vec3 expected = ca.position + math::Rotate(dq, committed.position - ca.position);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(o->m_Transform.position[k], expected[k], 1e-3f);
            }
            EXPECT_EQ(a->m_Transform.position, ca.position) << "a turn about the dragged object stays put";
        }
        sf::Event up = Click(g_EditorMouseX, g_EditorMouseY);
        up.type = sf::Event::MouseButtonReleased;
        Events({up});
        EXPECT_FALSE(world.m_Manipulator->Dragging());
    }
    EXPECT_EQ(world.HistorySize(), 2u) << "each release files one move";
}

TEST_F(WorldInputTest, JumpsBetweenTrackObjects) {
    for (float beat : {8.0f, 4.0f, 8.0f}) {
        const auto object = rig.Add(rig.crate);
        object->onTrack = true;
        object->trackPosition = beat;
    }
    rig.Add(rig.crate)->trackPosition = 6.0f;  // free objects do not count
    struct Case {
        float from;
        bool forward;
        bool acted;
        float to;
    };
    const Case cases[] = {{5.0f, true, true, 8.0f},  {8.0f, true, false, 8.0f}, {8.0f, false, true, 4.0f},
                          {2.0f, true, true, 4.0f},  {2.0f, false, true, 4.0f}, {9.0f, true, true, 8.0f},
                          {4.0f, false, true, 4.0f}};
    for (const Case& c : cases) {
        g_EditorCursor = g_EditorAnchor = Position(c.from);
        EXPECT_EQ(rig.world().JumpToNode(c.forward, Modifiers{}), c.acted) << c.from << " " << c.forward;
        EXPECT_EQ(g_EditorCursor.value, c.to) << c.from << " " << c.forward;
        EXPECT_EQ(g_EditorAnchor.value, c.from) << "the anchor stays";
    }
}

TEST_F(WorldInputTest, PlaybackStartRebuildsTheRotationKeys) {
    const auto plain = rig.Add(rig.crate);
    plain->m_EulerOrientationTimeline.m_Timeline.m_Nodes.clear();
    plain->m_OrientationTimeline.SetValue(Position(0.0f), math::AxisAngle(math::Vec3(0, 1, 0), 1.0f), 0);
    const auto keyed = rig.Add(rig.crate);
    keyed->m_EulerOrientationTimeline.m_Timeline.m_Nodes.clear();
    keyed->m_EulerOrientationTimeline.m_Timeline.SetValue(Position(2.0f), glm::vec3(0.0f, 90.0f, 0.0f), 0);
    keyed->m_OnTrackOffsetTimeline.m_Timeline.SetValue(Position(1.0f), 3.0f, 0);
    rig.world().OnPlaybackStart();
    ASSERT_EQ(plain->m_OrientationTimeline.m_Nodes.size(), 1u);
    const math::Quat identity = plain->m_OrientationTimeline.m_Nodes[0].m_Value;
    EXPECT_NEAR(identity.w, 1.0f, 1e-6f);
    EXPECT_FALSE(plain->m_HasOnTrackOffset);
    ASSERT_EQ(keyed->m_OrientationTimeline.m_Nodes.size(), 1u);
    EXPECT_EQ(keyed->m_OrientationTimeline.m_Nodes[0].m_Position.value, 2.0f);
    EXPECT_NEAR(keyed->m_OrientationTimeline.m_Nodes[0].m_Value.w, std::cos(kPi / 4.0f), 1e-4f);
    EXPECT_TRUE(keyed->m_HasOnTrackOffset);
}

TEST_F(WorldInputTest, PlayersResetEmptiesTheSelection) {
    const auto a = rig.Add(rig.crate);
    rig.Select({a});
    rig.world().OnPlayersReset();
    EXPECT_EQ(rig.world().GetSelectedObject(), nullptr);
    EXPECT_TRUE(rig.Selection().empty());
}

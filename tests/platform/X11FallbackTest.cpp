/*
 * Checks how the input and window code behaves without an X server, first with no display and then
 * with fakes in its place. The fixture forces the shared connection into a no-display state, in
 * which queries report failure and clear their outputs. The other tests install a fake keyboard,
 * window control or mouse through a process-wide setter and then call the same public functions as
 * real callers. Each fake is a local object, so the setter is given null again before the test
 * ends.
 */
#include <gtest/gtest.h>

#include "platform/Keyboard.h"
#include "platform/RawMouse.h"
#include "platform/WindowEvents.h"
#include "platform/WindowState.h"
#include "platform/X11Connection.h"

namespace {
// Behave as if there were no display, whatever the environment has.
class NoDisplay : public ::testing::Test {
protected:
    // Passing true makes the connection act as if it had no display; TearDown passes false so that
    // later tests can connect again.
    void SetUp() override { platform::X11Connection::Instance().ResetForTests(true); }
    void TearDown() override { platform::X11Connection::Instance().ResetForTests(false); }
};
}  // namespace

TEST_F(NoDisplay, EverythingFallsBackQuietly) {
    EXPECT_FALSE(platform::HasDisplay());
    platform::KeyboardState keys;
    // Set beforehand to show that a failed snapshot clears the array. A caller that ignores the
    // result then sees no key held, not a stale one.
    keys.down[37] = true;
    EXPECT_FALSE(platform::KeyboardSnapshot(keys));
    for (bool down : keys.down) EXPECT_FALSE(down);

    // No display: nothing to listen to, and the input thread's keyboard gives nothing.
    platform::StopListeningForKeys();
    EXPECT_FALSE(platform::ListenForKeys(0));
    std::vector<platform::KeyboardInput> input;
    platform::CurrentKeyboard().TakeInput(input);
    EXPECT_TRUE(input.empty());
    // An empty optional means the focus is unknown, which is not the same as having no focus.
    EXPECT_FALSE(platform::CurrentKeyboard().Focus().has_value());

    EXPECT_FALSE(platform::CurrentRawMouse().Register());
    // Nonzero at the start, so the zeros below must come from TakeMotion itself.
    int dx = 5, dy = 5;
    EXPECT_FALSE(platform::CurrentRawMouse().TakeMotion(dx, dy));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    platform::PointerPosition pointer;
    EXPECT_FALSE(platform::QueryPointer(0, pointer));

    // These two return nothing, so the check is simply that they come back without a display.
    platform::CurrentWindowState().Minimise(0x400001);
    platform::CurrentWindowState().Maximise(0x400001);
    EXPECT_FALSE(platform::CurrentWindowState().IsMaximised(0x400001).has_value());
}

TEST(PlatformX11Fakes, KeyArrayAndWindowRecorder) {
    platform::FakeKeyboard keyboard;
    keyboard.Hold(60, true);  // Tab
    platform::SetKeyboardSource(&keyboard);
    platform::KeyboardState state;
    EXPECT_TRUE(platform::KeyboardSnapshot(state));
    EXPECT_TRUE(state.down[60]);
    EXPECT_FALSE(state.down[37]);
    platform::SetKeyboardSource(nullptr);

    platform::WindowStateRecorder recorder;
    platform::SetWindowStateControl(&recorder);
    platform::CurrentWindowState().Maximise(7);
    platform::CurrentWindowState().Minimise(7);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"maximise 7", "minimise 7"}));
    // EXPECT_FALSE tests the optional itself, so this passes only while the recorder has no answer
    // at all. An optional holding false would fail here.
    EXPECT_FALSE(platform::CurrentWindowState().IsMaximised(7));
    recorder.maximised = true;
    EXPECT_EQ(platform::CurrentWindowState().IsMaximised(7), true);
    platform::SetWindowStateControl(nullptr);
}

TEST(PlatformWindowEvents, JoystickFilterAndRawMouseRecord) {
    platform::ScriptedRawMouse mouse;
    // One delta for each drain below: the first yields a raw mouse record, the second has no
    // motion.
    mouse.deltas = {{3, -4}, {0, 0}};
    platform::SetRawMouseSource(&mouse);

    std::vector<sf::Event> queue;
    auto make = [](sf::Event::EventType type) {
        sf::Event e{};
        e.type = type;
        return e;
    };
    // Plays the part of the window's own poll: hands out queued events in order and returns false
    // once there are none.
    auto poll = [&queue](sf::Event& e) {
        if (queue.empty()) return false;
        e = queue.front();
        queue.erase(queue.begin());
        return true;
    };
    auto drain = [&] {
        // Plain ints, so that the raw mouse type can be listed beside SFML's own event types.
        std::vector<int> types;
        sf::Event e;
        while (platform::PollWindowEvents(poll, e)) {
            types.push_back(e.type);
            if (e.type == platform::kRawMouseEventType) {
                EXPECT_EQ(e.mouseMove.x, 3);
                EXPECT_EQ(e.mouseMove.y, -4);
            }
        }
        return types;
    };

    EXPECT_TRUE(platform::WindowJoystickEventsEnabled());
    queue = {make(sf::Event::Resized), make(sf::Event::JoystickMoved), make(sf::Event::JoystickConnected)};
    // The raw mouse record comes last, after the window's own queue has run dry.
    EXPECT_EQ(drain(), (std::vector<int>{sf::Event::Resized, sf::Event::JoystickMoved, sf::Event::JoystickConnected,
                                         platform::kRawMouseEventType}));

    platform::SetWindowJoystickEvents(false);
    platform::SetWindowJoystickEvents(false);  // setting it twice changes nothing
    // Joystick events stand in front of others on purpose. A filtered event must make the poll go
    // on to the next one; if it returned false instead, drain would stop before LostFocus.
    queue = {make(sf::Event::JoystickButtonPressed), make(sf::Event::LostFocus),
             make(sf::Event::JoystickDisconnected), make(sf::Event::MouseMoved)};
    // No raw motion this round (the scripted delta is 0, 0): no record.
    EXPECT_EQ(drain(), (std::vector<int>{sf::Event::LostFocus, sf::Event::MouseMoved}));
    // The switch is process-wide, so it goes back to its default for later tests.
    platform::SetWindowJoystickEvents(true);
    platform::SetRawMouseSource(nullptr);
}

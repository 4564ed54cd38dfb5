#include <gtest/gtest.h>

#include <vector>

#include "core/CoreTestSupport.h"
#include "platform/JoystickAxes.h"

namespace {

class MouseEventsTest : public ::testing::Test {
protected:
    MouseEventsTest() : m_Clock(2'000'000), m_ClockGuard(&m_Clock) { platform::SetJoystickAxisSource(&m_Axes); }
    ~MouseEventsTest() override { platform::SetJoystickAxisSource(nullptr); }

    std::vector<MouseInputEvent> Build(const std::vector<sf::Event>& frame = {}) {
        std::vector<MouseInputEvent> out;
        m_Game->BuildMouseEvents(frame, out);
        return out;
    }
    int Now() { return m_Game->GetClockMilliseconds(); }

    platform::FakeClock m_Clock;
    platform::ScopedClockSource m_ClockGuard;
    ScopedGame m_Game;
    platform::FakeJoystickAxes m_Axes;
};

sf::Event MouseButtonEvent(bool pressed, sf::Mouse::Button button) {
    sf::Event e{};
    e.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
    e.mouseButton.button = button;
    return e;
}

}  // namespace

TEST_F(MouseEventsTest, ButtonsAlwaysMotionOnlyWhenAnOptionIsOn) {
    sf::Event moved{};
    moved.type = sf::Event::MouseMoved;
    const std::vector<sf::Event> frame = {MouseButtonEvent(true, sf::Mouse::Right), moved, MouseButtonEvent(false, sf::Mouse::Left)};
    m_Game->m_RawMouseSum[0] = 500;  // would be a large motion, but no option is on
    EXPECT_EQ(Build(frame), (std::vector<MouseInputEvent>{{1, 4, true}, {0, 4, false}}));
    EXPECT_TRUE(m_Game->m_MouseMotionHistory.empty());
}

TEST_F(MouseEventsTest, AFlickPressesAndReleasesTwentyMsAfterTheMotionFades) {
    m_Game->m_EnableMouseDirectionalInput = true;
    Build();  // settles at the origin
    m_Clock.AdvanceMs(100);
    m_Game->m_RawMouseSum[0] = 100;  // one short movement to the right
    std::vector<std::pair<int, MouseInputEvent>> seen;
    const int start = Now();
    for (int ms = 0; ms <= 100; ++ms) {
        for (const MouseInputEvent& e : Build()) seen.push_back({Now() - start, e});
        if (ms == 0) EXPECT_FLOAT_EQ(m_Game->m_MouseDirectionAmount[3], 1.0f);
        m_Clock.AdvanceMs(1);
    }
    // The average holds the movement for 50 ms; the release comes more than 20 ms later.
    const std::vector<std::pair<int, MouseInputEvent>> expected = {{0, {-1, 3, true}}, {71, {-1, 3, false}}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(m_Game->m_MouseDirectionUsed);
    EXPECT_EQ(m_Game->m_MouseDirectionAmount[3], 0.0f);
}

TEST_F(MouseEventsTest, AnOppositeDirectionReleasesTheHeldOne) {
    m_Game->m_EnableMouseDirectionalInput = true;
    m_Game->m_DirectionalMouseSensitivity = 2.0f;
    Build();
    m_Clock.AdvanceMs(100);
    m_Game->m_RawMouseSum[1] = -10;  // up
    EXPECT_EQ(Build(), (std::vector<MouseInputEvent>{{-1, 0, true}}));
    EXPECT_FLOAT_EQ(m_Game->m_MouseAverage[1], -20.0f);  // (-10 - 0) x 2; the older entry has left
    m_Clock.AdvanceMs(1);
    m_Game->m_RawMouseSum[1] = 90;  // a large move down outweighs it
    EXPECT_EQ(Build(), (std::vector<MouseInputEvent>{{-1, 0, false}, {-1, 1, true}}));
}

TEST_F(MouseEventsTest, JoystickAxesUnwrapAndUnknownDevicesReadCentred) {
    m_Game->m_EnableDirectInputAxes = true;
    m_Game->m_DirectInputDeviceIndex = 3;
    m_Axes.axes[3] = {99.0f, 0.0f};
    Build();
    m_Clock.AdvanceMs(100);
    Build();  // the settling motion has left the history
    for (int ms = 0; ms < 50; ++ms) {
        m_Clock.AdvanceMs(1);
        EXPECT_TRUE(Build().empty());
    }
    // 99 to -99 is a wrap and a movement of 2, not a jump of 198 to the left.
    m_Clock.AdvanceMs(1);
    m_Axes.axes[3] = {-99.0f, 0.0f};
    EXPECT_TRUE(Build().empty());
    EXPECT_EQ(m_Game->m_JoystickAxisOffset[0], 200.0f);
    EXPECT_GT(m_Game->m_MouseAverage[0], 0.0f);
    EXPECT_LT(m_Game->m_MouseAverage[0], 0.5f);
    m_Axes.axes[3] = {99.0f, 0.0f};  // and back
    Build();
    EXPECT_EQ(m_Game->m_JoystickAxisOffset[0], 0.0f);

    // Index 8 and above: there is no such joystick, the axes read centred.
    m_Game->m_DirectInputDeviceIndex = 8;
    for (int i = 0; i < 2; ++i) {
        m_Clock.AdvanceMs(100);
        Build();
    }
    EXPECT_EQ(m_Game->m_MouseAverage[0], 0.0f);
    EXPECT_EQ(m_Game->m_JoystickAxisLast[0], 0.0f);
}

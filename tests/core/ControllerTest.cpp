/*
 * Tests the game pad controller against scripted pads and a fake clock, so that neither hardware
 * nor real time plays a part. The fixture installs both; a test scripts a pad's state, polls the
 * controller and compares the events, which carry pad, released flag and button id. The controller
 * remembers the last state of a pad between polls, so the order of polls within a test matters.
 * Thresholds, masks, motor speeds and names are tested through static functions that need no
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Time.h"
#include "core/Controller.h"
#include "platform/ScriptedPads.h"

namespace {

using platform::PadState;

class ControllerTest : public ::testing::Test {
protected:
    // The members are built in the order they are declared, so the clock exists before its guard,
    // and the pads before the body registers them. The destructor unregisters the pads before they
    // are destroyed.
    ControllerTest() : m_Clock(10'000'000), m_ClockGuard(&m_Clock) { platform::SetGamepadSource(&m_Pads); }
    ~ControllerTest() override { platform::SetGamepadSource(nullptr); }

    // One poll with these states for pad 0 (and whatever the others hold).
    std::vector<ControllerEvent> PollWith(int pad, const std::optional<PadState>& state) {
        // A script of one entry goes on answering later polls, so a plain Poll() afterwards sees
        // the same state. An empty optional stands for a pad that is not connected.
        m_Pads.script[pad] = {state};
        return Poll();
    }
    std::vector<ControllerEvent> Poll() {
        std::vector<ControllerEvent> events;
        m_Controller.Poll(events);
        return events;
    }

    platform::FakeClock m_Clock;
    platform::ScopedClockSource m_ClockGuard;
    platform::ScriptedPads m_Pads;
    Controller m_Controller;
};

// 0xF3FF sets fourteen bits, all but bits 10 and 11. Sticks stay at rest, and the caller moves
// them.
PadState Everything() {
    PadState s;
    s.buttons = 0xF3FF;
    s.leftTrigger = s.rightTrigger = 255;
    return s;
}

}  // namespace

TEST(ControllerThresholds, FollowTheSensitivity) {
    struct Row {
        int sensitivity, trigger, left, right;
    };
    // Values fall in four equal steps and are cut to whole numbers. For the trigger, (230 - 25) /
    // 4 = 51.25, so sensitivity 2 gives 178.75, cut to 178, and 3 gives 127.5, cut to 127.
    const Row rows[] = {{1, 230, 29490, 29490}, {2, 178, 24275, 24506}, {3, 127, 19061, 19523},
                        {4, 76, 13847, 14540},   {5, 25, 8633, 9557},
                        // outside 1..5 the formula clamps
                        {0, 230, 29490, 29490},  {9, 25, 8633, 9557}};
    for (const Row& r : rows) {
        Controller::Thresholds t = Controller::ThresholdsFor(r.sensitivity, r.sensitivity);
        EXPECT_EQ(t.trigger, r.trigger) << r.sensitivity;
        EXPECT_EQ(t.leftStick, r.left) << r.sensitivity;
        EXPECT_EQ(t.rightStick, r.right) << r.sensitivity;
    }
}

TEST(ControllerThresholds, HeldIsStrictlyBeyondTheThreshold) {
    // Sensitivity 3 gives 127 for triggers, 19061 for the left stick and 19523 for the right. The
    // cases sit on these values and one beyond them.
    const Controller::Thresholds t = Controller::ThresholdsFor(3, 3);
    struct Case {
        PadState state;
        uint32_t mask;
    };
    auto with = [](auto set) {
        PadState s;
        set(s);
        return s;
    };
    // Bit n of the mask is button id n, which differs from the pad's own button bits: Back is id 0
    // and the right thumb click is id 23. The limit holds in both directions, so -19061 is not
    // held and -19062 is. The lowest reading, -32768, has no positive counterpart in 16 bits and
    // must still count as down.
    const Case cases[] = {
        {with([](PadState& s) { s.leftTrigger = 127; }), 0},
        {with([](PadState& s) { s.leftTrigger = 128; }), 1u << 12},
        {with([](PadState& s) { s.rightTrigger = 128; }), 1u << 13},
        {with([](PadState& s) { s.thumbLX = -19062; }), 1u << 16},
        {with([](PadState& s) { s.thumbLX = -19061; }), 0},
        {with([](PadState& s) { s.thumbLX = 19062; }), 1u << 17},
        {with([](PadState& s) { s.thumbLY = 19062; }), 1u << 14},
        {with([](PadState& s) { s.thumbLY = -32768; }), 1u << 15},
        {with([](PadState& s) { s.thumbRX = 19523; }), 0},
        {with([](PadState& s) { s.thumbRX = 19524; }), 1u << 21},
        {with([](PadState& s) { s.thumbRX = -19524; }), 1u << 20},
        {with([](PadState& s) { s.thumbRY = 19524; }), 1u << 18},
        {with([](PadState& s) { s.thumbRY = -19524; }), 1u << 19},
        {with([](PadState& s) { s.buttons = platform::kPadBack | platform::kPadRightThumb; }), 1u | (1u << 23)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Controller::ButtonMask(cases[i].state, t), cases[i].mask) << i;
}

TEST_F(ControllerTest, ChangesComeInThePadsOrderAndOnePerChange) {
    // Everything at once: a fresh pad compares against an empty state.
    PadState all = Everything();
    all.thumbLY = 32767;
    all.thumbLX = 32767;
    all.thumbRY = 32767;
    all.thumbRX = 32767;
    std::vector<ControllerEvent> events = PollWith(1, all);
    std::vector<int> ids;
    for (const ControllerEvent& e : events) {
        EXPECT_EQ(e.pad, 1);
        EXPECT_EQ(e.released, 0);
        ids.push_back(e.button);
    }
    // The order is the controller's own, not that of the ids: fourteen buttons, the two triggers,
    // then up and right of the left stick and of the right stick.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 8, 9, 10, 11, 1, 0, 6, 7, 22, 23, 12, 13, 14, 17, 18, 21}));
    EXPECT_TRUE(Poll().empty());  // nothing changed

    // The left stick from full right back to the centre: one release.
    PadState released = all;
    released.thumbLX = 0;
    EXPECT_EQ(PollWith(1, released), (std::vector<ControllerEvent>{{1, 1, 17}}));
    // Both sticks to the other side: down before left within a stick.
    PadState other = released;
    other.thumbLY = other.thumbRY = -32768;
    other.thumbLX = other.thumbRX = -32768;
    // Within an axis the old direction is released before the new one is pressed, as with 14 and
    // then 15. The left stick's horizontal axis was already centred, so 16 is pressed without a
    // release, while the right stick releases 21 before pressing 20.
    EXPECT_EQ(PollWith(1, other), (std::vector<ControllerEvent>{{1, 1, 14}, {1, 0, 15}, {1, 0, 16}, {1, 1, 18},
                                                                  {1, 0, 19}, {1, 1, 21}, {1, 0, 20}}));
}

TEST_F(ControllerTest, APulledPadKeepsItsStateAndComesBackQuietly) {
    PadState a;
    a.buttons = platform::kPadA;
    EXPECT_EQ(PollWith(0, a), (std::vector<ControllerEvent>{{0, 0, 2}}));
    EXPECT_TRUE(m_Controller.IsConnected(0));
    // Pulling the pad sends no release. Because the old state is kept, the button still held on
    // return is no change, and letting go of it then gives the one release.
    EXPECT_TRUE(PollWith(0, std::nullopt).empty());
    EXPECT_FALSE(m_Controller.IsConnected(0));
    EXPECT_EQ(m_Controller.currentState[0].buttons, platform::kPadA);
    EXPECT_TRUE(PollWith(0, a).empty());  // still held: no second press
    EXPECT_EQ(PollWith(0, PadState{}), (std::vector<ControllerEvent>{{0, 1, 2}}));
    // Pad numbers run from 0 to 3, and those outside answer false.
    EXPECT_FALSE(m_Controller.IsConnected(-1));
    EXPECT_FALSE(m_Controller.IsConnected(4));
}

TEST_F(ControllerTest, ArcadeStyleFromFixedValuesUntilAnalogReadingsReturn) {
    EXPECT_FALSE(m_Controller.IsArcadeStyle());
    PadState digital;
    // This one exact trigger reading is enough to switch the style on.
    digital.leftTrigger = 233;
    PollWith(0, digital);
    EXPECT_TRUE(m_Controller.IsArcadeStyle());

    PadState analog;
    analog.leftTrigger = 100;
    m_Clock.AdvanceMs(500);
    PollWith(0, analog);  // within a second of the digital reading
    EXPECT_TRUE(m_Controller.IsArcadeStyle());
    // 500 + 501 = 1001 ms have now passed since the digital reading, just over the second for
    // which the style is held.
    m_Clock.AdvanceMs(501);
    PollWith(0, analog);
    EXPECT_FALSE(m_Controller.IsArcadeStyle());

    // Stick values count too, on any pad.
    struct Case {
        int16_t lx, rx;
        bool arcade;
    };
    // The values must match exactly: 29490 counts, and 29491, one further, does not.
    const Case cases[] = {{29490, 0, true}, {0, -29492, true}, {29491, 0, false}};
    for (const Case& c : cases) {
        // A new controller for each case, since the style would otherwise carry over for a second.
        // Pad 0 is unplugged so that pad 3 alone decides.
        Controller fresh;
        PadState s;
        s.thumbLX = c.lx;
        s.thumbRX = c.rx;
        m_Pads.script[0] = {std::nullopt};
        m_Pads.script[3] = {s};
        std::vector<ControllerEvent> events;
        fresh.Poll(events);
        EXPECT_EQ(fresh.IsArcadeStyle(), c.arcade) << c.lx << " " << c.rx;
    }
}

TEST_F(ControllerTest, RumbleFadesAndOnlyConnectedPadsGetMotorWrites) {
    // The pad has to be seen by a poll before Rumble accepts it.
    m_Pads.script[1] = {PadState{}};
    Poll();
    m_Controller.Rumble(1, true, 0.25f);
    m_Controller.Rumble(2, true, 0.25f);  // not connected: ignored
    m_Controller.Rumble(7, false, 1.0f);  // no such pad
    EXPECT_EQ(m_Controller.strongSeconds[2].load(), 0.0f);
    struct Step {
        int advanceMs;
        uint16_t strong;
    };
    // The speed is 60000 times the share of the duration that is left. After 125 of 250 ms that is
    // 30000, and from 250 ms on it is 0. The zero is still written on each poll.
    const Step steps[] = {{0, 60000}, {125, 30000}, {125, 0}, {100, 0}};
    for (const Step& s : steps) {
        m_Clock.AdvanceMs(s.advanceMs);
        m_Pads.motorWrites.clear();
        Poll();
        ASSERT_EQ(m_Pads.motorWrites.size(), 1u);  // pad 1 only
        EXPECT_EQ(m_Pads.motorWrites[0], (platform::ScriptedPads::MotorWrite{1, s.strong, 0}));
    }
    // The unsigned difference from 4294967295 to 249 is 250 ms, half of the 0.5 seconds, so the
    // result is 30000. Durations of zero or less give 0.
    EXPECT_EQ(Controller::MotorSpeed(249, 4294967295u, 0.5f), 30000);  // across the tick wrap
    EXPECT_EQ(Controller::MotorSpeed(5, 5, 0.0f), 0);
    EXPECT_EQ(Controller::MotorSpeed(5, 5, -1.0f), 0);
}

TEST_F(ControllerTest, AxisAmounts) {
    PadState s;
    // 51 of 255 is 0.2. The left stick is measured from its dead zone of 7849 over the remaining
    // 24918, so half of that range gives 0.5.
    s.leftTrigger = 51;
    s.rightTrigger = 255;
    s.thumbLX = 7849 + 24918 / 2;
    s.thumbLY = -7849 - 24918;
    s.thumbRX = 8688;
    s.thumbRY = -32768;
    PollWith(2, s);
    struct Case {
        int pad, button;
        float amount;
    };
    // No button is down in this state, yet ids 0 and 11 answer 1: for them the pressed state is
    // not looked at. The direction opposite to a stick's push gives 0, as do ids 22, 24 and -1,
    // pad 0, which has no script here, and pad numbers out of range.
    const Case cases[] = {
        {2, 0, 1.0f},          {2, 11, 1.0f},         {2, 12, 0.2f},  {2, 13, 1.0f},
        {2, 17, 0.5f},         {2, 16, 0.0f},         {2, 15, 1.0f},  {2, 14, 0.0f},
        {2, 21, 0.0f},         {2, 19, 1.0f},         {2, 22, 0.0f},  {2, 24, 0.0f},
        {2, -1, 0.0f},         {0, 0, 0.0f},          {-1, 0, 0.0f},  {4, 13, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m_Controller.GetAxis(c.pad, c.button), c.amount, 1e-4) << c.pad << " " << c.button;

    // One step inside the left dead zone gives 0. The right stick is not rescaled: 8688 gave 0
    // above, and 8689 jumps straight to 8689 / 32767, about 0.27.
    s.thumbLX = 7848;
    s.thumbRX = 8689;
    s.thumbRY = -8689;
    PollWith(2, s);
    EXPECT_EQ(m_Controller.GetAxis(2, 17), 0.0f);
    EXPECT_NEAR(m_Controller.GetAxis(2, 21), 8689.0f / 32767.0f, 1e-6);
    EXPECT_NEAR(m_Controller.GetAxis(2, 19), 8689.0f / 32767.0f, 1e-6);
    EXPECT_EQ(m_Controller.GetAxis(2, 20), 0.0f);
}

TEST_F(ControllerTest, ButtonMatchesTestsACopyOfTheMask) {
    PadState s;
    s.buttons = platform::kPadDpadUp | platform::kPadDpadRight;
    PollWith(0, s);
    const uint32_t mask = m_Controller.pressedMask[0].load();
    EXPECT_FALSE(m_Controller.ButtonMatches(0, 11, 11));  // the diagonal counts as up only
    EXPECT_TRUE(m_Controller.ButtonMatches(0, 8, 8));
    EXPECT_FALSE(m_Controller.ButtonMatches(0, 8, 9));
    EXPECT_EQ(m_Controller.pressedMask[0].load(), mask);  // untouched

    // On this diagonal left wins and down is refused, so it is not always the vertical direction
    // that counts.
    s.buttons = platform::kPadDpadLeft | platform::kPadDpadDown;
    PollWith(0, s);
    EXPECT_FALSE(m_Controller.ButtonMatches(0, 9, 9));
    EXPECT_TRUE(m_Controller.ButtonMatches(0, 10, 10));
    EXPECT_TRUE(m_Controller.ButtonMatches(9, 3, 3));  // no pad, no mask to block
}

TEST(ControllerNames, ShownAndSpoken) {
    struct Row {
        int id;
        std::string display, spoken;
    };
    // Id 24 is the last with a name. Ids outside the table give empty texts, not an error. The
    // spoken form adds an article for buttons and sticks but not for the D-pad.
    const Row rows[] = {{0, "Back", "The Back Button"},
                        {7, "Right Shoulder Button", "The Right Shoulder Button"},
                        {10, "D-Pad Left", "D-Pad Left"},
                        {16, "Left Stick Left", "The Left Stick to the Left"},
                        {21, "Right Stick Right", "The Right Stick to the Right"},
                        {23, "Click Right Stick", "Click The Right Stick"},
                        {24, "Not Set", "Not Set"},
                        {25, "", ""},
                        {-1, "", ""}};
    for (const Row& r : rows) {
        EXPECT_EQ(Controller::ButtonDisplayName(r.id), r.display) << r.id;
        EXPECT_EQ(Controller::ButtonNarrationName(r.id), r.spoken) << r.id;
    }
}

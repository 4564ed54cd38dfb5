/*
 * Checks the conversions from SDL axes to pad values, the rule for when a rumble request is sent,
 * and two pad sources. ScriptedPads plays back states given by the test and records motor writes;
 * SdlGamepads asks SDL itself and is expected to find no controller on the test machine. With the
 * scripted source a slot moves on by one step per Poll, and GetState reads the step reached.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/SdlGamepads.h"
#include "platform/ScriptedPads.h"

TEST(PlatformGamepads, AxesMapToPadRanges) {
    // The values fit a shift by 7 bits: 16384 gives 128 and 29000 gives 226. Scaling by 255/32767
    // and cutting off would give 127 for 16384 and 0 for 128. Negative values end at 0.
    const std::pair<int16_t, uint8_t> triggers[] = {{0, 0}, {32767, 255}, {-5, 0}, {128, 1}, {16384, 128}, {29000, 226}};
    for (auto [axis, value] : triggers) EXPECT_EQ(platform::PadTriggerFromAxis(axis), value) << axis;
    // The sign flips because SDL counts down as positive. Minus -32768 would be 32768, one more
    // than int16_t holds, so it stops at 32767.
    const std::pair<int16_t, int16_t> sticks[] = {{0, 0}, {-32768, 32767}, {32767, -32767}, {-100, 100}, {1, -1}};
    for (auto [axis, value] : sticks) EXPECT_EQ(platform::PadStickYFromAxis(axis), value) << axis;
}

TEST(PlatformGamepads, RumbleIsThrottledAndRefreshed) {
    using platform::SdlGamepads;
    // In the first row now is only 5 ms after sentAt, inside the 10 ms wait, yet the request is
    // due: while everSent is false, the old time and values do not count.
    struct Case {
        uint16_t strong, weak, sentStrong, sentWeak;
        bool everSent;
        uint32_t now, sentAt;
        bool due;
    };
    const Case cases[] = {
        {30000, 0, 0, 0, false, 5, 0, true},         // first request goes out
        {30000, 0, 20000, 0, true, 1005, 1000, false},  // changed within 10 ms: wait
        {30000, 0, 20000, 0, true, 1010, 1000, true},   // changed after 10 ms
        {30000, 0, 30000, 0, true, 1049, 1000, false},  // same and fresh
        {30000, 0, 30000, 0, true, 1050, 1000, true},   // same, refreshed before it runs out
        {0, 0, 0, 0, true, 5000, 1000, false},          // stopped stays stopped
        {0, 0, 30000, 9000, true, 1020, 1000, true},    // the stop is sent
        {10, 10, 10, 10, true, 5, 4294967290u, false},  // tick wrap: 11 ms is not 50
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlGamepads::RumbleDue(c.strong, c.weak, c.sentStrong, c.sentWeak, c.everSent, c.now, c.sentAt), c.due)
            << c.strong << " at " << c.now;
}

TEST(PlatformGamepads, ScriptedPadsReplayAndRecord) {
    platform::ScriptedPads pads;
    platform::PadState a;
    a.buttons = platform::kPadA;
    a.leftTrigger = 233;
    platform::PadState b = a;
    b.thumbLX = 29490;
    b.packetNumber = 1;
    // One entry per Poll; nullopt is a step with the pad unplugged, so slot 2 joins at the second
    // Poll.
    pads.script[0] = {a, b};
    pads.script[2] = {std::nullopt, a};

    platform::PadState state;
    EXPECT_EQ(pads.GetState(0, state), platform::kPadNotConnected);  // nothing polled yet
    pads.Poll();
    EXPECT_EQ(pads.GetState(0, state), platform::kPadConnected);
    EXPECT_EQ(state.leftTrigger, 233);
    EXPECT_EQ(pads.GetState(2, state), platform::kPadNotConnected);
    pads.Poll();
    pads.Poll();  // the last step stays
    EXPECT_EQ(pads.GetState(0, state), platform::kPadConnected);
    EXPECT_EQ(state.thumbLX, 29490);
    EXPECT_EQ(pads.GetState(2, state), platform::kPadConnected);
    EXPECT_EQ(pads.GetState(4, state), platform::kPadNotConnected);

    EXPECT_EQ(pads.SetMotors(0, 60000, 0), platform::kPadConnected);
    // The write is recorded below although the slot has no pad.
    EXPECT_EQ(pads.SetMotors(1, 0, 60000), platform::kPadNotConnected);
    const std::vector<platform::ScriptedPads::MotorWrite> writes = {{0, 60000, 0}, {1, 0, 60000}};
    EXPECT_EQ(pads.motorWrites, writes);
}

TEST(PlatformGamepads, SdlWithoutControllersReportsEverySlotEmpty) {
    platform::SdlGamepads pads;
    for (int pass = 0; pass < 3; ++pass) pads.Poll();
    platform::PadState state;
    // A marker to show that a failed GetState leaves the caller's state alone.
    state.buttons = 0x1234;
    // Starts and ends one outside the valid slots.
    for (int slot = -1; slot <= platform::kMaxPads; ++slot) {
        EXPECT_EQ(pads.GetState(slot, state), platform::kPadNotConnected);
        EXPECT_EQ(pads.SetMotors(slot, 1000, 1000), platform::kPadNotConnected);
    }
    EXPECT_EQ(state.buttons, 0x1234);  // untouched
    pads.Shutdown();
    pads.Poll();  // starts again after a shutdown
    EXPECT_EQ(pads.GetState(0, state), platform::kPadNotConnected);
    pads.Shutdown();
}

// SDL keeps its hints and subsystem state until it is quit whole; the pad
// source is its only user, so its shutdown leaves nothing of SDL behind.
TEST(PlatformGamepads, SdlShutdownQuitsSdlWhole) {
    platform::SdlGamepads pads;
    pads.Poll();
    // Without this the checks after the shutdown would also pass if SDL had not started at all.
    ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    pads.Shutdown();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), nullptr);
}

TEST(PlatformGamepads, OtherControllersHaveEightSlots) {
    EXPECT_EQ(platform::OtherControllerNames().size(), 8u);
}

/*
 * Polls the pads, turns each state into a mask of button ids and reports the differences between
 * two polls as press and release events. Poll also publishes connection flags, masks and raw axis
 * values as relaxed atomics, which GetAxis and ButtonMatches read. In the other direction, Rumble
 * only records a start and a duration, and the next Poll turns them into motor speeds. The
 * sensitivities are read afresh at each Poll, so a new setting takes effect without a restart.
 */
#include "core/Controller.h"

#include <algorithm>
#include <cmath>

#include "platform/Time.h"

namespace {

// Each value is atomic by itself but has no order relative to the others: a reader may see a new
// stick X beside an old stick Y.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Pad button bits and the ids they stand for.
struct DigitalButton {
    uint16_t bit;
    int id;
};
// Ids 12 to 21 are missing here because they come from triggers and sticks, which ButtonMask
// compares with thresholds.
constexpr DigitalButton kDigitalButtons[] = {
    {platform::kPadBack, 0},         {platform::kPadStart, 1},          {platform::kPadA, 2},
    {platform::kPadB, 3},            {platform::kPadX, 4},              {platform::kPadY, 5},
    {platform::kPadLeftShoulder, 6}, {platform::kPadRightShoulder, 7},  {platform::kPadDpadUp, 8},
    {platform::kPadDpadDown, 9},     {platform::kPadDpadLeft, 10},      {platform::kPadDpadRight, 11},
    {platform::kPadLeftThumb, 22},   {platform::kPadRightThumb, 23},
};

// Ids in the order a pad reports its changes: the pad's own bit order, then
// triggers and stick directions.
constexpr int kEventOrder[Controller::kButtonCount] = {2,  3,  4,  5,  8,  9,  10, 11, 1,  0,  6,  7,
                                                       22, 23, 12, 13, 14, 15, 17, 16, 18, 19, 21, 20};

struct ButtonName {
    const char* display;
    const char* spoken;
};
// Indexed by button id, so the rows must stay in id order; the extra last row is for kNotSet.
constexpr ButtonName kButtonNames[Controller::kButtonCount + 1] = {
    {"Back", "The Back Button"},
    {"Start", "The Start Button"},
    {"A", "The A Button"},
    {"B", "The B Button"},
    {"X", "The X Button"},
    {"Y", "The Y Button"},
    {"Left Shoulder Button", "The Left Shoulder Button"},
    {"Right Shoulder Button", "The Right Shoulder Button"},
    {"D-Pad Up", "D-Pad Up"},
    {"D-Pad Down", "D-Pad Down"},
    {"D-Pad Left", "D-Pad Left"},
    {"D-Pad Right", "D-Pad Right"},
    {"Left Trigger", "The Left Trigger"},
    {"Right Trigger", "The Right Trigger"},
    {"Left Stick Up", "The Left Stick Up"},
    {"Left Stick Down", "The Left Stick Down"},
    {"Left Stick Left", "The Left Stick to the Left"},
    {"Left Stick Right", "The Left Stick to the Right"},
    {"Right Stick Up", "The Right Stick Up"},
    {"Right Stick Down", "The Right Stick Down"},
    {"Right Stick Left", "The Right Stick to the Left"},
    {"Right Stick Right", "The Right Stick to the Right"},
    {"Click Left Stick", "Click The Left Stick"},
    {"Click Right Stick", "Click The Right Stick"},
    {"Not Set", "Not Set"},
};

bool ValidPad(int pad) { return pad >= 0 && pad < Controller::kPadCount; }

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

Controller::Thresholds Controller::ThresholdsFor(int triggerSensitivity, int thumbstickSensitivity) {
    // Single precision throughout, as the table of values was made.
    float t = std::clamp(static_cast<float>(triggerSensitivity - 1) * 0.25f, 0.0f, 1.0f);
    // Settings 1 to 5 map to 0 to 1, and values outside are clamped. Higher sensitivity means a
    // lower threshold: the trigger goes from 230 at 1 through 127 at 3 (127.5 floored) to 25 at 5.
    float s = std::clamp(static_cast<float>(thumbstickSensitivity - 1) * 0.25f, 0.0f, 1.0f);
    Thresholds result;
    result.trigger = static_cast<int>(std::floor(230.0f - t * 205.0f));
    result.leftStick = static_cast<int>(std::floor(29490.0f - s * 20856.1f));
    result.rightStick = static_cast<int>(std::floor(29490.0f - s * 19932.1f));
    return result;
}

// Analog parts must go strictly beyond their threshold. With a trigger threshold of 127, a left
// trigger at 127 is not held, while 128 sets bit 12, a mask of 4096. A diagonal stick sets two
// bits.
uint32_t Controller::ButtonMask(const platform::PadState& state, const Thresholds& th) {
    uint32_t mask = 0;
    for (const DigitalButton& b : kDigitalButtons)
        if (state.buttons & b.bit) mask |= 1u << b.id;
    auto set = [&mask](bool held, int id) {
        if (held) mask |= 1u << id;
    };
    set(state.leftTrigger > th.trigger, 12);
    set(state.rightTrigger > th.trigger, 13);
    set(state.thumbLY > th.leftStick, 14);
    set(state.thumbLY < -th.leftStick, 15);
    set(state.thumbLX < -th.leftStick, 16);
    set(state.thumbLX > th.leftStick, 17);
    set(state.thumbRY > th.rightStick, 18);
    set(state.thumbRY < -th.rightStick, 19);
    set(state.thumbRX < -th.rightStick, 20);
    set(state.thumbRX > th.rightStick, 21);
    return mask;
}

void Controller::Poll(std::vector<ControllerEvent>& events) {
    platform::GamepadSource& pads = platform::CurrentGamepads();
    pads.Poll();
    const uint32_t now = platform::TickCount32();
    const Thresholds th = ThresholdsFor(triggerSensitivity.load(kRelaxed), thumbstickSensitivity.load(kRelaxed));

    for (int pad = 0; pad < kPadCount; ++pad) {
        // Copied before the read, so the comparison below is between this poll and the last good
        // state.
        previousState[pad] = currentState[pad];
        platform::PadState state;
        const uint32_t status = pads.GetState(pad, state);
        if (status == platform::kPadNotConnected) {
            // The pad keeps its last state, so a pad pulled out while held
            // reads the same when it comes back.
            connected[pad].store(false, kRelaxed);
            continue;
        }
        // Any other status skips the pad but leaves its connection flag and mask as they were.
        if (status != platform::kPadConnected) continue;
        connected[pad].store(true, kRelaxed);
        currentState[pad] = state;

        const uint32_t mask = ButtonMask(state, th);
        // Rebuilt from the old state with the current thresholds, so changing a sensitivity while
        // the pad is still raises no events.
        const uint32_t before = ButtonMask(previousState[pad], th);
        pressedMask[pad].store(mask, kRelaxed);
        if (mask != before) {
            // The middle field is 0 for a press and 1 for a release. Moving from A (mask 4) to B
            // (mask 8) in one poll reports the release of id 2, then the press of id 3, following
            // kEventOrder.
            for (int id : kEventOrder) {
                const uint32_t bit = 1u << id;
                if ((mask & bit) && !(before & bit))
                    events.push_back({pad, 0, id});
                else if (!(mask & bit) && (before & bit))
                    events.push_back({pad, 1, id});
            }
        }
        DetectStyle(state, now);
        PublishAnalog(pad, state);
    }

    // Motors are set on each poll, which is what makes a rumble fade and finally stop.
    for (int pad = 0; pad < kPadCount; ++pad) {
        if (!connected[pad].load(kRelaxed)) continue;
        const uint16_t strong = MotorSpeed(now, strongStartMs[pad].load(kRelaxed), strongSeconds[pad].load(kRelaxed));
        const uint16_t weak = MotorSpeed(now, weakStartMs[pad].load(kRelaxed), weakSeconds[pad].load(kRelaxed));
        pads.SetMotors(pad, strong, weak);
    }
}

void Controller::DetectStyle(const platform::PadState& s, uint32_t nowMs) {
    // Arcade sticks report fixed values where a gamepad's analog parts wander.
    const bool digital = s.leftTrigger == 233 || s.rightTrigger == 233 || s.thumbLX == 29490 ||
                         s.thumbLX == -29492 || s.thumbRX == 29490 || s.thumbRX == -29492;
    if (digital) {
        digitalSeenMs = nowMs;
        digitalSeen = true;
    }
    // The ranges leave out rest, full travel and the fixed values above, so one trigger or stick
    // axis cannot count as both styles in the same poll.
    const bool analog = InRange(s.leftTrigger, 50, 200) || InRange(s.rightTrigger, 51, 199) ||
                        InRange(s.thumbLX, 7850, 27999) || InRange(s.thumbLX, -27999, -7850) ||
                        InRange(s.thumbRX, 8690, 27999) || InRange(s.thumbRX, -27999, -8690);
    if (analog) analogSeenMs = nowMs;
}

bool Controller::IsArcadeStyle() const {
    // The style holds until analog movement is seen at least a second after the last digital
    // value: with digital at 5000 ms, analog at 5900 keeps it and at 6000 ends it. Without
    // digitalSeen, two timestamps of 0 would pass the test.
    return digitalSeen && analogSeenMs < static_cast<uint32_t>(digitalSeenMs + 1000u);
}

// Stores raw values; GetAxis applies the dead zones and scaling when asked.
void Controller::PublishAnalog(int pad, const platform::PadState& s) {
    auto& a = m_Analog[pad];
    a[kLeftTrigger].store(s.leftTrigger, kRelaxed);
    a[kRightTrigger].store(s.rightTrigger, kRelaxed);
    a[kLeftX].store(s.thumbLX, kRelaxed);
    a[kLeftY].store(s.thumbLY, kRelaxed);
    a[kRightX].store(s.thumbRX, kRelaxed);
    a[kRightY].store(s.thumbRY, kRelaxed);
}

bool Controller::IsConnected(int pad) const { return ValidPad(pad) && connected[pad].load(kRelaxed); }

float Controller::GetAxis(int pad, int button) const {
    if (!IsConnected(pad)) return 0.0f;
    // Plain buttons give 1 whether held or not, so the caller must know of the press from
    // elsewhere.
    if (button >= 0 && button <= 11) return 1.0f;
    const auto& a = m_Analog[pad];
    // A stick at -32768 reaches a hair past 1; the amount stays within 0..1.
    auto left = [](int v, bool positive) {
        // The dead zone is subtracted, so the amount grows from 0 at its edge instead of jumping.
        if (positive) return v >= kLeftDeadZone ? std::min(1.0f, static_cast<float>(v - kLeftDeadZone) / 24918.0f) : 0.0f;
        return v <= -kLeftDeadZone ? std::min(1.0f, static_cast<float>(v + kLeftDeadZone) / -24918.0f) : 0.0f;
    };
    auto right = [](int v, bool positive) {
        // Here the dead zone is not subtracted: past its edge the amount starts at the stick's
        // full share, so 16384 gives about 0.5.
        if (positive) return v >= kRightDeadZone ? std::min(1.0f, static_cast<float>(v) / 32767.0f) : 0.0f;
        return v <= -kRightDeadZone ? std::min(1.0f, static_cast<float>(v) / -32767.0f) : 0.0f;
    };
    switch (button) {
        // Triggers have no dead zone here; a raw 51 gives 0.2.
        case 12: return static_cast<float>(a[kLeftTrigger].load(kRelaxed)) / 255.0f;
        case 13: return static_cast<float>(a[kRightTrigger].load(kRelaxed)) / 255.0f;
        case 14: return left(a[kLeftY].load(kRelaxed), true);
        case 15: return left(a[kLeftY].load(kRelaxed), false);
        case 16: return left(a[kLeftX].load(kRelaxed), false);
        case 17: return left(a[kLeftX].load(kRelaxed), true);
        case 18: return right(a[kRightY].load(kRelaxed), true);
        case 19: return right(a[kRightY].load(kRelaxed), false);
        case 20: return right(a[kRightX].load(kRelaxed), false);
        case 21: return right(a[kRightX].load(kRelaxed), true);
        default: return 0.0f;
    }
}

bool Controller::ButtonMatches(int pad, int eventButton, int boundButton) const {
    // A copy: the mask belongs to the input thread, which rebuilds it every poll.
    const uint32_t mask = ValidPad(pad) ? pressedMask[pad].load(kRelaxed) : 0u;
    // While D-pad up (id 8) is held, bindings to left and right do not match; the next line does
    // the same for up and down while left (id 10) is held.
    if ((boundButton == 10 || boundButton == 11) && (mask & (1u << 8))) return false;
    if ((boundButton == 8 || boundButton == 9) && (mask & (1u << 10))) return false;
    return eventButton == boundButton;
}

// A new call replaces the running rumble of that motor rather than adding to it; the two motors
// are timed separately.
void Controller::Rumble(int pad, bool strong, float seconds) {
    if (!IsConnected(pad)) return;
    const uint32_t now = platform::TickCount32();
    if (strong) {
        strongStartMs[pad].store(now, kRelaxed);
        strongSeconds[pad].store(seconds, kRelaxed);
    } else {
        weakStartMs[pad].store(now, kRelaxed);
        weakSeconds[pad].store(seconds, kRelaxed);
    }
}

uint16_t Controller::MotorSpeed(uint32_t nowMs, uint32_t startMs, float seconds) {
    // An idle motor (no duration, or a nonsense one) is still.
    if (!(seconds > 0.0f)) return 0;
    // Unsigned subtraction stays right when the millisecond counter wraps: a start of 4294967000
    // and a now of 500 give 796 ms.
    const float elapsed = static_cast<float>(nowMs - startMs) / 1000.0f;
    const float share = std::clamp(elapsed / seconds, 0.0f, 1.0f);
    // Fades linearly from full to nothing: half a second into a two-second rumble the share is
    // 0.25, leaving three quarters of kMotorFull. After the duration the clamp holds it at 0.
    return static_cast<uint16_t>(static_cast<float>(kMotorFull) - share * static_cast<float>(kMotorFull));
}

const char* Controller::ButtonDisplayName(int id) {
    // An id outside the table gives an empty string, not null, so the result can be used as text
    // unchecked.
    return id >= 0 && id <= kNotSet ? kButtonNames[id].display : "";
}

const char* Controller::ButtonNarrationName(int id) {
    return id >= 0 && id <= kNotSet ? kButtonNames[id].spoken : "";
}

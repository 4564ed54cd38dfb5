#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/InputEvents.h"
#include "platform/Gamepads.h"

// The four gamepads as 24 numbered buttons, their change events, arcade-style
// stick detection and the two rumble motors with their linear fade.
//
// Poll belongs to the input thread and is the only writer of the pad states,
// masks, connection flags and detection times. The main thread calls Rumble,
// GetAxis and ButtonMatches; what they share is held in relaxed atomics.
class Controller {
public:
    static constexpr int kPadCount = platform::kMaxPads;
    static constexpr int kButtonCount = 24;
    static constexpr int kNotSet = 24;
    // The XInput dead zones that GetAxis measures beyond.
    static constexpr int kLeftDeadZone = 7849;
    static constexpr int kRightDeadZone = 8689;
    static constexpr int kMotorFull = 60000;

    struct Thresholds {
        int trigger = 0;
        int leftStick = 0;
        int rightStick = 0;
    };
    // Thresholds for sensitivities 1..5 (other values clamp).
    static Thresholds ThresholdsFor(int triggerSensitivity, int thumbstickSensitivity);
    // Held buttons of a state as mask bits (1 << id).
    static uint32_t ButtonMask(const platform::PadState& state, const Thresholds& thresholds);

    // Reads all four pads, appends this poll's button changes, updates the
    // arcade-style detection and writes the motors of every connected pad.
    void Poll(std::vector<ControllerEvent>& events);

    // From the first digital-looking reading until an analog-looking one comes
    // more than 1000 ms after the last digital-looking one.
    bool IsArcadeStyle() const;

    // Analog amount 0..1 of a button (steering, prompts); 0 for a pad that is
    // out of range or not connected.
    float GetAxis(int pad, int button) const;

    // Whether a pad event's button counts as a bound button: a D-pad diagonal
    // held with up (or left) does not count for the cross direction.
    bool ButtonMatches(int pad, int eventButton, int boundButton) const;

    // Starts a motor fade of `seconds` on a connected pad; otherwise nothing.
    void Rumble(int pad, bool strong, float seconds);

    // Motor speed of a fade started at `startMs` lasting `seconds`, at `nowMs`.
    static uint16_t MotorSpeed(uint32_t nowMs, uint32_t startMs, float seconds);

    static const char* ButtonDisplayName(int id);
    static const char* ButtonNarrationName(int id);

    bool IsConnected(int pad) const;

    std::array<platform::PadState, kPadCount> previousState{};
    std::array<platform::PadState, kPadCount> currentState{};
    std::array<std::atomic<bool>, kPadCount> connected{};
    uint32_t digitalSeenMs = 0;
    bool digitalSeen = false;
    uint32_t analogSeenMs = 0;
    std::array<std::atomic<uint32_t>, kPadCount> pressedMask{};
    std::array<std::atomic<uint32_t>, kPadCount> strongStartMs{};
    std::array<std::atomic<uint32_t>, kPadCount> weakStartMs{};
    std::array<std::atomic<float>, kPadCount> strongSeconds{};
    std::array<std::atomic<float>, kPadCount> weakSeconds{};
    std::atomic<int> triggerSensitivity{3};
    std::atomic<int> thumbstickSensitivity{3};

private:
    // The analog readings GetAxis answers from, per pad: left and right trigger,
    // left x, y, right x, y.
    enum Analog { kLeftTrigger, kRightTrigger, kLeftX, kLeftY, kRightX, kRightY, kAnalogCount };
    std::array<std::array<std::atomic<int32_t>, kAnalogCount>, kPadCount> m_Analog{};

    void PublishAnalog(int pad, const platform::PadState& state);
    void DetectStyle(const platform::PadState& state, uint32_t nowMs);
};

#pragma once
#include <SFML/Window/Event.hpp>

#include <cstdint>

// A gamepad button change: pad 0..3, released 0 pressed / 1 released, button id 0..23.
struct ControllerEvent {
    int pad = 0;
    int released = 0;
    int button = 0;
    bool operator==(const ControllerEvent&) const = default;
};

// The modifier keys held at a key event, left and right apart.
enum KeyModifierBits : uint8_t {
    kModLControl = 1,
    kModRControl = 2,
    kModLShift = 4,
    kModRShift = 8,
    kModLAlt = 16,
    kModRAlt = 32,
};

// A key change or repeat from the input thread. A change carries the song time
// (samples) of the moment the key moved, in both fields; a repeat, made by the
// thread itself, the song times of the poll before and of its own poll.
struct TimedKeyEvent {
    int64_t previousSongTime = 0;
    int64_t songTime = 0;
    sf::Event event{};
    // The modifiers held as the key moved (its own change counted), which the
    // event's alt, control and shift flags sum up.
    uint8_t modifiers = 0;
    // Game clock (microseconds) of the moment the key moved.
    int64_t clockUs = 0;
};

// A gamepad change from the input thread, stamped like a key.
struct TimedControllerEvent {
    int64_t previousSongTime = 0;
    int64_t songTime = 0;
    ControllerEvent event;
};

// A mouse button (direction 4) or a motion direction (mouseButton -1;
// direction 0 up, 1 down, 2 left, 3 right) going down or up.
struct MouseInputEvent {
    int mouseButton = -1;
    int direction = 4;
    bool pressed = false;
    bool operator==(const MouseInputEvent&) const = default;
};

// What the input thread remembers of one key between polls.
struct KeyScanState {
    bool down = false;
    int downMs = 0;         // game clock when it went down
    int lastRepeatMs = -1;  // game clock of the last repeat; -1 before the first
};

// One entry of the mouse motion history: game clock and velocity.
struct MouseMotionSample {
    int ms = 0;
    float x = 0.0f;
    float y = 0.0f;
};

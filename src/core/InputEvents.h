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

// A key change or repeat from the input thread, with the song times (samples)
// of the poll before and of the poll that saw it: the real moment lies between.
struct TimedKeyEvent {
    int64_t previousSongTime = 0;
    int64_t songTime = 0;
    sf::Event event{};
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

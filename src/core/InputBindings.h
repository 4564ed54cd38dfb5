#pragma once
#include "core/InputEvents.h"
#include <string>

// A keyboard binding: SFML key code (-1 not set) and the modifiers it needs.
struct KeyBinding {
    int key = -1;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool operator==(const KeyBinding&) const = default;
    // "Shift+", "Ctrl+", "Alt+" (spoken: "Shift ", ...) for the set flags, then
    // the key's name; "NOT SET" for key -1, nothing for keys without a name.
    std::string ToString(bool spoken) const;
};

// A mouse binding: direction 0 up, 1 down, 2 left, 3 right, 4 none; SFML button or -1.
struct MouseBinding {
    int direction = 4;
    int mouseButton = -1;
    bool operator==(const MouseBinding&) const = default;
};

// A mouse binding matches an event with its button set and equal, or its
// direction set and equal; an unset binding never matches.
inline bool MouseBindingMatches(const MouseBinding& binding, const MouseInputEvent& event) {
    return (binding.mouseButton != -1 && binding.mouseButton == event.mouseButton) ||
           (binding.direction != 4 && binding.direction == event.direction);
}

// Gamepad button id of a binding that is not set.
constexpr int kControllerButtonNotSet = 24;

// Keyboard binding slots, in the order the Game keeps them.
namespace KeySlot {
constexpr int Button0 = 0;            // Button0..8
constexpr int ButtonAlternate0 = 9;   // ButtonAlternate0..8
constexpr int Editor0 = 18;           // the ten editor keys
constexpr int MoveLeft0 = 28;
constexpr int MoveLeft1 = 29;
constexpr int MoveRight0 = 30;
constexpr int MoveRight1 = 31;
constexpr int Boost0 = 32;
constexpr int Boost1 = 33;
constexpr int DedicatedHyper0 = 34;
constexpr int DedicatedHyper1 = 35;
constexpr int ItemHyper0 = 36;
constexpr int ItemHyper1 = 37;
constexpr int Pause = 38;
constexpr int NarrateHelp = 39;
constexpr int Count = 40;
}  // namespace KeySlot

// Gamepad binding slots.
namespace ControllerSlot {
constexpr int Button0 = 0;
constexpr int ButtonAlternate0 = 9;
constexpr int MoveLeft0 = 18;
constexpr int MoveLeft1 = 19;
constexpr int MoveRight0 = 20;
constexpr int MoveRight1 = 21;
constexpr int Boost0 = 22;
constexpr int Boost1 = 23;
constexpr int DedicatedHyper0 = 24;
constexpr int DedicatedHyper1 = 25;
constexpr int ItemHyper0 = 26;
constexpr int ItemHyper1 = 27;
constexpr int Pause = 28;
constexpr int NarrateHelp = 29;
constexpr int Count = 30;
}  // namespace ControllerSlot

// Mouse binding slots.
namespace MouseSlot {
constexpr int Button0 = 0;
constexpr int MoveLeft = 9;
constexpr int MoveRight = 10;
constexpr int MoveLeftAlternate = 11;
constexpr int MoveRightAlternate = 12;
constexpr int Boost = 13;
constexpr int DedicatedHyper = 14;
constexpr int Pause = 15;
constexpr int Count = 16;
}  // namespace MouseSlot

class Game;

// The default tables the bindings screens apply again: the keyboard defaults and
// the two gamepad layouts. Each writes only the slots its table names.
void ResetKeyboardBindings(Game& game);
void ResetControllerBindingsA(Game& game);
void ResetControllerBindingsB(Game& game);

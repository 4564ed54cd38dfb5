#pragma once
#include <array>

namespace platform {

// The X and Y axes of the other game controllers (SFML's joysticks, 8 slots),
// each -100..100, for steering by a joystick's axes. Main thread.
class JoystickAxisSource {
public:
    static constexpr unsigned kSlots = 8;
    virtual ~JoystickAxisSource() = default;
    // X and Y of a slot; 0, 0 for an empty or unknown slot.
    virtual void GetXY(unsigned slot, float& x, float& y) = 0;
};

JoystickAxisSource& CurrentJoystickAxes();
// Replaces the source; nullptr restores SFML's joysticks.
void SetJoystickAxisSource(JoystickAxisSource* source);

// Test source: axis values the test sets per slot.
class FakeJoystickAxes : public JoystickAxisSource {
public:
    void GetXY(unsigned slot, float& x, float& y) override {
        x = y = 0.0f;
        if (slot >= kSlots) return;
        x = axes[slot][0];
        y = axes[slot][1];
    }
    std::array<std::array<float, 2>, kSlots> axes{};
};

}  // namespace platform

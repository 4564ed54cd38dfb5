/*
 * Chooses between SFML's joysticks and a replacement source held in an atomic pointer, where null
 * means SFML. The pointer is not owned, so a replacement must stay alive while it is set.
 */
#include "platform/JoystickAxes.h"

#include <SFML/Window/Joystick.hpp>

#include <atomic>

namespace platform {

namespace {

class SfmlJoystickAxes : public JoystickAxisSource {
public:
    void GetXY(unsigned slot, float& x, float& y) override {
        x = y = 0.0f;
        // The zeros written above stand for a bad or disconnected slot.
        if (slot >= kSlots || !sf::Joystick::isConnected(slot)) return;
        x = sf::Joystick::getAxisPosition(slot, sf::Joystick::X);
        y = sf::Joystick::getAxisPosition(slot, sf::Joystick::Y);
    }
};

std::atomic<JoystickAxisSource*> g_JoystickAxes{nullptr};

}  // namespace

JoystickAxisSource& CurrentJoystickAxes() {
    static SfmlJoystickAxes real;
    JoystickAxisSource* source = g_JoystickAxes.load(std::memory_order_acquire);
    return source ? *source : real;
}

void SetJoystickAxisSource(JoystickAxisSource* source) { g_JoystickAxes.store(source, std::memory_order_release); }

}  // namespace platform

/*
 * Filters a window's events and ends each round of polling with at most one raw mouse record.
 * Callers poll until the answer is false; a per-thread flag carries the round's state between
 * calls.
 */
#include "platform/WindowEvents.h"

#include <SFML/Window/Window.hpp>

#include <atomic>

#include "platform/RawMouse.h"

namespace platform {

namespace {
std::atomic<bool> g_JoystickEvents{true};
thread_local bool t_RawRecordDone = false;

bool IsJoystickEvent(sf::Event::EventType type) {
    // Relies on SFML numbering its joystick events consecutively.
    return type >= sf::Event::JoystickButtonPressed && type <= sf::Event::JoystickDisconnected;
}
}  // namespace

void SetWindowJoystickEvents(bool enabled) { g_JoystickEvents.store(enabled, std::memory_order_relaxed); }

bool WindowJoystickEventsEnabled() { return g_JoystickEvents.load(std::memory_order_relaxed); }

bool PollWindowEvents(const std::function<bool(sf::Event&)>& poll, sf::Event& event) {
    while (poll(event)) {
        // A dropped event must not return false, or the caller would stop with events still
        // queued.
        if (!WindowJoystickEventsEnabled() && IsJoystickEvent(event.type)) continue;
        return true;
    }
    if (!t_RawRecordDone) {
        // Set before the motion is taken, so the next call that finds the queue empty ends the
        // round.
        t_RawRecordDone = true;
        int dx = 0, dy = 0;
        if (CurrentRawMouse().TakeMotion(dx, dy) && (dx != 0 || dy != 0)) {
            event = sf::Event{};
            event.type = static_cast<sf::Event::EventType>(kRawMouseEventType);
            event.mouseMove.x = dx;
            event.mouseMove.y = dy;
            return true;
        }
    }
    t_RawRecordDone = false;  // the next round of polling starts afresh
    return false;
}

bool PollWindowEvents(sf::Window& window, sf::Event& event) {
    return PollWindowEvents([&window](sf::Event& e) { return window.pollEvent(e); }, event);
}

}  // namespace platform

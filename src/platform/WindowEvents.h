#pragma once
#include <SFML/Window/Event.hpp>

#include <functional>

namespace sf {
class Window;
}

namespace platform {

// The kind of the raw mouse record PollWindowEvents appends (sf::Event::Count, 23);
// its dx and dy are in event.mouseMove.x and .y.
constexpr int kRawMouseEventType = sf::Event::Count;

// Whether SFML's joystick events (types 14 to 18) reach the game. Stock SFML
// cannot stop producing them, so while this is off PollWindowEvents drops them.
void SetWindowJoystickEvents(bool enabled);
bool WindowJoystickEventsEnabled();

// pollEvent with the joystick filter, and, once the window's queue is empty, one
// raw mouse record when the raw mouse moved. Main thread only.
bool PollWindowEvents(sf::Window& window, sf::Event& event);
// The same over any event source (tests).
bool PollWindowEvents(const std::function<bool(sf::Event&)>& poll, sf::Event& event);

}  // namespace platform

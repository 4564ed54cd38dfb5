// The main loop's window-event step: focus, resize and close from the window;
// keys come from the input thread instead.
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Mouse.hpp>

#include <cmath>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MainLoop.h"
#include "core/RelaxedAccess.h"
#include "editors/Editor.h"
#include "race/Car.h"
#include "platform/WindowEvents.h"

namespace {
// During a race without mouse or joystick options the window is polled five times a second.
constexpr int32_t kTimedPollMs = 200;
}  // namespace

// Drains the window's event queue into the frame's event list and applies focus, resize and close
// on the way. PollWindowEventsStep polls at once when a screen, pause or direct input needs it,
// and otherwise on a timer. Losing focus pauses a running song where a restart is allowed, except
// in a course; regaining it releases the buttons the game still believes are held. The cursor
// reappears here after enough movement, measured from the last position that the keyboard and pad
// code stored.
void OnWindowFocusChanged(Game& game, bool gained) {
    if (!gained) {
        Logger::Get() << "LOST FOCUS\n";
        // Without a song there is nothing to pause.
        if (t_CurrentSong && !game.m_SongFinished.load() && !game.m_CurrentCourse && game.CanRestart())
            game.Pause(true, true, false);
        game.m_WindowHasFocus.store(false, std::memory_order_relaxed);
        return;
    }
    Logger::Get() << "GAINED FOCUS\n";
    // Releases that came while away never arrived.
    for (Car& rig : game.m_PlayerRigs)
        for (bool& held : rig.m_ButtonHeld) RelaxedStore(held, false);
    for (bool& held : g_EditorMouseHeld) held = false;
    game.m_WindowHasFocus.store(true, std::memory_order_relaxed);
}

void Game::PollWindowEventsStep() {
    // The request is consumed even when there is no window, so it cannot hide the cursor later.
    if (m_HideCursorRequested.exchange(false, std::memory_order_relaxed)) {
        m_CursorShown = false;
        if (m_Window) m_Window->setMouseCursorVisible(false);
    }
    if (!m_Window) return;

    bool poll = m_CurrentScreen || IsPaused() || m_EnableDirectInputButtons || m_EnableDirectInputAxes ||
                m_EnableMouseDirectionalInput;
    const int32_t now = GetClockMilliseconds();
    // The stamp is renewed only when the interval has run out, so polls made for other reasons do
    // not postpone the timed one.
    if (now - m_LastWindowPollMs > kTimedPollMs) {
        m_LastWindowPollMs = now;
        poll = true;
    }
    if (!poll) return;

    sf::Event event;
    while (platform::PollWindowEvents(*m_Window, event)) {
        // The raw mouse type lies outside SFML's own event types, hence the integer comparison.
        // Movement is summed, since one poll can deliver several such events.
        if (static_cast<int>(event.type) == platform::kRawMouseEventType) {
            m_RawMouseSum[0] += event.mouseMove.x;
            m_RawMouseSum[1] += event.mouseMove.y;
        }
        // Key events are dropped before reaching m_FrameEvents; otherwise a key press would be
        // seen twice.
        if (event.type == sf::Event::KeyPressed || event.type == sf::Event::KeyReleased) continue;
        if (event.type == sf::Event::MouseMoved && (m_CurrentScreen || IsPaused())) {
            const sf::Vector2i at = sf::Mouse::getPosition();
            const float dx = static_cast<float>(at.x - m_LastMouseX.load(std::memory_order_relaxed));
            const float dy = static_cast<float>(at.y - m_LastMouseY.load(std::memory_order_relaxed));
            // The mouse must move more than one hundredth of the window height, 10.8 pixels at
            // 1080, so a small nudge does not bring the cursor back.
            const float threshold = 0.01f * static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
            if (std::sqrt(dx * dx + dy * dy) > threshold) {
                m_Window->setMouseCursorVisible(true);
                m_CursorShown = true;
                // Widgets hover and take clicks only while the mouse is in use.
                m_MouseActive.store(true, std::memory_order_relaxed);
            }
        }
        // While input is not accepted, mouse movement is withheld from the frame's events, but
        // clicks and other events still pass.
        if (!(event.type == sf::Event::MouseMoved && !m_InputAccepted.load(std::memory_order_relaxed)))
            m_FrameEvents.push_back(event);

        switch (event.type) {
            case sf::Event::Closed: RequestQuit(false); break;
            case sf::Event::Resized:
                // The stored size is the plain window's, so fullscreen and maximized sizes must
                // not overwrite it.
                if (!m_Fullscreen && !m_Maximized) {
                    m_WindowW = static_cast<float>(event.size.width);
                    m_WindowH = static_cast<float>(event.size.height);
                }
                // The view follows the new size one to one; otherwise SFML would stretch the old
                // view over the window.
                m_Window->setView(sf::View(sf::FloatRect(0.0f, 0.0f, static_cast<float>(event.size.width),
                                                         static_cast<float>(event.size.height))));
                break;
            case sf::Event::LostFocus:
                OnWindowFocusChanged(*this, false);
                break;
            case sf::Event::GainedFocus:
                OnWindowFocusChanged(*this, true);
                break;
            default: break;
        }
    }
}

// The input polling thread: keyboard and gamepads scanned about once a
// millisecond, every change stamped with song time and queued for the main loop.
#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "platform/Gamepads.h"
#include "platform/Keyboard.h"
#include "platform/MousePosition.h"
#include "platform/Thread.h"
#include "platform/Time.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Modifiers never repeat; the system keys do.
bool Repeats(int key) {
    using K = sf::Keyboard;
    switch (key) {
        case K::LControl:
        case K::LShift:
        case K::LAlt:
        case K::RControl:
        case K::RShift:
        case K::RAlt: return false;
        default: return true;
    }
}

sf::Event KeyEvent(bool pressed, int key, bool alt, bool control, bool shift) {
    sf::Event event{};
    event.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    event.key.code = static_cast<sf::Keyboard::Key>(key);
    event.key.alt = alt;
    event.key.control = control;
    event.key.shift = shift;
    event.key.system = false;
    return event;
}

}  // namespace

void Game::InputPollingThread() {
    platform::SetCurrentThreadName("input");
    InputPollState state;
    state.padEvents.reserve(4 * Controller::kButtonCount);
    while (!g_QuitInputThread.load()) {
        InputPoll(state);
        InputPollSleep();
    }
    // The motors stop and SDL lets the pads go on the thread that opened them.
    platform::CurrentGamepads().Shutdown();
}

void Game::InputPoll(InputPollState& state) {
    const int32_t now = GetClockMilliseconds();

    const int32_t priority = m_InputThreadPriority.load(kRelaxed);
    if (priority != state.appliedPriority) {
        switch (priority) {
            case 0: platform::SetCurrentThreadPriority(platform::ThreadPriority::Normal); break;
            case 1: platform::SetCurrentThreadPriority(platform::ThreadPriority::AboveNormal); break;
            case 2: platform::SetCurrentThreadPriority(platform::ThreadPriority::Highest); break;
            default: break;  // not a level: ignored
        }
        state.appliedPriority = priority;
    }

    const int64_t songTime = GetSongTimeSamples();

    if (m_InputAccepted.load(kRelaxed)) {
        bool inputUsed = false;

        state.padEvents.clear();
        m_Controller.Poll(state.padEvents);
        if (!state.padEvents.empty()) {
            m_LastInputDevice.store(m_Controller.IsArcadeStyle() ? 2 : 1, kRelaxed);
            inputUsed = true;
            for (const ControllerEvent& event : state.padEvents)
                m_ControllerEvents.enqueue({state.previousSongTime, songTime, event});
        }

        // One keymap read per poll: a round trip per key would not fit in 1 ms.
        platform::KeyboardState keys;
        platform::KeyboardSnapshot(keys);
        using K = sf::Keyboard;
        const bool control = keys.down[K::LControl] || keys.down[K::RControl];
        const bool shift = keys.down[K::LShift] || keys.down[K::RShift];
        const bool alt = keys.down[K::LAlt] || keys.down[K::RAlt];
        const bool repeatOn = m_KeyRepeatEnabled.load(kRelaxed);

        for (int key = 0; key < platform::kKeyCount; ++key) {
            KeyScanState& scan = m_KeyScanStates[key];
            const bool down = keys.down[key];
            if (down != scan.down) {
                scan.down = down;
                state.repeatAlt = alt;
                state.repeatControl = control;
                state.repeatShift = shift;
                // Alt+Tab and Shift+Tab belong to the desktop and the dialogs.
                if (!(key == K::Tab && (alt || shift))) {
                    // Before the event: the main loop narrates from it, naming this device's keys.
                    m_LastInputDevice.store(0, kRelaxed);
                    m_KeyboardEvents.enqueue({state.previousSongTime, songTime, KeyEvent(down, key, alt, control, shift)});
                    inputUsed = true;
                }
                if (down) {
                    scan.lastRepeatMs = -1;
                    scan.downMs = now;
                }
            }
            if (repeatOn && down && Repeats(key)) {
                const bool first = scan.lastRepeatMs == -1;
                const int32_t since = now - (first ? scan.downMs : scan.lastRepeatMs);
                if (since > (first ? m_KeyRepeatDelayMs : m_KeyRepeatIntervalMs)) {
                    scan.lastRepeatMs = now;
                    m_KeyboardEvents.enqueue({state.previousSongTime, songTime,
                                              KeyEvent(true, key, state.repeatAlt, state.repeatControl,
                                                       state.repeatShift)});
                }
            }
        }

        // What is held now, for the main thread's held-button questions.
        uint64_t held[2] = {0, 0};
        for (int key = 0; key < platform::kKeyCount && key < 128; ++key)
            if (keys.down[key]) held[key / 64] |= uint64_t{1} << (key % 64);
        m_HeldKeyBits[0].store(held[0], kRelaxed);
        m_HeldKeyBits[1].store(held[1], kRelaxed);

        if (inputUsed) {
            // The pointer gives way to keys and pads until the mouse moves off here.
            m_HideCursorRequested.store(true, kRelaxed);
            m_MouseActive.store(false, kRelaxed);
            int x = 0, y = 0;
            if (platform::CurrentMousePosition().GetPosition(x, y)) {
                m_LastMouseX.store(x, kRelaxed);
                m_LastMouseY.store(y, kRelaxed);
            }
        }
    } else {
        m_HeldKeyBits[0].store(0, kRelaxed);
        m_HeldKeyBits[1].store(0, kRelaxed);
    }
    state.previousSongTime = songTime;
}

void Game::InputPollSleep() {
    const bool focus = m_WindowHasFocus.load(kRelaxed);
    int32_t period = focus ? m_InputThreadSleepMs.load(kRelaxed) : 50;
    if (m_InputPollOnMenuScreen.load(kRelaxed)) period = 5;
    if (period < 0) period = 0;
    if (!focus) platform::SleepMs(50);
    platform::SleepMs(static_cast<uint32_t>(period));
}

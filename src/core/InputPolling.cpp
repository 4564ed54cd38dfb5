// The input polling thread: every key and focus change the keyboard reported
// since the last poll, in order and stamped with its own time, then the
// gamepads, about once a millisecond, queued for the main loop.
#include <SFML/Window/Keyboard.hpp>

#include <array>

#include "core/Game.h"
#include "core/Logger.h"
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

uint8_t ModifierBit(int key) {
    using K = sf::Keyboard;
    switch (key) {
        case K::LControl: return kModLControl;
        case K::RControl: return kModRControl;
        case K::LShift: return kModLShift;
        case K::RShift: return kModRShift;
        case K::LAlt: return kModLAlt;
        case K::RAlt: return kModRAlt;
        default: return 0;
    }
}

sf::Event KeyEvent(bool pressed, int key, uint8_t modifiers) {
    sf::Event event{};
    event.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    event.key.code = static_cast<sf::Keyboard::Key>(key);
    event.key.alt = (modifiers & (kModLAlt | kModRAlt)) != 0;
    event.key.control = (modifiers & (kModLControl | kModRControl)) != 0;
    event.key.shift = (modifiers & (kModLShift | kModRShift)) != 0;
    event.key.system = false;
    return event;
}

}  // namespace

void Game::InputPollingThread() {
    platform::SetCurrentThreadName("input");
    InputPollState state;
    state.padEvents.reserve(4 * Controller::kButtonCount);
    state.keyInput.reserve(64);
    // The pads' library takes a while to start; it starts before the first poll,
    // while keys wait in the keyboard's own queue.
    // The source started here is the one shut down here, even if another was
    // put in its place meanwhile: SDL's state would otherwise outlive the game.
    platform::GamepadSource& pads = platform::CurrentGamepads();
    pads.Start();
    while (!g_QuitInputThread.load()) {
        InputPoll(state);
        InputPollSleep(state);
    }
    // The motors stop and SDL lets the pads go on the thread that opened them.
    pads.Shutdown();
}

void Game::ApplyKeyChange(InputPollState& state, int key, bool down, uint64_t stampUs) {
    KeyScanState& scan = m_KeyScanStates[key];
    if (scan.down == down) return;
    scan.down = down;
    if (const uint8_t bit = ModifierBit(key)) state.modifiers = down ? state.modifiers | bit : state.modifiers & ~bit;
    state.repeatModifiers = state.modifiers;
    const int64_t clockUs = static_cast<int64_t>(stampUs - m_ClockStartUs);
    using K = sf::Keyboard;
    const bool altOrShift = (state.modifiers & (kModLAlt | kModRAlt | kModLShift | kModRShift)) != 0;
    // Alt+Tab and Shift+Tab belong to the desktop and the dialogs.
    if (!(key == K::Tab && altOrShift)) {
        // Before the event: the main loop narrates from it, naming this device's keys.
        m_LastInputDevice.store(0, kRelaxed);
        // The key's own moment, not the poll's: both stamps are that moment.
        const int64_t songTime = SongTimeAtClock(clockUs);
        m_KeyboardEvents.enqueue({songTime, songTime, KeyEvent(down, key, state.modifiers), state.modifiers, clockUs});
        state.inputUsed = true;
    }
    if (down) {
        scan.lastRepeatMs = -1;
        scan.downMs = static_cast<int>(clockUs / 1000);
    }
}

void Game::ResyncHeldKeys(InputPollState& state, size_t from, uint64_t stampUs, const platform::KeyboardState& held) {
    // A key that moves again later in this batch was, just before that, in the
    // opposite state; any other is as the keyboard says now.
    std::array<int8_t, platform::kKeyCount> next;
    next.fill(-1);
    for (size_t i = state.keyInput.size(); i-- > from;) {
        const platform::KeyboardInput& input = state.keyInput[i];
        if (input.kind == platform::KeyboardInput::KeyChange) next[input.key] = input.down ? 1 : 0;
    }
    for (int key = 0; key < platform::kKeyCount; ++key) {
        const bool down = next[key] >= 0 ? next[key] == 0 : held.down[key];
        ApplyKeyChange(state, key, down, stampUs);
    }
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

    // Whatever happened before this moment is taken by this poll.
    const int64_t pollStartUs = GetClockMicroseconds();
    const int64_t songTime = SongTimeAtClock(pollStartUs);
    state.inputUsed = false;

    // Everything the keyboard reported since the last poll, in order: a press and
    // its release both count however close together they came.
    platform::KeyboardSource& keyboard = platform::CurrentKeyboard();
    state.keyInput.clear();
    keyboard.TakeInput(state.keyInput);
    const std::optional<bool> known = keyboard.Focus();
    const bool focusedBefore = state.focused;
    bool resyncFirst = false;
    if (!known) {
        // A keyboard that cannot tell the focus follows the main loop's.
        const bool accepted = m_InputAccepted.load(kRelaxed);
        resyncFirst = accepted && !state.focused;
        state.focused = accepted;
    }
    bool focusReturns = resyncFirst;
    for (const platform::KeyboardInput& input : state.keyInput)
        focusReturns = focusReturns || input.kind == platform::KeyboardInput::FocusGained;
    platform::KeyboardState held;
    if (focusReturns) {
        // The keymap, then what came before its answer: together they say what
        // happened while the window was away.
        if (!keyboard.Snapshot(held)) focusReturns = resyncFirst = false;
        keyboard.TakeInput(state.keyInput);
    }
    const uint64_t pollUs = m_ClockStartUs + static_cast<uint64_t>(GetClockMicroseconds());
    if (resyncFirst) ResyncHeldKeys(state, 0, pollUs, held);
    for (size_t i = 0; i < state.keyInput.size(); ++i) {
        const platform::KeyboardInput& input = state.keyInput[i];
        switch (input.kind) {
            case platform::KeyboardInput::FocusLost: state.focused = false; break;
            case platform::KeyboardInput::FocusGained:
                state.focused = true;
                if (focusReturns) ResyncHeldKeys(state, i + 1, input.stampUs, held);
                break;
            case platform::KeyboardInput::KeyChange:
                // Away from the window keys do nothing; focus coming back sets them right.
                if (state.focused) ApplyKeyChange(state, input.key, input.down, input.stampUs);
                break;
        }
    }
    // A keyboard that knows the focus has the last word, also before its first event.
    if (const std::optional<bool> focus = keyboard.Focus()) state.focused = *focus;
    // The thread's own view, for a log that says why a key did nothing.
    if (state.focused != focusedBefore)
        Logger::Get() << (state.focused ? "input: keys taken (focus in)\n" : "input: keys ignored (focus out)\n");

    if (state.focused) {
        state.padEvents.clear();
        m_Controller.Poll(state.padEvents);
        if (!state.padEvents.empty()) {
            // A key of the same poll still wins: it came in first, but the pad
            // is only looked at now.
            if (!state.inputUsed) m_LastInputDevice.store(m_Controller.IsArcadeStyle() ? 2 : 1, kRelaxed);
            state.inputUsed = true;
            for (const ControllerEvent& event : state.padEvents)
                m_ControllerEvents.enqueue({state.previousSongTime, songTime, event});
        }

        // The game's own repeat, at this poll.
        const bool repeatOn = m_KeyRepeatEnabled.load(kRelaxed);
        for (int key = 0; key < platform::kKeyCount && repeatOn; ++key) {
            KeyScanState& scan = m_KeyScanStates[key];
            if (!scan.down || !Repeats(key)) continue;
            const bool first = scan.lastRepeatMs == -1;
            const int32_t since = now - (first ? scan.downMs : scan.lastRepeatMs);
            if (since > (first ? m_KeyRepeatDelayMs : m_KeyRepeatIntervalMs)) {
                scan.lastRepeatMs = now;
                m_KeyboardEvents.enqueue({state.previousSongTime, songTime, KeyEvent(true, key, state.repeatModifiers),
                                          state.repeatModifiers, static_cast<int64_t>(now) * 1000});
            }
        }

        // What is held now, for the main thread's held-button questions.
        uint64_t bits[2] = {0, 0};
        for (int key = 0; key < platform::kKeyCount && key < 128; ++key)
            if (m_KeyScanStates[key].down) bits[key / 64] |= uint64_t{1} << (key % 64);
        m_HeldKeyBits[0].store(bits[0], kRelaxed);
        m_HeldKeyBits[1].store(bits[1], kRelaxed);
    } else {
        m_HeldKeyBits[0].store(0, kRelaxed);
        m_HeldKeyBits[1].store(0, kRelaxed);
    }

    if (state.inputUsed) {
        // The pointer gives way to keys and pads until the mouse moves off here.
        m_HideCursorRequested.store(true, kRelaxed);
        m_MouseActive.store(false, kRelaxed);
        int x = 0, y = 0;
        if (platform::CurrentMousePosition().GetPosition(x, y)) {
            m_LastMouseX.store(x, kRelaxed);
            m_LastMouseY.store(y, kRelaxed);
        }
    }
    state.previousSongTime = songTime;
    // After the events: the main loop reads this before it takes them.
    m_InputPolledThroughUs.store(pollStartUs, std::memory_order_release);
}

void Game::InputPollSleep(const InputPollState& state) {
    const bool focus = state.focused;
    int32_t period = focus ? m_InputThreadSleepMs.load(kRelaxed) : 50;
    if (m_InputPollOnMenuScreen.load(kRelaxed)) period = 5;
    if (period < 0) period = 0;
    platform::KeyboardSource& keyboard = platform::CurrentKeyboard();
    // Away from the window the thread rests longer, but wakes for the focus
    // coming back (or a key) at once.
    if (!focus && keyboard.WaitForInput(50)) return;
    keyboard.WaitForInput(static_cast<uint32_t>(period));
}

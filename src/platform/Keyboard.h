#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// Key codes are SFML 2.5's sf::Keyboard::Key values (A 0 ... LControl 37 ...
// Tab 60 ... Pause 100); KeyCount is 101.
constexpr int kKeyCount = 101;

struct KeyboardState {
    std::array<bool, kKeyCount> down{};
};

// One thing the keyboard reported, in the order it happened: a key going down
// or up, or the game window gaining or losing the keyboard focus.
struct KeyboardInput {
    enum Kind : uint8_t { KeyChange, FocusGained, FocusLost };
    Kind kind = KeyChange;
    int key = -1;
    bool down = false;
    // When it happened, on the platform clock (CurrentClock().NowMicroseconds()).
    uint64_t stampUs = 0;
};

// Where keys come from: the X server's key events, or a test's key array.
class KeyboardSource {
public:
    virtual ~KeyboardSource() = default;
    // The keys held now; false (all keys up) when the state cannot be read.
    virtual bool Snapshot(KeyboardState& state) = 0;
    // Appends every key and focus change that arrived since the last call, in order.
    virtual void TakeInput(std::vector<KeyboardInput>& out) = 0;
    // Whether the game window has the keyboard focus, when the source knows it.
    virtual std::optional<bool> Focus() { return std::nullopt; }
    // Rests up to `ms`; true when input is waiting (a source that can tell
    // returns as soon as something arrives).
    virtual bool WaitForInput(uint32_t ms);
};

// Every key at once: one keymap query instead of a round trip per key.
bool KeyboardSnapshot(KeyboardState& state);

// The source the input thread reads: a test's, or the X server's.
KeyboardSource& CurrentKeyboard();

// Replaces the source; nullptr restores the X server.
void SetKeyboardSource(KeyboardSource* source);

// Starts taking the key and focus events of `window` (an X window id; 0 takes
// them at the root window) on a connection of the input thread's own, before
// that thread starts, so no key sent from then on is lost. False without a
// display or XInput 2. Main thread.
bool ListenForKeys(unsigned long window);
// Lets the window's events go and closes that connection (after the input
// thread has ended).
void StopListeningForKeys();

// Test source: a key array the test sets. Each change of a key is reported once,
// stamped with the clock of the moment it was made.
class FakeKeyboard : public KeyboardSource {
public:
    bool Snapshot(KeyboardState& state) override;
    void TakeInput(std::vector<KeyboardInput>& out) override;
    std::optional<bool> Focus() override;
    void Hold(int key, bool down);
    // A press and its release, both taken by the same poll: a quick tap whose
    // length never depends on when the caller runs again.
    void Tap(int key);
    // Focus events, as a window manager would send them.
    void SetFocus(bool focused);

    bool available = true;

private:
    std::mutex m_Mutex;
    KeyboardState m_Keys;
    std::vector<KeyboardInput> m_Pending;
    std::optional<bool> m_Focus;
};

}  // namespace platform

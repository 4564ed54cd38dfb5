#pragma once
#include <array>
#include <mutex>

namespace platform {

// Key codes are SFML 2.5's sf::Keyboard::Key values (A 0 ... LControl 37 ...
// Tab 60 ... Pause 100); KeyCount is 101.
constexpr int kKeyCount = 101;

struct KeyboardState {
    std::array<bool, kKeyCount> down{};
};

// Where key state comes from: the X server, or a test's key array.
class KeyboardSource {
public:
    virtual ~KeyboardSource() = default;
    // Fills `state`; false (all keys up) when the state cannot be read.
    virtual bool Snapshot(KeyboardState& state) = 0;
};

// Every key at once: one keymap query instead of a round trip per key, so the
// input thread's 1 ms poll holds.
bool KeyboardSnapshot(KeyboardState& state);

// Replaces the source; nullptr restores the X server.
void SetKeyboardSource(KeyboardSource* source);

// Test source: a key array the test sets (through Hold while an input thread
// takes snapshots).
class FakeKeyboard : public KeyboardSource {
public:
    bool Snapshot(KeyboardState& state) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        state = keys;
        return available;
    }
    void Hold(int key, bool down) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        keys.down[key] = down;
    }
    KeyboardState keys;
    bool available = true;

private:
    std::mutex m_Mutex;
};

}  // namespace platform

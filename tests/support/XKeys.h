#pragma once
// Keys typed through the X server's test extension on a connection of the
// test's own, as a user types them, and what the server says of them. Xlib stays
// out of this header: its names clash with the game's (Screen, None, Status).
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace testsupport {

class XKeys {
public:
    // On $DISPLAY. One thread at a time uses an object.
    XKeys();
    ~XKeys();
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;

    // A display and the test extension are there.
    bool Ready() const;
    // A small window of our own, shown and given the keyboard focus: keys go to
    // it whatever else is on the screen. Its X id; 0 on failure. A second call
    // destroys the first window before it opens the next.
    unsigned long OpenFocusedWindow();
    // Presses or releases the key of an X keysym name ("k", "Control_L", "F10")
    // and sends it at once.
    void Key(const char* keysym, bool down);
    // Starts hearing raw key presses (the server's own time of each).
    bool ListenForRawPresses();
    // The raw presses heard since the last call: {keycode, server ms}.
    std::vector<std::pair<unsigned, uint32_t>> TakeRawPresses();
    // The keycode of a keysym name.
    unsigned Keycode(const char* keysym);
    // The server's time now, by a round trip: its answer, and the local clock
    // (steady, microseconds) before and after.
    bool ServerTime(uint32_t& serverMs, uint64_t& sentUs, uint64_t& receivedUs);

private:
    _XDisplay* m_Display = nullptr;
    void* m_XTest = nullptr;
    int (*m_FakeKey)(_XDisplay*, unsigned, int, unsigned long) = nullptr;
    unsigned long m_Window = 0;
    int m_Opcode = 0;
    bool m_Raw = false;
    std::vector<std::pair<unsigned, uint32_t>> m_Presses;
};

}  // namespace testsupport

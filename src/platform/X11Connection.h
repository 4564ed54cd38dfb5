#pragma once
#include <mutex>

struct _XDisplay;

namespace platform {

// The layer's own connection to the X server (SFML keeps its connection to
// itself). Opened on first use; every use holds its mutex through an X11Session.
// Without a display (no DISPLAY, or the server refuses) there is no connection
// and every X-backed service falls back.
class X11Connection {
public:
    static X11Connection& Instance();

    bool Available();

    // Tests: close the connection and, when `disabled`, behave as if there were no display.
    void ResetForTests(bool disabled);

private:
    friend class X11Session;
    _XDisplay* OpenLocked();

    std::mutex m_Mutex;
    _XDisplay* m_Display = nullptr;
    unsigned m_Generation = 0;  // bumped on every open
    bool m_Tried = false;
    bool m_Disabled = false;
};

// Holds the connection for a scope. `Display()` is null without a display.
class X11Session {
public:
    X11Session();
    _XDisplay* Display() const { return m_Display; }
    // Changes whenever the connection is reopened (state tied to it is then stale).
    unsigned Generation() const { return m_Generation; }
    explicit operator bool() const { return m_Display != nullptr; }

private:
    std::unique_lock<std::mutex> m_Lock;
    _XDisplay* m_Display;
    unsigned m_Generation;
};

// Installs the X error handler that logs instead of ending the process. It is
// process-wide, so it covers SFML's connection too; main calls it after XInitThreads.
void InstallXErrorHandler();

// A display can be reached.
bool HasDisplay();

}  // namespace platform

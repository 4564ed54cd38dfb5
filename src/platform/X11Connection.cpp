/*
 * Keeps one shared X display connection, opened on first need and guarded by one mutex. An
 * X11Session takes that mutex, then opens or reuses the display and copies its pointer and
 * generation, so the holder has the connection to itself until the session ends. The mutex is not
 * recursive: a thread holding a session must not call HasDisplay or create a second one.
 */
#include "platform/X11Connection.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/LocaleLock.h"
#include "platform/PlatformLog.h"

namespace platform {

namespace {

int LoggingErrorHandler(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    char line[400];
    std::snprintf(line, sizeof(line), "X error: %s (request %u.%u, resource 0x%lx)\n", text,
                  static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
                  static_cast<unsigned long>(error->resourceid));
    Log(line);
    // Xlib ignores this value; returning at all keeps the process alive, since its default handler
    // exits.
    return 0;
}

}  // namespace

void InstallXErrorHandler() { XSetErrorHandler(&LoggingErrorHandler); }

X11Connection& X11Connection::Instance() {
    static X11Connection connection;
    return connection;
}

_XDisplay* X11Connection::OpenLocked() {
    // After a failed attempt this returns null until ResetForTests clears m_Tried.
    if (m_Display || m_Tried || m_Disabled) return m_Display;
    m_Tried = true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    InstallXErrorHandler();
    {
        LocaleLock locale;
        m_Display = XOpenDisplay(nullptr);
    }
    // Counts failed attempts too.
    ++m_Generation;
    if (!m_Display) Log(std::string("X: cannot open display ") + name + "; keyboard, raw mouse and window state fall back\n");
    return m_Display;
}

bool X11Connection::Available() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return OpenLocked() != nullptr;
}

void X11Connection::ResetForTests(bool disabled) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Display) XCloseDisplay(m_Display);
    m_Display = nullptr;
    m_Tried = false;
    m_Disabled = disabled;
}

X11Session::X11Session() : m_Lock(X11Connection::Instance().m_Mutex) {
    m_Display = X11Connection::Instance().OpenLocked();
    m_Generation = X11Connection::Instance().m_Generation;
}

bool HasDisplay() { return X11Connection::Instance().Available(); }

}  // namespace platform

/*
 * Drives the keyboard of an X server over a private connection and reads back what the server made
 * of the keys. The fake-key function is looked up at run time, so typing depends on both the
 * connection and that lookup, while the other calls need just the connection. Raw presses are
 * collected only after listening has been switched on. All replies arrive in one event queue:
 * draining it for presses discards whatever else is there, whereas the clock query picks out
 * property events of its own window and leaves presses queued.
 */
#include "support/XKeys.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace testsupport {

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

uint64_t SteadyUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
}  // namespace

XKeys::XKeys() {
    m_Display = XOpenDisplay(nullptr);
    // The test extension's library is there at run time; its header need not be.
    m_XTest = dlopen("libXtst.so.6", RTLD_NOW);
    if (m_XTest)
        m_FakeKey = reinterpret_cast<int (*)(_XDisplay*, unsigned, int, unsigned long)>(
            dlsym(m_XTest, "XTestFakeKeyEvent"));
}

XKeys::~XKeys() {
    // The display closes before the library is unloaded, because an extension library can hang a
    // close hook on the connection and its code must still be mapped.
    if (m_Display) {
        if (m_Window) XDestroyWindow(m_Display, m_Window);
        XCloseDisplay(m_Display);
    }
    if (m_XTest) dlclose(m_XTest);
}

bool XKeys::Ready() const { return m_Display && m_FakeKey; }

unsigned long XKeys::OpenFocusedWindow() {
    if (!m_Display) return 0;
    // The handler belongs to the whole process, not to this connection.
    XSetErrorHandler(&IgnoreXError);
    const Window root = DefaultRootWindow(m_Display);
    // Opened again, it replaces the first as a rebuilt game window does: the old
    // one goes first, and its focus with it.
    if (m_Window) XDestroyWindow(m_Display, m_Window);
    XSetWindowAttributes attributes{};
    // PropertyChangeMask is what lets ServerTime receive its PropertyNotify.
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
    m_Window = XCreateWindow(m_Display, root, 0, 0, 64, 64, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask, &attributes);
    XMapRaised(m_Display, m_Window);
    XSync(m_Display, False);
    // Focusing a window that is not yet viewable is an X error, which the handler would swallow,
    // leaving the focus elsewhere. The wait sleeps at most 200 x 5 ms, one second, then goes on
    // regardless.
    for (int i = 0; i < 200; ++i) {
        XWindowAttributes state{};
        XGetWindowAttributes(m_Display, m_Window, &state);
        if (state.map_state == IsViewable) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XSetInputFocus(m_Display, m_Window, RevertToParent, CurrentTime);
    XSync(m_Display, False);
    return m_Window;
}

unsigned XKeys::Keycode(const char* keysym) {
    // An unknown name, or a keysym that no key carries, also comes out as 0.
    return m_Display ? XKeysymToKeycode(m_Display, XStringToKeysym(keysym)) : 0;
}

void XKeys::Key(const char* keysym, bool down) {
    if (!Ready()) return;
    m_FakeKey(m_Display, Keycode(keysym), down ? True : False, CurrentTime);
    XFlush(m_Display);
}

bool XKeys::ListenForRawPresses() {
    if (!m_Display) return false;
    int event = 0, error = 0, major = 2, minor = 2;
    // The opcode is kept to recognise this extension's events in TakeRawPresses.
    if (!XQueryExtension(m_Display, "XInputExtension", &m_Opcode, &event, &error)) return false;
    if (XIQueryVersion(m_Display, &major, &minor) != Success) return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    // The mask holds one bit per event type: XI_RawKeyPress is 13, so bit 5 of byte 1 is set.
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask;
    // Master devices only, since listening to the physical ones too would report each press twice.
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(m_Display, DefaultRootWindow(m_Display), &mask, 1);
    XSync(m_Display, False);
    m_Raw = true;
    return true;
}

std::vector<std::pair<unsigned, uint32_t>> XKeys::TakeRawPresses() {
    if (m_Display && m_Raw) {
        // The round trip brings in events for presses the server has already handled, so the loop
        // below finds them.
        XSync(m_Display, False);
        while (XPending(m_Display) > 0) {
            XEvent event;
            XNextEvent(m_Display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_Opcode || !XGetEventData(m_Display, cookie))
                continue;
            if (cookie->evtype == XI_RawKeyPress) {
                const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
                m_Presses.emplace_back(static_cast<unsigned>(raw->detail), static_cast<uint32_t>(raw->time));
            }
            XFreeEventData(m_Display, cookie);
        }
    }
    std::vector<std::pair<unsigned, uint32_t>> out;
    out.swap(m_Presses);
    return out;
}

bool XKeys::ServerTime(uint32_t& serverMs, uint64_t& sentUs, uint64_t& receivedUs) {
    if (!m_Display) return false;
    if (!m_Window) OpenFocusedWindow();
    const Atom atom = XInternAtom(m_Display, "_KORVANE_TEST_CLOCK", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits.
    const long value = 0;
    sentUs = SteadyUs();
    XChangeProperty(m_Display, m_Window, atom, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    // XSync returns once the server has handled the change, so the event's time lies between the
    // two local readings.
    XSync(m_Display, False);
    receivedUs = SteadyUs();
    XEvent event;
    while (XCheckTypedWindowEvent(m_Display, m_Window, PropertyNotify, &event)) {
        if (event.xproperty.atom != atom) continue;
        serverMs = static_cast<uint32_t>(event.xproperty.time);
        return true;
    }
    // Here serverMs is untouched, though both local times have been written.
    return false;
}

}  // namespace testsupport

/*
 * Controls and queries windows through Xlib: minimising, maximising, moving, monitor areas and
 * whether a window manager runs. Each public operation opens an X11Session for its own duration
 * and gives a neutral answer when there is no session. Maximising and its query go through the
 * window manager's _NET_WM_STATE convention, so they depend on one that follows it.
 * CurrentWindowState hands out this implementation unless SetWindowStateControl has installed
 * another.
 */
#include "platform/WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>

#include "platform/X11Connection.h"

namespace platform {

namespace {

// The window a window property names, if it names one.
std::optional<Window> WindowProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                          &after, &data);
    std::optional<Window> named;
    // Xlib delivers format 32 items as C longs, even where a long has 64 bits, so the data can be
    // read as a Window directly. Type, format and count are checked first because a missing or
    // different property also returns Success.
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<const Window*>(data);
    if (data) XFree(data);
    return named;
}

class X11WindowState : public WindowStateControl {
public:
    void Minimise(unsigned long window) override {
        X11Session session;
        if (!session || !window) return;
        Display* display = session.Display();
        XIconifyWindow(display, window, DefaultScreen(display));
        // Xlib buffers requests; without the flush this one could wait until some later call sends
        // it.
        XFlush(display);
    }

    // Asks the window manager by a message to the root window instead of resizing directly. The
    // change happens later, if at all, so IsMaximised may still give the old state just after this
    // returns.
    void Maximise(unsigned long window) override {
        X11Session session;
        if (!session || !window) return;
        Display* display = session.Display();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
        // One message can carry two states, so both directions change together.
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        event.xclient.data.l[3] = 1;  // from a normal application
        // This mask pair delivers the event to the client that manages the root's children.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display);
    }

    std::optional<bool> IsMaximised(unsigned long window) override {
        X11Session session;
        if (!session || !window) return std::nullopt;
        Display* display = session.Display();
        // True means look up without creating: if no client has ever made the state atom, there is
        // nothing to read and the answer is unknown.
        Atom state = XInternAtom(display, "_NET_WM_STATE", True);
        Atom vert = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", True);
        Atom horz = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", True);
        if (state == None) return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int status = XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                                        &after, &data);
        // A window without the property arrives here with type None and gives unknown, not false.
        // A property that is present but empty passes and gives false.
        if (status != Success || type != XA_ATOM || format != 32) {
            if (data) XFree(data);
            return std::nullopt;
        }
        bool hasVert = false, hasHorz = false;
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (atoms[i] == vert) hasVert = true;
            if (atoms[i] == horz) hasHorz = true;
        }
        XFree(data);
        // A window stretched in one direction only does not count as maximised.
        return hasVert && hasHorz;
    }

    std::vector<DesktopArea> Monitors() override {
        X11Session session;
        if (!session) return {};
        Display* display = session.Display();
        std::vector<DesktopArea> areas;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Monitors came with RandR 1.5; before that only the screen is known.
        if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
            (major > 1 || (major == 1 && minor >= 5))) {
            int count = 0;
            // True asks for active monitors only. The call may return null, which the loop
            // condition and the free both allow for.
            XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
            for (int i = 0; monitors && i < count; ++i)
                if (monitors[i].width > 0 && monitors[i].height > 0)
                    areas.push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
            if (monitors) XRRFreeMonitors(monitors);
        }
        // Covers an old RandR, a failed query and a list with no usable sizes. With a session the
        // result therefore has at least one area; it is empty only without one.
        if (areas.empty()) {
            const int screen = DefaultScreen(display);
            areas.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
        }
        return areas;
    }

    bool HasWindowManager() override {
        X11Session session;
        if (!session) return false;
        Display* display = session.Display();
        const Window root = DefaultRootWindow(display);
        // Only one client can redirect the root's children: the window manager.
        XWindowAttributes attributes{};
        // all_event_masks combines what all clients have selected, so a window manager in another
        // process shows up here.
        if (XGetWindowAttributes(display, root, &attributes) && (attributes.all_event_masks & SubstructureRedirectMask))
            return true;
        // A compliant one also names its check window, which names itself; a
        // name left behind by a window manager that has gone names no such window.
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        const std::optional<Window> named = WindowProperty(display, root, check);
        // If the root names window W, W must name W too. When W has no such property the second
        // lookup is empty, which differs from the first, and the answer is false.
        return named && WindowProperty(display, *named, check) == named;
    }

    void Move(unsigned long window, int x, int y) override {
        X11Session session;
        if (!session || !window) return;
        XMoveWindow(session.Display(), window, x, y);
        // Unlike a flush, this waits until the server has processed the move request.
        XSync(session.Display(), False);
    }
};

std::atomic<WindowStateControl*> g_WindowState{nullptr};

}  // namespace

// The real control is built on the first call. An installed one is not owned and must stay alive
// while callers may hold the reference; installing null brings the real one back.
WindowStateControl& CurrentWindowState() {
    static X11WindowState real;
    WindowStateControl* control = g_WindowState.load(std::memory_order_acquire);
    return control ? *control : real;
}

// The release store pairs with the acquire load above, so a thread that sees the pointer also sees
// the finished object.
void SetWindowStateControl(WindowStateControl* control) { g_WindowState.store(control, std::memory_order_release); }

}  // namespace platform

#include "platform/WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

#include "platform/X11Connection.h"

namespace platform {

namespace {

class X11WindowState : public WindowStateControl {
public:
    void Minimise(unsigned long window) override {
        X11Session session;
        if (!session || !window) return;
        Display* display = session.Display();
        XIconifyWindow(display, window, DefaultScreen(display));
        XFlush(display);
    }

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
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        event.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display);
    }

    std::optional<bool> IsMaximised(unsigned long window) override {
        X11Session session;
        if (!session || !window) return std::nullopt;
        Display* display = session.Display();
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
        return hasVert && hasHorz;
    }
};

std::atomic<WindowStateControl*> g_WindowState{nullptr};

}  // namespace

WindowStateControl& CurrentWindowState() {
    static X11WindowState real;
    WindowStateControl* control = g_WindowState.load(std::memory_order_acquire);
    return control ? *control : real;
}

void SetWindowStateControl(WindowStateControl* control) { g_WindowState.store(control, std::memory_order_release); }

}  // namespace platform

/*
 * Reads relative mouse motion and the pointer position from the X server. Register selects raw
 * motion events on the shared connection; TakeMotion then drains the queued events into running
 * sums and hands out their whole part. When there is no registration for the current connection,
 * TakeMotion uses the difference between SFML pointer positions. QueryPointer is independent of
 * this state and asks the server directly.
 */
#include "platform/RawMouse.h"

#include <SFML/Window/Mouse.hpp>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/X11Connection.h"

namespace platform {

namespace {

// XInput2 raw motion on the layer's connection, summed from valuators 0 and 1.
// Without XInput2 the SFML pointer position gives the deltas instead.
class X11RawMouse : public RawMouseSource {
public:
    bool Register() override {
        X11Session session;
        if (!session) return false;
        Display* display = session.Display();
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
        int major = 2, minor = 0;
        // The call writes the version the server supports back into major and minor.
        if (XIQueryVersion(display, &major, &minor) != Success || major < 2) return false;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof(bits);
        mask.mask = bits;
        if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) != Success) return false;
        // Sends the request now; otherwise it could wait in Xlib's output buffer.
        XFlush(display);
        // The session is taken before m_Mutex here and in TakeMotion; keep that order in both, so
        // the two cannot deadlock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Opcode = opcode;
        // The event selection belongs to this connection, so TakeMotion compares generations
        // before relying on it.
        m_Generation = session.Generation();
        m_Registered = true;
        return true;
    }

    bool TakeMotion(int& dx, int& dy) override {
        dx = dy = 0;
        bool registered;
        {
            X11Session session;
            if (!session) return false;
            std::lock_guard<std::mutex> lock(m_Mutex);
            registered = m_Registered && m_Generation == session.Generation();
            if (registered) Drain(session.Display());
            if (registered) {
                dx = static_cast<int>(m_SumX);
                dy = static_cast<int>(m_SumY);
                // The cast cuts toward zero: a sum of 2.75 gives 2 and leaves 0.75, and -1.5 gives
                // -1 and leaves -0.5. Slow movement thus adds up instead of being lost.
                m_SumX -= dx;  // keep the fraction for next time
                m_SumY -= dy;
                return true;
            }
        }
        // SFML takes its own connection; never call it while holding ours.
        sf::Vector2i now = sf::Mouse::getPosition();
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The first fallback call has nothing to compare with, so it reports no motion and only
        // stores the position.
        if (m_HaveLast) {
            dx = now.x - m_Last.x;
            dy = now.y - m_Last.y;
        }
        m_Last = now;
        m_HaveLast = true;
        return true;
    }

private:
    void Drain(Display* display) {
        // XNextEvent blocks on an empty queue, so XPending is asked first. Events other than raw
        // motion are taken off the queue and dropped.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_Opcode) continue;
            if (!XGetEventData(display, cookie)) continue;
            if (cookie->evtype == XI_RawMotion) {
                auto* raw = static_cast<XIRawEvent*>(cookie->data);
                const double* value = raw->raw_values;
                for (int i = 0; i < raw->valuators.mask_len * 8; ++i) {
                    // raw_values holds entries only for the set bits, so the pointer advances only
                    // for those. With bits 1 and 3 set, the first value belongs to valuator 1 and
                    // goes to m_SumY.
                    if (!XIMaskIsSet(raw->valuators.mask, i)) continue;
                    if (i == 0) m_SumX += *value;
                    if (i == 1) m_SumY += *value;
                    ++value;
                }
            }
            // Each successful XGetEventData needs this call, or the event data leaks.
            XFreeEventData(display, cookie);
        }
    }

    std::mutex m_Mutex;
    bool m_Registered = false;
    unsigned m_Generation = 0;
    int m_Opcode = 0;
    double m_SumX = 0, m_SumY = 0;
    bool m_HaveLast = false;
    sf::Vector2i m_Last;
};

std::atomic<RawMouseSource*> g_RawMouse{nullptr};

}  // namespace

RawMouseSource& CurrentRawMouse() {
    static X11RawMouse real;
    RawMouseSource* source = g_RawMouse.load(std::memory_order_acquire);
    return source ? *source : real;
}

void SetRawMouseSource(RawMouseSource* source) { g_RawMouse.store(source, std::memory_order_release); }

bool QueryPointer(unsigned long window, PointerPosition& position) {
    X11Session session;
    if (!session) return false;
    Display* display = session.Display();
    // Window 0 means the root window, whose window coordinates equal the root ones.
    Window target = window ? window : DefaultRootWindow(display);
    Window root = 0, child = 0;
    unsigned int buttons = 0;
    // Also fails when the pointer is on a different screen from the target window.
    if (!XQueryPointer(display, target, &root, &child, &position.rootX, &position.rootY, &position.windowX,
                       &position.windowY, &buttons))
        return false;
    return true;
}

}  // namespace platform

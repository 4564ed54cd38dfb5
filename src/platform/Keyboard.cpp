#include "platform/Keyboard.h"

#include <SFML/Window/Keyboard.hpp>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <cstdio>

#include "platform/LocaleLock.h"
#include "platform/PlatformLog.h"
#include "platform/ServerTimeMap.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"

namespace platform {

namespace {

// The keysym SFML 2.5 assigns to each of its keys on X11.
KeySym KeySymOf(int key) {
    using K = sf::Keyboard;
    if (key >= K::A && key <= K::Z) return XK_a + (key - K::A);
    if (key >= K::Num0 && key <= K::Num9) return XK_0 + (key - K::Num0);
    if (key >= K::F1 && key <= K::F15) return XK_F1 + (key - K::F1);
    switch (key) {
        case K::Escape: return XK_Escape;
        case K::LControl: return XK_Control_L;
        case K::LShift: return XK_Shift_L;
        case K::LAlt: return XK_Alt_L;
        case K::LSystem: return XK_Super_L;
        case K::RControl: return XK_Control_R;
        case K::RShift: return XK_Shift_R;
        case K::RAlt: return XK_Alt_R;
        case K::RSystem: return XK_Super_R;
        case K::Menu: return XK_Menu;
        case K::LBracket: return XK_bracketleft;
        case K::RBracket: return XK_bracketright;
        case K::Semicolon: return XK_semicolon;
        case K::Comma: return XK_comma;
        case K::Period: return XK_period;
        case K::Quote: return XK_apostrophe;
        case K::Slash: return XK_slash;
        case K::Backslash: return XK_backslash;
        case K::Tilde: return XK_grave;
        case K::Equal: return XK_equal;
        case K::Hyphen: return XK_minus;
        case K::Space: return XK_space;
        case K::Enter: return XK_Return;
        case K::Backspace: return XK_BackSpace;
        case K::Tab: return XK_Tab;
        case K::PageUp: return XK_Prior;
        case K::PageDown: return XK_Next;
        case K::End: return XK_End;
        case K::Home: return XK_Home;
        case K::Insert: return XK_Insert;
        case K::Delete: return XK_Delete;
        case K::Add: return XK_KP_Add;
        case K::Subtract: return XK_KP_Subtract;
        case K::Multiply: return XK_KP_Multiply;
        case K::Divide: return XK_KP_Divide;
        case K::Left: return XK_Left;
        case K::Right: return XK_Right;
        case K::Up: return XK_Up;
        case K::Down: return XK_Down;
        case K::Numpad0: return XK_KP_Insert;
        case K::Numpad1: return XK_KP_End;
        case K::Numpad2: return XK_KP_Down;
        case K::Numpad3: return XK_KP_Page_Down;
        case K::Numpad4: return XK_KP_Left;
        case K::Numpad5: return XK_KP_Begin;
        case K::Numpad6: return XK_KP_Right;
        case K::Numpad7: return XK_KP_Home;
        case K::Numpad8: return XK_KP_Up;
        case K::Numpad9: return XK_KP_Page_Up;
        case K::Pause: return XK_Pause;
        default: return NoSymbol;
    }
}

static_assert(sf::Keyboard::KeyCount == kKeyCount, "key codes follow SFML 2.5");

void BuildKeycodes(Display* display, unsigned char (&codes)[kKeyCount]) {
    for (int key = 0; key < kKeyCount; ++key) {
        KeySym sym = KeySymOf(key);
        codes[key] = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    }
}

void ReadKeymap(Display* display, const unsigned char (&codes)[kKeyCount], KeyboardState& state) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int key = 0; key < kKeyCount; ++key) {
        unsigned code = codes[key];
        if (code != 0) state.down[key] = (keys[code / 8] & (1 << (code % 8))) != 0;
    }
}

uint64_t NowUs() { return CurrentClock().NowMicroseconds(); }

// The game window's key and focus events, on a connection only the input thread
// reads (set up by the main thread before that thread starts). Keys are events,
// so a press and release between two polls both arrive, each with the server's
// time. Without it (no window yet) the keymap on the layer's shared connection
// still answers Snapshot.
class X11Keyboard : public KeyboardSource {
public:
    bool Listen(unsigned long window) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A rebuilt window (video settings) keeps the connection, its clock and
        // the keys' state: only the window listened to changes.
        if (!m_Display && !OpenLocked()) return false;
        const Window root = DefaultRootWindow(m_Display);
        // What the old window still has queued (keys typed before the rebuild, the
        // focus leaving as it was destroyed) happened before the new window's
        // focus found below: taken now, it comes first, and a stale focus out
        // cannot outlast the new window's focus in.
        XSync(m_Display, False);
        const uint64_t received = NowUs();
        while (XEventsQueued(m_Display, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(m_Display, &event);
            Take(event, received, m_Synthetic);
        }
        m_Window = window ? static_cast<Window>(window) : root;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_KeyPress);
        XISetMask(bits, XI_KeyRelease);
        XISetMask(bits, XI_FocusIn);
        XISetMask(bits, XI_FocusOut);
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof(bits);
        mask.mask = bits;
        XISelectEvents(m_Display, m_Window, &mask, 1);

        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_Display, &focus, &revert);
        m_Focus.reset();
        if (m_Window == root || focus == m_Window)
            m_Focus = true;
        else if (focus != PointerRoot)
            m_Focus = false;  // with the focus following the pointer it is not known until an event says
        // Selected before the input thread starts: every key from here on arrives.
        XSync(m_Display, False);
        // Where the keys stand at each (re)built window: a player's lost key after a
        // video change shows here.
        char line[96];
        std::snprintf(line, sizeof line, "keyboard: listening to window 0x%lx, focus %s\n",
                      static_cast<unsigned long>(m_Window),
                      !m_Focus ? "unknown (follows the pointer)" : *m_Focus ? "in it" : "elsewhere");
        Log(line);
        // A window rebuilt under a held key never sees its release: the thread
        // hears of the focus here and sets its keys right from the keymap.
        KeyboardInput focusNow;
        focusNow.kind = m_Focus.value_or(false) ? KeyboardInput::FocusGained : KeyboardInput::FocusLost;
        focusNow.stampUs = NowUs();
        m_Synthetic.push_back(focusNow);
        return true;
    }

    void Stop() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        CloseLocked();
    }

    bool Snapshot(KeyboardState& state) override {
        state = KeyboardState{};
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Display) {
                ReadKeymap(m_Display, m_Codes, state);
                return true;
            }
        }
        X11Session session;
        if (!session) return false;
        if (m_SharedGeneration != session.Generation()) {
            BuildKeycodes(session.Display(), m_SharedCodes);
            m_SharedGeneration = session.Generation();
        }
        ReadKeymap(session.Display(), m_SharedCodes, state);
        return true;
    }

    void TakeInput(std::vector<KeyboardInput>& out) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Display) return;
        out.insert(out.end(), m_Synthetic.begin(), m_Synthetic.end());
        m_Synthetic.clear();
        if (NowUs() - m_LastProbeUs > m_Clock.ProbeIntervalUs()) ProbeLocked();
        while (XPending(m_Display) > 0) {
            // Read off the socket by now: no later than this did it arrive.
            const uint64_t received = NowUs();
            for (int queued = XEventsQueued(m_Display, QueuedAlready); queued > 0; --queued) {
                XEvent event;
                XNextEvent(m_Display, &event);
                Take(event, received, out);
            }
        }
    }

    std::optional<bool> Focus() override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Display ? m_Focus : std::nullopt;
    }

    bool WaitForInput(uint32_t ms) override {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Display) {
                if (!m_Synthetic.empty() || XEventsQueued(m_Display, QueuedAfterFlush) > 0) return true;
                fd = ConnectionNumber(m_Display);
            }
        }
        if (fd < 0) return KeyboardSource::WaitForInput(ms);
        pollfd wait{fd, POLLIN, 0};
        return poll(&wait, 1, static_cast<int>(ms)) > 0;
    }

private:
    static constexpr unsigned char kNoKey = 255;
    static constexpr int kOpeningProbes = 8;

    bool OpenLocked() {
        if (!X11Connection::Instance().Available()) return false;
        {
            LocaleLock locale;
            m_Display = XOpenDisplay(nullptr);
        }
        if (!m_Display) return false;
        int event = 0, error = 0, major = 2, minor = 0;
        if (!XQueryExtension(m_Display, "XInputExtension", &m_Opcode, &event, &error) ||
            XIQueryVersion(m_Display, &major, &minor) != Success || major < 2) {
            Log("keyboard: no XInput 2; keys are not read\n");
            CloseLocked();
            return false;
        }
        BuildKeycodes(m_Display, m_Codes);
        for (unsigned char& key : m_KeyOfCode) key = kNoKey;
        for (int key = kKeyCount - 1; key >= 0; --key)
            if (m_Codes[key] != 0) m_KeyOfCode[m_Codes[key]] = static_cast<unsigned char>(key);
        // A hidden window of our own whose property changes carry the server's time.
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        m_ProbeWindow = XCreateWindow(m_Display, DefaultRootWindow(m_Display), -10, -10, 1, 1, 0, CopyFromParent,
                                      InputOnly, CopyFromParent, CWEventMask, &attributes);
        m_ProbeAtom = XInternAtom(m_Display, "_KORVANE_CLOCK", False);
        m_Clock = ServerTimeMap{};
        // A busy machine can hold one round trip up for long: a few more at once
        // keep the first keys from being stamped off by half of it.
        for (int probe = 0; probe < kOpeningProbes && !m_Clock.Tight(); ++probe) ProbeLocked();
        return true;
    }

    void CloseLocked() {
        if (!m_Display) return;
        if (m_ProbeWindow) XDestroyWindow(m_Display, m_ProbeWindow);
        XCloseDisplay(m_Display);
        m_Display = nullptr;
        m_ProbeWindow = 0;
        m_Focus.reset();
        m_Synthetic.clear();
    }

    // Asks for the server's time by a property change on our hidden window; the
    // answer's time lies between sending and the round trip's end.
    void ProbeLocked() {
        const long value = 0;
        const uint64_t sent = NowUs();
        XChangeProperty(m_Display, m_ProbeWindow, m_ProbeAtom, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(m_Display, False);
        const uint64_t received = NowUs();
        m_LastProbeUs = received;
        // The answer is in the queue by now; taken out at once, keys queued
        // around it keep their order.
        XEvent answer;
        while (XCheckWindowEvent(m_Display, m_ProbeWindow, PropertyChangeMask, &answer))
            m_Clock.Probe(static_cast<uint32_t>(answer.xproperty.time), sent, received);
    }

    void Take(XEvent& event, uint64_t received, std::vector<KeyboardInput>& out) {
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_Opcode) return;
        if (!XGetEventData(m_Display, cookie)) return;
        switch (cookie->evtype) {
            case XI_KeyPress:
            case XI_KeyRelease: {
                const auto* key = static_cast<const XIDeviceEvent*>(cookie->data);
                const bool press = cookie->evtype == XI_KeyPress;
                // The server's own repeat: the game repeats held keys itself.
                if (press && (key->flags & XIKeyRepeat)) break;
                const unsigned code = static_cast<unsigned>(key->detail);
                if (code > 255 || m_KeyOfCode[code] == kNoKey) break;
                const auto time = static_cast<uint32_t>(key->time);
                m_Clock.Observe(time, received);
                KeyboardInput input;
                input.kind = KeyboardInput::KeyChange;
                input.key = m_KeyOfCode[code];
                input.down = press;
                input.stampUs = m_Clock.ToLocal(time, received);
                out.push_back(input);
                break;
            }
            case XI_FocusIn:
            case XI_FocusOut: {
                const auto* focus = static_cast<const XIFocusInEvent*>(cookie->data);
                const bool in = cookie->evtype == XI_FocusIn;
                // Focus moving to a child of the window stays with the window.
                if (!in && focus->detail == NotifyInferior) break;
                const auto time = static_cast<uint32_t>(focus->time);
                m_Clock.Observe(time, received);
                m_Focus = in;
                KeyboardInput input;
                input.kind = in ? KeyboardInput::FocusGained : KeyboardInput::FocusLost;
                input.stampUs = m_Clock.ToLocal(time, received);
                out.push_back(input);
                break;
            }
            default: break;
        }
        XFreeEventData(m_Display, cookie);
    }

    std::mutex m_Mutex;
    Display* m_Display = nullptr;
    Window m_Window = 0;
    Window m_ProbeWindow = 0;
    Atom m_ProbeAtom = 0;
    int m_Opcode = 0;
    unsigned char m_Codes[kKeyCount] = {};
    unsigned char m_KeyOfCode[256] = {};
    std::optional<bool> m_Focus;
    // What Listen took off the connection (the old window's last events, then
    // the focus it found), for the next TakeInput ahead of anything newer.
    std::vector<KeyboardInput> m_Synthetic;
    ServerTimeMap m_Clock;
    uint64_t m_LastProbeUs = 0;
    // The shared connection's table, for Snapshot before any window listens.
    unsigned char m_SharedCodes[kKeyCount] = {};
    unsigned m_SharedGeneration = 0;
};

std::atomic<KeyboardSource*> g_KeyboardSource{nullptr};

X11Keyboard& RealKeyboard() {
    static X11Keyboard keyboard;
    return keyboard;
}

}  // namespace

bool KeyboardSource::WaitForInput(uint32_t ms) {
    SleepMs(ms);
    return false;
}

bool KeyboardSnapshot(KeyboardState& state) { return CurrentKeyboard().Snapshot(state); }

KeyboardSource& CurrentKeyboard() {
    KeyboardSource* source = g_KeyboardSource.load(std::memory_order_acquire);
    return source ? *source : RealKeyboard();
}

void SetKeyboardSource(KeyboardSource* source) { g_KeyboardSource.store(source, std::memory_order_release); }

bool ListenForKeys(unsigned long window) { return RealKeyboard().Listen(window); }

void StopListeningForKeys() { RealKeyboard().Stop(); }

bool FakeKeyboard::Snapshot(KeyboardState& state) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    state = available ? m_Keys : KeyboardState{};
    return available;
}

void FakeKeyboard::TakeInput(std::vector<KeyboardInput>& out) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    out.insert(out.end(), m_Pending.begin(), m_Pending.end());
    m_Pending.clear();
}

std::optional<bool> FakeKeyboard::Focus() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Focus;
}

void FakeKeyboard::Hold(int key, bool down) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Keys.down[key] == down) return;
    m_Keys.down[key] = down;
    KeyboardInput input;
    input.key = key;
    input.down = down;
    input.stampUs = CurrentClock().NowMicroseconds();
    m_Pending.push_back(input);
}

void FakeKeyboard::Tap(int key) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Keys.down[key]) return;
    KeyboardInput input;
    input.key = key;
    input.down = true;
    input.stampUs = CurrentClock().NowMicroseconds();
    m_Pending.push_back(input);
    input.down = false;
    m_Pending.push_back(input);
}

void FakeKeyboard::SetFocus(bool focused) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Focus = focused;
    KeyboardInput input;
    input.kind = focused ? KeyboardInput::FocusGained : KeyboardInput::FocusLost;
    input.stampUs = CurrentClock().NowMicroseconds();
    m_Pending.push_back(input);
}

}  // namespace platform

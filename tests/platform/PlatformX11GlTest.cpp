/*
 * Checks the X11 side of the platform layer against a real X server: keyboard, raw mouse, window
 * state, monitors and clipboard. The fixture opens a second connection of its own, through which
 * tests inject input or read back what the platform code did. Because the two connections are
 * separate, XSync follows each batch of injected requests, so that the server has handled them
 * before the platform code looks. Without a display the tests are skipped.
 */
#include <gtest/gtest.h>

#include <SFML/Window.hpp>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Keyboard.h"
#include "platform/PlatformLog.h"
#include "platform/RawMouse.h"
#include "platform/WindowEvents.h"
#include "platform/WindowState.h"
#include "platform/X11Connection.h"
#include "render/RenderGlSetup.h"

namespace {

// XTest, loaded at run time (only its library is installed, not its headers).
struct XTest {
    using KeyFn = int (*)(Display*, unsigned int, int, unsigned long);
    using MotionFn = int (*)(Display*, int, int, unsigned long);
    // Declared before the function pointers because members are initialised in declaration order
    // and both use it. The null test matters: glibc takes a null handle in dlsym as a search of
    // everything already loaded, not as an error.
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    KeyFn key = lib ? reinterpret_cast<KeyFn>(dlsym(lib, "XTestFakeKeyEvent")) : nullptr;
    MotionFn motion = lib ? reinterpret_cast<MotionFn>(dlsym(lib, "XTestFakeRelativeMotionEvent")) : nullptr;
};

class X11Test : public ::testing::Test {
protected:
    // The shared connection is reset first, so that HasDisplay looks at the environment afresh and
    // not at a state an earlier test forced.
    void SetUp() override {
        platform::X11Connection::Instance().ResetForTests(false);
        if (!platform::HasDisplay()) GTEST_SKIP() << "no X display";
        m_Display = XOpenDisplay(nullptr);
        ASSERT_NE(m_Display, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped or failed, so the display may still be null.
        if (m_Display) XCloseDisplay(m_Display);
    }
    Display* m_Display = nullptr;
};

}  // namespace

// Every key code agrees with SFML's own isKeyPressed, key by key, for every X
// key code pressed in turn: the table follows the SFML build the game links.
TEST_F(X11Test, KeyboardSnapshotMatchesSfml) {
    XTest xtest;
    if (!xtest.key) GTEST_SKIP() << "XTest not available";
    platform::KeyboardState state;
    ASSERT_TRUE(platform::KeyboardSnapshot(state));
    // A key already held would show up in every batch below, so the test starts from an idle
    // keyboard.
    for (bool down : state.down) EXPECT_FALSE(down);

    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(m_Display, &minCode, &maxCode);
    std::vector<int> codes;
    for (int code = minCode; code <= maxCode; ++code)
        if (XkbKeycodeToKeysym(m_Display, static_cast<KeyCode>(code), 0, 0) != NoSymbol) codes.push_back(code);
    // A few codes at a time keeps SFML's one round trip per key affordable.
    const size_t kBatch = 6;
    // Summed over all batches, so a key that is seen down in two batches counts twice.
    int pressedSomething = 0;
    for (size_t first = 0; first < codes.size(); first += kBatch) {
        size_t last = std::min(codes.size(), first + kBatch);
        for (size_t i = first; i < last; ++i) xtest.key(m_Display, codes[i], True, 0);
        XSync(m_Display, False);
        ASSERT_TRUE(platform::KeyboardSnapshot(state));
        for (int key = 0; key < platform::kKeyCount; ++key) {
            bool sfml = sf::Keyboard::isKeyPressed(static_cast<sf::Keyboard::Key>(key));
            EXPECT_EQ(state.down[key], sfml) << "X key codes from " << codes[first] << ", key " << key;
            if (state.down[key]) ++pressedSomething;
        }
        // Released before the next batch, which would otherwise find these keys still held.
        for (size_t i = first; i < last; ++i) xtest.key(m_Display, codes[i], False, 0);
        XSync(m_Display, False);
    }
    // The comparison alone would also pass if both sides reported every key as up. This floor
    // shows that the presses really arrived.
    EXPECT_GE(pressedSomething, 95);
}

TEST_F(X11Test, RawMotionAndPointer) {
    platform::RawMouseSource& mouse = platform::CurrentRawMouse();
    ASSERT_TRUE(mouse.Register());
    int dx = 0, dy = 0;
    // Takes whatever motion has gathered so far, so that the sums below hold only the injected
    // move.
    EXPECT_TRUE(mouse.TakeMotion(dx, dy));

    platform::PointerPosition pointer;
    ASSERT_TRUE(platform::QueryPointer(0, pointer));
    EXPECT_EQ(pointer.rootX, pointer.windowX);

    XTest xtest;
    // A plain return and not a skip, since the checks above hold without XTest.
    if (!xtest.motion) return;
    xtest.motion(m_Display, 7, -3, 0);
    XSync(m_Display, False);
    int sumX = 0, sumY = 0;
    // The motion reaches the platform's connection in its own time, so up to 50 rounds are
    // allowed. Both axes travel in one event, so a nonzero x means that y has come as well.
    for (int i = 0; i < 50 && sumX == 0; ++i) {
        XSync(m_Display, False);
        ASSERT_TRUE(mouse.TakeMotion(dx, dy));
        sumX += dx;
        sumY += dy;
    }
    EXPECT_EQ(sumX, 7);
    EXPECT_EQ(sumY, -3);
}

TEST_F(X11Test, WindowStateWithoutWindowManagerAndXErrorsAreLogged) {
    sf::Window window(sf::VideoMode(320, 200), "korvane window state");
    // Its GL context loaded Mesa's driver: kept, as the game's window keeps it.
    KeepGlDriverLoadedForLeakCheck();
    unsigned long id = window.getSystemHandle();
    platform::WindowStateControl& control = platform::CurrentWindowState();
    // Xvfb runs no window manager: nothing maximises, and the state is unreadable.
    control.Maximise(id);
    EXPECT_FALSE(control.IsMaximised(id).has_value());
    control.Minimise(id);

    sf::Event event;
    // The bound turns an event stream that never ends into a failure instead of a hang.
    int polled = 0;
    while (platform::PollWindowEvents(window, event) && polled < 1000) ++polled;
    EXPECT_LT(polled, 1000);

    std::vector<std::string> lines;
    std::mutex mutex;
    // The sink refers to locals of this test, so it must be removed before they go out of scope.
    // That happens ahead of the ASSERT below, which can return early.
    platform::SetLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    // Xlib's default error handler ends the process, so reaching the next line already shows that
    // another handler took the error. The caller gets an empty optional and the log gets the text.
    EXPECT_FALSE(control.IsMaximised(0x7fffff0).has_value());  // no such window
    platform::SetLogSink(nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("X error: ", 0), 0u) << lines[0];
}

// The desktop is the test server's one screen; a move is done when Move returns.
TEST_F(X11Test, MonitorsAndMove) {
    platform::WindowStateControl& control = platform::CurrentWindowState();
    const std::vector<platform::DesktopArea> areas = control.Monitors();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].x, 0);
    EXPECT_EQ(areas[0].y, 0);
    EXPECT_EQ(areas[0].width, DisplayWidth(m_Display, DefaultScreen(m_Display)));
    EXPECT_EQ(areas[0].height, DisplayHeight(m_Display, DefaultScreen(m_Display)));

    sf::Window window(sf::VideoMode(320, 200), "korvane window move");
    KeepGlDriverLoadedForLeakCheck();
    const Window id = window.getSystemHandle();
    for (const auto [x, y] : {std::pair{50, 60}, std::pair{0, 7}}) {
        control.Move(id, x, y);
        // Starting at -1 makes outputs that were never filled in fail, even for the move to x = 0.
        int rootX = -1, rootY = -1;
        Window child = 0;
        XTranslateCoordinates(m_Display, id, DefaultRootWindow(m_Display), 0, 0, &rootX, &rootY, &child);
        EXPECT_EQ(rootX, x);
        EXPECT_EQ(rootY, y);
    }
}

// A window manager shows by redirecting the root's children, or by naming a
// check window that names itself; a name left behind by one that has gone does not count.
TEST_F(X11Test, WindowManagerIsRecognised) {
    platform::WindowStateControl& control = platform::CurrentWindowState();
    const Window root = DefaultRootWindow(m_Display);
    const Atom check = XInternAtom(m_Display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window checkWindow = XCreateSimpleWindow(m_Display, root, 0, 0, 1, 1, 0, 0, 0);
    // Xlib reads format-32 property data as an array of long, whatever the width on the wire.
    // Window is an unsigned long, so its address can be passed as it is.
    auto name = [&](Window on, Window named) {
        XChangeProperty(m_Display, on, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&named), 1);
    };
    struct Case {
        const char* what;
        // Held back as a function so that each arrangement is made only when its turn comes in the
        // loop.
        std::function<void()> arrange;
        bool manager;
    };
    const Case cases[] = {
        {"bare server", [] {}, false},
        {"root's children redirected", [&] { XSelectInput(m_Display, root, SubstructureRedirectMask); }, true},
        {"check window naming itself",
         [&] {
             name(root, checkWindow);
             name(checkWindow, checkWindow);
         },
         true},
        {"check window left behind", [&] { name(root, checkWindow); }, false},
    };
    for (const Case& c : cases) {
        c.arrange();
        XSync(m_Display, False);
        EXPECT_EQ(control.HasWindowManager(), c.manager) << c.what;
        // Undone after each case. A redirect left on the root would make every later case look
        // managed, and a check window still naming itself would turn the left-behind case into a
        // valid one.
        XSelectInput(m_Display, root, NoEventMask);
        XDeleteProperty(m_Display, root, check);
        XDeleteProperty(m_Display, checkWindow, check);
        XSync(m_Display, False);
    }
    XDestroyWindow(m_Display, checkWindow);
}

TEST_F(X11Test, ClipboardRoundTripThroughTheServer) {
    platform::ResetClipboardForTests();
    platform::SetClipboardMainThread();
    // The check mark takes three bytes in UTF-8, so a Latin-1 transfer would not return the same
    // text.
    const std::string text = "Korvane \xE2\x9C\x93 https://example.org/track";
    EXPECT_EQ(platform::SetClipboardText(text), 1);
    EXPECT_EQ(platform::GetClipboardText(), text);
    platform::ResetClipboardForTests();
}

#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>
#include <dlfcn.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/MainLoop.h"
#include "platform/Keyboard.h"
#include "platform/X11Connection.h"

namespace {

// XTest, loaded at run time: it holds keys down as a user would. Xlib's own
// header is kept out, as its Screen type would clash with the game's.
struct XTest {
    using KeyFn = int (*)(_XDisplay*, unsigned int, int, unsigned long);
    using KeycodeFn = unsigned char (*)(_XDisplay*, unsigned long);
    using SyncFn = int (*)(_XDisplay*, int);
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    KeyFn key = lib ? reinterpret_cast<KeyFn>(dlsym(lib, "XTestFakeKeyEvent")) : nullptr;
    KeycodeFn keycode = reinterpret_cast<KeycodeFn>(dlsym(RTLD_DEFAULT, "XKeysymToKeycode"));
    SyncFn sync = reinterpret_cast<SyncFn>(dlsym(RTLD_DEFAULT, "XSync"));

    // Presses or releases the key of a keysym through the layer's connection.
    void Key(unsigned long keysym, bool down) {
        platform::X11Session session;
        key(session.Display(), keycode(session.Display(), keysym), down ? 1 : 0, 0);
        sync(session.Display(), 0);
    }
};

constexpr unsigned long kKeysymK = 0x006b;

}  // namespace

// The real thread on the real back ends under Xvfb: SDL starts and finds no pads,
// a held key reads the same through the keymap and through SFML, and reaches the
// main loop; the thread ends when told to.
TEST(InputPollingX11, RealBackEndsFeedTheMainLoop) {
    platform::X11Connection::Instance().ResetForTests(false);
    if (!platform::HasDisplay()) GTEST_SKIP() << "no X display";
    XTest xtest;
    if (!xtest.key || !xtest.keycode || !xtest.sync) GTEST_SKIP() << "XTest not available";

    g_QuitInputThread = false;
    ScopedGame game;
    std::thread input(&Game::InputPollingThread, game.get());

    xtest.Key(kKeysymK, true);

    MainLoopState loop;
    std::vector<sf::Event> seen;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.empty() && std::chrono::steady_clock::now() < giveUp) {
        RunMainLoopIteration(*game, loop);
        seen = game->m_FrameEvents;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::KeyboardState keys;
    ASSERT_TRUE(platform::KeyboardSnapshot(keys));
    for (int key = 0; key < platform::kKeyCount; ++key)
        EXPECT_EQ(keys.down[key], sf::Keyboard::isKeyPressed(static_cast<sf::Keyboard::Key>(key))) << key;
    EXPECT_TRUE(keys.down[sf::Keyboard::K]);

    xtest.Key(kKeysymK, false);
    g_QuitInputThread = true;
    input.join();
    g_QuitInputThread = false;

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, sf::Event::KeyPressed);
    EXPECT_EQ(seen[0].key.code, sf::Keyboard::K);
    for (int pad = 0; pad < Controller::kPadCount; ++pad) EXPECT_FALSE(game->m_Controller.IsConnected(pad)) << pad;
}

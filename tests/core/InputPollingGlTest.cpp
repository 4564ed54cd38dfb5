#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/MainLoop.h"
#include "platform/Gamepads.h"
#include "platform/Keyboard.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "support/XKeys.h"
#include "ui/Screen.h"

namespace {

using K = sf::Keyboard;

// A screen that keeps every key record the main loop hands it, with the game
// clock of the moment it got it.
struct Handled {
    TimedKeyEvent record;
    int64_t handledUs = 0;
};
class KeyWatcher : public Screen {
public:
    const char* GetName() const override { return "KeyWatcher"; }
    KeyWatcher(std::vector<Handled>& seen, MainLoopState& loop) : m_Seen(seen), m_Loop(loop) { m_FastInput = 1; }
    void Update() override {
        const int64_t now = Game::Get()->GetClockMicroseconds();
        for (const TimedKeyEvent& record : m_Loop.keyboardRecords) m_Seen.push_back({record, now});
    }

private:
    std::vector<Handled>& m_Seen;
    MainLoopState& m_Loop;
};

// Pads whose library takes as long to start as SDL can.
class SlowStartingPads : public platform::GamepadSource {
public:
    void Start() override {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    void Poll() override {}
    uint32_t GetState(int, platform::PadState&) override { return platform::kPadNotConnected; }
    uint32_t SetMotors(int, uint16_t, uint16_t) override { return platform::kPadNotConnected; }
    void Shutdown() override {}
    std::atomic<bool> started{false};
};

// The real keyboard of the X server, a window of the test's own with the focus,
// the input thread, and a main loop that can be slowed down.
class InputX11 : public ::testing::Test {
protected:
    void SetUp() override {
        platform::X11Connection::Instance().ResetForTests(false);
        if (!platform::HasDisplay()) GTEST_SKIP() << "no X display";
        if (!m_Keys.Ready()) GTEST_SKIP() << "XTest not available";
        g_QuitInputThread = false;
        const unsigned long window = m_Keys.OpenFocusedWindow();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(platform::ListenForKeys(window));
        m_Game->m_KeyRepeatEnabled = false;  // taps only: no repeats to count
        m_Game->m_CurrentScreen = std::make_unique<KeyWatcher>(m_Seen, m_Loop);
    }
    void TearDown() override {
        StopThreads();
        platform::StopListeningForKeys();
        platform::SetGamepadSource(nullptr);
        g_QuitInputThread = false;
    }
    void StartInputThread() { m_Input = std::thread(&Game::InputPollingThread, m_Game.get()); }
    // The main loop on its own thread, resting `slowMs` (0 up to it, at random)
    // after each iteration, as a loaded machine may hold it up.
    void StartMainLoop(int slowMs) {
        m_Main = std::thread([this, slowMs] {
            std::mt19937 random(7);
            while (!m_StopMain.load()) {
                {
                    std::lock_guard<std::mutex> lock(m_SeenMutex);
                    RunMainLoopIteration(*m_Game, m_Loop);
                }
                if (slowMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(random() % static_cast<unsigned>(slowMs + 1)));
            }
        });
    }
    void StopThreads() {
        m_StopMain = true;
        if (m_Main.joinable()) m_Main.join();
        g_QuitInputThread = true;
        if (m_Input.joinable()) m_Input.join();
    }
    void Tap(const char* key, int holdMs) {
        m_Keys.Key(key, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        m_Keys.Key(key, false);
    }
    // Waits until the main loop has handled `count` key records.
    bool WaitForRecords(size_t count) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            {
                std::lock_guard<std::mutex> lock(m_SeenMutex);
                if (m_Seen.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<Handled> Seen() {
        std::lock_guard<std::mutex> lock(m_SeenMutex);
        return m_Seen;
    }

    testsupport::XKeys m_Keys;
    ScopedGame m_Game;
    MainLoopState m_Loop;
    std::mutex m_SeenMutex;
    std::vector<Handled> m_Seen;
    std::thread m_Input, m_Main;
    std::atomic<bool> m_StopMain{false};
};

std::vector<int> PressesOf(const std::vector<Handled>& seen) {
    std::vector<int> keys;
    for (const Handled& h : seen)
        if (h.record.event.type == sf::Event::KeyPressed) keys.push_back(h.record.event.key.code);
    return keys;
}

}  // namespace

// The real thread on the real back ends under Xvfb: SDL starts and finds no pads,
// a held key reads the same through the keymap and through SFML, and its press
// reaches the main loop; the thread ends when told to.
TEST_F(InputX11, RealBackEndsFeedTheMainLoop) {
    StartInputThread();
    StartMainLoop(0);
    m_Keys.Key("k", true);
    ASSERT_TRUE(WaitForRecords(1));
    platform::KeyboardState keys;
    ASSERT_TRUE(platform::KeyboardSnapshot(keys));
    for (int key = 0; key < platform::kKeyCount; ++key)
        EXPECT_EQ(keys.down[key], sf::Keyboard::isKeyPressed(static_cast<sf::Keyboard::Key>(key))) << key;
    EXPECT_TRUE(keys.down[K::K]);
    m_Keys.Key("k", false);
    ASSERT_TRUE(WaitForRecords(2));
    StopThreads();

    const std::vector<Handled> seen = Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].record.event.type, sf::Event::KeyPressed);
    EXPECT_EQ(seen[0].record.event.key.code, K::K);
    EXPECT_EQ(seen[1].record.event.type, sf::Event::KeyReleased);
    for (int pad = 0; pad < Controller::kPadCount; ++pad) EXPECT_FALSE(m_Game->m_Controller.IsConnected(pad)) << pad;
}

// Taps far shorter than a frame, with the main loop held up 0-60 ms an
// iteration: every press and every release arrives, once and in order.
TEST_F(InputX11, TapsOfFiveToTwentyMillisecondsAreAllSeen) {
    StartInputThread();
    StartMainLoop(60);
    const char* keys[] = {"a", "s", "d", "f"};
    const int holds[] = {5, 10, 15, 20};
    std::vector<int> expected;
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < 4; ++i) {
            Tap(keys[i], holds[i]);
            expected.push_back(K::A + "asdf"[i] - 'a');
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    ASSERT_TRUE(WaitForRecords(2 * expected.size()));
    StopThreads();
    const std::vector<Handled> seen = Seen();
    EXPECT_EQ(PressesOf(seen), expected);
    EXPECT_EQ(seen.size(), 2 * expected.size());
}

// Ctrl, Alt and Shift let go right after F10, all before the slowed main loop
// looks: still the three-modifier F10. F10 alone with the three pressed right
// after it is plain F10.
TEST_F(InputX11, ModifiersLetGoRightAfterTheKeyStillCount) {
    StartInputThread();
    StartMainLoop(150);
    m_Keys.Key("F10", true);
    m_Keys.Key("F10", false);
    for (const char* m : {"Control_L", "Alt_L", "Shift_L"}) m_Keys.Key(m, true);
    for (const char* m : {"Control_L", "Alt_L", "Shift_L"}) m_Keys.Key(m, false);
    ASSERT_TRUE(WaitForRecords(8));
    EXPECT_EQ(m_Game->m_RequestedCrashMarker.load(), 0);

    for (const char* m : {"Control_L", "Alt_L", "Shift_L"}) m_Keys.Key(m, true);
    Tap("F10", 1);
    for (const char* m : {"Control_L", "Alt_L", "Shift_L"}) m_Keys.Key(m, false);
    ASSERT_TRUE(WaitForRecords(16));
    StopThreads();
    EXPECT_EQ(m_Game->m_RequestedCrashMarker.load(), 57005);
    const std::vector<Handled> seen = Seen();
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen[11].record.event.key.code, K::F10);
    EXPECT_EQ(seen[11].record.modifiers, kModLControl | kModLAlt | kModLShift);
}

// A key sent while the pads' library is still starting, before the thread's
// first poll, is not lost.
TEST_F(InputX11, AKeySentDuringTheFirstPollIsSeen) {
    SlowStartingPads pads;
    platform::SetGamepadSource(&pads);
    StartInputThread();
    while (!pads.started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Tap("Return", 20);
    StartMainLoop(0);
    ASSERT_TRUE(WaitForRecords(2));
    StopThreads();
    EXPECT_EQ(PressesOf(Seen()), std::vector<int>{K::Enter});
}

// A window rebuilt (video settings) while the input thread is held up: the old
// window's focus leaving with it is still queued when the keyboard turns to the
// new one, which has the focus; it must not outlast it, so a key typed into the
// new window is handled. A key typed into the old one before still counts, first.
TEST_F(InputX11, AKeyIntoARebuiltWindowCountsThoughTheOldWindowsFocusOutWasStillQueued) {
    Tap("a", 30);
    const unsigned long rebuilt = m_Keys.OpenFocusedWindow();
    ASSERT_NE(rebuilt, 0u);
    ASSERT_TRUE(platform::ListenForKeys(rebuilt));
    StartInputThread();
    StartMainLoop(0);
    Tap("Return", 30);
    const bool handled = WaitForRecords(4);
    const std::optional<bool> focus = platform::CurrentKeyboard().Focus();
    StopThreads();
    ASSERT_TRUE(handled) << "the keyboard's focus: " << (focus ? (*focus ? "in" : "out") : "unknown");
    EXPECT_EQ(PressesOf(Seen()), (std::vector<int>{K::A, K::Enter}));
}

// A thousand taps of 30 ms at random gaps, every third with Left Shift held,
// while every core is busy and the main loop is held up 0-40 ms an iteration:
// a thousand handled presses, each once and in order, each stamped within 2 ms
// of the server's own time for it, each with its own modifiers.
TEST_F(InputX11, AThousandTapsUnderLoadAreHandledOnceWithTheirOwnTimes) {
    ASSERT_TRUE(m_Keys.ListenForRawPresses());
    // The server's clock is the local steady clock in milliseconds (Xvfb on
    // Linux): then a key's own time can be checked against the game's stamp.
    uint32_t serverMs = 0;
    uint64_t sentUs = 0, receivedUs = 0;
    ASSERT_TRUE(m_Keys.ServerTime(serverMs, sentUs, receivedUs));
    const uint32_t baseMs = static_cast<uint32_t>(sentUs / 1000);
    const int32_t skewMs = static_cast<int32_t>(serverMs - baseMs);
    if (skewMs < -2 || skewMs > static_cast<int32_t>((receivedUs - sentUs) / 1000) + 2)
        GTEST_SKIP() << "the X server's clock is not this machine's steady clock";
    // A server millisecond on the game clock, in microseconds.
    auto serverToGameUs = [&](uint32_t ms) {
        const int64_t steadyMs = static_cast<int64_t>(sentUs / 1000) + static_cast<int32_t>(ms - baseMs);
        return steadyMs * 1000 - static_cast<int64_t>(m_Game->m_ClockStartUs);
    };

    std::atomic<bool> stopLoad{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&] {
            while (!stopLoad.load(std::memory_order_relaxed)) {
            }
        });
    StartInputThread();
    StartMainLoop(40);

    const char* keys[] = {"j", "k", "l"};
    const int codes[] = {K::J, K::K, K::L};
    std::mt19937 random(11);
    std::vector<int> expected;
    std::vector<bool> shifted;
    for (int i = 0; i < 1000; ++i) {
        const bool shift = i % 3 == 0;
        if (shift) {
            m_Keys.Key("Shift_L", true);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Tap(keys[i % 3], 30);
        if (shift) m_Keys.Key("Shift_L", false);
        expected.push_back(codes[i % 3]);
        shifted.push_back(shift);
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 20));
    }
    const size_t records = 2000 + 2 * 334;
    const bool all = WaitForRecords(records);
    // Should the records fall short, which side stalled: what the input thread
    // still has queued, the focus it believes, and when the main loop last
    // handed a record on.
    const size_t queued = m_Game->m_KeyboardEvents.size_approx();
    const std::optional<bool> focus = platform::CurrentKeyboard().Focus();
    const int64_t endUs = m_Game->GetClockMicroseconds();
    StopThreads();
    stopLoad = true;
    for (std::thread& t : load) t.join();
    if (!all) {
        const std::vector<Handled> handled = Seen();
        const int64_t lastUs = handled.empty() ? 0 : handled.back().handledUs;
        FAIL() << handled.size() << " key records of " << records << "; " << queued
               << " still queued by the input thread, its focus " << (focus ? (*focus ? "in" : "out") : "unknown")
               << ", the last record handed on " << (endUs - lastUs) / 1000 << " ms before the wait ended, "
               << m_Keys.TakeRawPresses().size() << " presses seen by the server";
    }

    const std::vector<Handled> seen = Seen();
    std::vector<const TimedKeyEvent*> presses;
    for (const Handled& h : seen)
        if (h.record.event.type == sf::Event::KeyPressed && h.record.event.key.code != K::LShift)
            presses.push_back(&h.record);
    ASSERT_EQ(presses.size(), expected.size());
    std::vector<std::pair<unsigned, uint32_t>> raw = m_Keys.TakeRawPresses();
    const unsigned shiftCode = m_Keys.Keycode("Shift_L");
    raw.erase(std::remove_if(raw.begin(), raw.end(), [&](const auto& r) { return r.first == shiftCode; }), raw.end());
    ASSERT_EQ(raw.size(), expected.size());
    int wrongKey = 0, wrongModifiers = 0, offStamp = 0;
    int64_t worstUs = 0;
    // Which taps were off, and by how much (signed: negative is early), shows
    // whether they bunch at the start, before the clock's bounds have closed.
    std::string offTaps;
    for (size_t i = 0; i < presses.size(); ++i) {
        wrongKey += presses[i]->event.key.code != expected[i];
        wrongModifiers += presses[i]->modifiers != (shifted[i] ? kModLShift : 0) ||
                          presses[i]->event.key.shift != shifted[i];
        // The server's millisecond of the press, on the game clock.
        const int64_t server = serverToGameUs(raw[i].second);
        const int64_t stamp = presses[i]->clockUs;
        const int64_t off = stamp < server ? server - stamp : std::max<int64_t>(0, stamp - server - 1000);
        worstUs = std::max(worstUs, off);
        if (off > 2000 && offStamp++ < 10)
            offTaps += " #" + std::to_string(i) + " at " + std::to_string(server / 1000) + " ms: " +
                       std::to_string(stamp - server) + " us;";
    }
    EXPECT_EQ(wrongKey, 0);
    EXPECT_EQ(wrongModifiers, 0);
    EXPECT_EQ(offStamp, 0) << "worst " << worstUs << " us from the server's time; the first off:" << offTaps
                           << " (the taps began at " << serverToGameUs(raw.front().second) / 1000 << " ms)";
    RecordProperty("worst_stamp_offset_us", static_cast<int>(worstUs));
    std::printf("worst stamp %lld us from the server's millisecond\n", static_cast<long long>(worstUs));
}

#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioPositionRecord.h"
#include "core/CoreTestSupport.h"
#include "core/KeyRepeater.h"
#include "core/MainLoop.h"
#include "platform/Keyboard.h"
#include "platform/MousePosition.h"
#include "platform/ScriptedPads.h"
#include "platform/PlatformLog.h"
#include "ui/Screen.h"

namespace {

using K = sf::Keyboard;

// A key event as the tests compare them.
struct KeyRecord {
    int64_t previous, time;
    bool pressed;
    int key;
    bool alt, control, shift;
    bool operator==(const KeyRecord&) const = default;
};

std::ostream& operator<<(std::ostream& os, const KeyRecord& r) {
    return os << "{" << r.previous << "," << r.time << "," << (r.pressed ? "down " : "up ") << r.key << " a" << r.alt
              << " c" << r.control << " s" << r.shift << "}";
}

class InputPollingTest : public ::testing::Test {
protected:
    InputPollingTest() : m_Clock(3'000'000), m_ClockGuard(&m_Clock) {
        g_QuitInputThread = false;
        platform::SetKeyboardSource(&m_Keyboard);
        platform::SetGamepadSource(&m_Pads);
        platform::SetMousePositionSource(&m_Mouse);
        m_Game->m_KeyRepeatDelayMs = 500;
        m_Game->m_KeyRepeatIntervalMs = 32;
        // Song time from the stored position, which each poll moves on.
        m_Game->m_Paused = true;
    }
    ~InputPollingTest() override {
        platform::SetKeyboardSource(nullptr);
        platform::SetGamepadSource(nullptr);
        platform::SetMousePositionSource(nullptr);
        g_QuitInputThread = false;
    }

    // One poll at the current clock with song time 100 × the poll number.
    void Poll() {
        m_Game->m_StoredSongPosition = 100 * ++m_PollCount;
        m_Game->InputPoll(m_State);
    }
    // Polls every millisecond for `ms` milliseconds (the first at the current time).
    void PollFor(int ms) {
        for (int i = 0; i < ms; ++i) {
            Poll();
            m_Clock.AdvanceMs(1);
        }
    }
    std::vector<KeyRecord> TakeKeys() {
        std::vector<KeyRecord> out;
        for (TimedKeyEvent r; m_Game->m_KeyboardEvents.try_dequeue(r);) {
            const sf::Event& e = r.event;
            out.push_back({r.previousSongTime, r.songTime, e.type == sf::Event::KeyPressed, e.key.code, e.key.alt,
                           e.key.control, e.key.shift});
            EXPECT_FALSE(e.key.system);
        }
        return out;
    }
    std::vector<int> TakeKeyCodes() {
        std::vector<int> codes;
        for (const KeyRecord& r : TakeKeys()) codes.push_back(r.pressed ? r.key : -1 - r.key);
        return codes;
    }
    void Hold(int key, bool down) { m_Keyboard.Hold(key, down); }
    // Song time of the poll that comes `polls` polls after the last one.
    int64_t SongTimeAhead(int polls) const { return 100 * (m_PollCount + polls); }

    platform::FakeClock m_Clock;
    platform::ScopedClockSource m_ClockGuard;
    ScopedGame m_Game;
    platform::FakeKeyboard m_Keyboard;
    platform::ScriptedPads m_Pads;
    platform::FakeMousePosition m_Mouse;
    Game::InputPollState m_State;
    int m_PollCount = 0;
};

}  // namespace

TEST_F(InputPollingTest, AHeldLetterRepeatsAfterTheDelayThenAtTheInterval) {
    PollFor(3);
    TakeKeys();
    Hold(K::A, true);
    const int64_t pressAt = SongTimeAhead(1);
    PollFor(600);
    Hold(K::A, false);
    Poll();
    // Press at poll 0, repeats at the first polls more than 500 ms, then more
    // than 32 ms after each: 501, 534, 567. A repeat carries its poll's two
    // times; the press and the release their own moment in both.
    auto at = [&](int msAfterPress, bool pressed) {
        int64_t t = pressAt + 100 * msAfterPress;
        const bool repeat = pressed && msAfterPress > 0;
        return KeyRecord{repeat ? t - 100 : t, t, pressed, K::A, false, false, false};
    };
    const std::vector<KeyRecord> expected = {at(0, true), at(501, true), at(534, true), at(567, true),
                                             at(600, false)};
    EXPECT_EQ(TakeKeys(), expected);
    EXPECT_EQ(m_Game->m_LastInputDevice.load(), 0);
}

TEST_F(InputPollingTest, ModifiersNeverRepeatTheSystemKeysDo) {
    struct Case {
        int key;
        bool repeats;
    };
    const Case cases[] = {{K::LShift, false}, {K::RShift, false}, {K::LControl, false}, {K::RControl, false},
                          {K::LAlt, false},   {K::RAlt, false},   {K::LSystem, true},   {K::RSystem, true},
                          {K::Pause, true}};
    for (const Case& c : cases) {
        Hold(c.key, true);
        PollFor(600);
        Hold(c.key, false);
        Poll();
        const size_t events = TakeKeys().size();
        EXPECT_EQ(events, c.repeats ? 5u : 2u) << c.key;
    }
    // With repeat off nothing repeats.
    m_Game->m_KeyRepeatEnabled = false;
    Hold(K::B, true);
    PollFor(600);
    EXPECT_EQ(TakeKeyCodes(), std::vector<int>{K::B});
}

TEST_F(InputPollingTest, TabWithAltOrShiftIsNotPassedOn) {
    struct Case {
        int modifier;  // -1 none
        bool passed;
    };
    const Case cases[] = {{-1, true}, {K::LAlt, false}, {K::RAlt, false}, {K::LShift, false},
                          {K::RShift, false}, {K::LControl, true}};
    for (const Case& c : cases) {
        if (c.modifier >= 0) Hold(c.modifier, true);
        Poll();
        TakeKeys();
        Hold(K::Tab, true);
        Poll();
        Hold(K::Tab, false);
        Poll();
        std::vector<int> codes = TakeKeyCodes();
        EXPECT_EQ(codes, c.passed ? (std::vector<int>{K::Tab, -1 - K::Tab}) : std::vector<int>{}) << c.modifier;
        if (c.modifier >= 0) Hold(c.modifier, false);
        Poll();
        TakeKeys();
    }
}

TEST_F(InputPollingTest, EventsCarryTheModifiersAndRepeatsThoseOfTheLastChange) {
    Hold(K::LControl, true);
    Poll();
    Hold(K::X, true);
    Poll();
    Hold(K::LControl, false);  // the last change: control up
    Poll();
    PollFor(510);
    std::vector<KeyRecord> keys = TakeKeys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_TRUE(keys[0].control);   // control down
    EXPECT_TRUE(keys[1].control);   // X with control
    EXPECT_FALSE(keys[2].control);  // control up
    EXPECT_EQ(keys[3].key, K::X);
    EXPECT_TRUE(keys[3].pressed);
    EXPECT_FALSE(keys[3].control);  // the repeat: modifiers of the last change
}

TEST_F(InputPollingTest, NothingWithoutFocusAndHeldKeysCatchUpAfter) {
    Hold(K::C, true);
    Poll();
    TakeKeys();
    m_Game->m_InputAccepted = false;
    Hold(K::C, false);  // released in the background
    Hold(K::D, true);   // pressed in the background, still held
    m_Pads.script[0] = {platform::PadState{}};
    PollFor(700);
    EXPECT_TRUE(TakeKeys().empty());
    EXPECT_EQ(m_Game->m_ControllerEvents.size_approx(), 0u);
    m_Game->m_InputAccepted = true;
    Poll();
    EXPECT_EQ(TakeKeyCodes(), (std::vector<int>{-1 - K::C, K::D}));
}

TEST_F(InputPollingTest, PadEventsAreStampedAndMarkTheDevice) {
    platform::PadState a;
    a.buttons = platform::kPadA;
    m_Pads.script[2] = {platform::PadState{}, a};
    m_Mouse.x = 640;
    m_Mouse.y = 360;
    m_Game->m_MouseActive = true;
    m_Game->m_LastInputDevice = 0;
    Poll();
    EXPECT_EQ(m_Game->m_LastInputDevice.load(), 0);  // nothing happened yet
    EXPECT_FALSE(m_Game->m_HideCursorRequested.load());
    Poll();
    TimedControllerEvent r;
    ASSERT_TRUE(m_Game->m_ControllerEvents.try_dequeue(r));
    EXPECT_EQ(r.previousSongTime, 100);
    EXPECT_EQ(r.songTime, 200);
    EXPECT_EQ(r.event, (ControllerEvent{2, 0, 2}));
    EXPECT_EQ(m_Game->m_LastInputDevice.load(), 1);
    EXPECT_FALSE(m_Game->m_MouseActive.load());
    EXPECT_TRUE(m_Game->m_HideCursorRequested.load());
    EXPECT_EQ(m_Game->m_LastMouseX.load(), 640);
    EXPECT_EQ(m_Game->m_LastMouseY.load(), 360);

    // An arcade-style reading makes the next change count as arcade-style.
    platform::PadState arcade = a;
    arcade.leftTrigger = 233;
    m_Pads.script[2] = {arcade};
    Poll();
    EXPECT_EQ(m_Game->m_LastInputDevice.load(), 2);
    // A key wins within its poll, and a repeat changes nothing.
    Hold(K::E, true);
    arcade.buttons = 0;
    m_Pads.script[2] = {arcade};
    Poll();
    EXPECT_EQ(m_Game->m_LastInputDevice.load(), 0);
    m_Game->m_LastInputDevice = 1;
    PollFor(600);
    EXPECT_EQ(m_Game->m_LastInputDevice.load(), 1);
}

TEST_F(InputPollingTest, SleepsByFocusAndScreen) {
    class MenuScreen : public Screen {
    public:
        const char* GetName() const override { return "MenuScreen"; }
        explicit MenuScreen(int fast) { m_FastInput = fast; }
    };
    struct Case {
        bool focus;
        int screen;  // -1 none (a race), else the screen's fast-polling flag
        std::vector<uint64_t> sleeps;
    };
    const Case cases[] = {{true, -1, {1000}},          {true, 0, {5000}},          {true, 1, {1000}},
                          {false, -1, {50000, 50000}}, {false, 0, {50000, 5000}}, {false, 1, {50000, 50000}}};
    MainLoopState loop;
    for (const Case& c : cases) {
        m_Game->m_WindowHasFocus = c.focus;
        m_Game->m_CurrentScreen.reset();
        if (c.screen >= 0) m_Game->m_CurrentScreen = std::make_unique<MenuScreen>(c.screen);
        RunMainLoopIteration(*m_Game, loop);  // hands the screen's state over
        m_Game->InputPoll(m_State);            // and the focus, to a keyboard that cannot tell it
        m_Clock.sleeps.clear();
        m_Game->InputPollSleep(m_State);
        EXPECT_EQ(m_Clock.sleeps, c.sleeps) << c.focus << " " << c.screen;
    }
    m_Game->m_CurrentScreen.reset();
    m_Game->m_WindowHasFocus = true;
    m_Game->m_InputThreadSleepMs = 0;  // the debug key's fastest setting
    RunMainLoopIteration(*m_Game, loop);
    m_Game->InputPoll(m_State);
    m_Clock.sleeps.clear();
    m_Game->InputPollSleep(m_State);
    EXPECT_EQ(m_Clock.sleeps, std::vector<uint64_t>{0});
}

TEST_F(InputPollingTest, TheThreadRunsUntilToldToQuitAndLetsThePadsGo) {
    // The thread body on this thread: the fake clock's sleeps drive it.
    int polls = 0;
    m_Clock.onSleep = [&](uint64_t) {
        if (++polls == 3) Hold(K::Z, true);
        if (polls == 10) g_QuitInputThread = true;
    };
    m_Game->InputPollingThread();
    EXPECT_EQ(polls, 10);
    EXPECT_TRUE(m_Pads.shutDown);
    EXPECT_EQ(TakeKeyCodes(), std::vector<int>{K::Z});
}

TEST_F(InputPollingTest, PriorityLevelsAreAppliedOnceAndOddValuesIgnored) {
    // On a thread of its own, so the test runner's priority stays as it was.
    std::vector<std::string> lines;
    platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
    std::vector<int> nice;
    std::thread([&] {
        auto niceNow = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); };
        for (int level : {1, 2, 7, 0}) {
            m_Game->m_InputThreadPriority = level;
            m_Game->InputPoll(m_State);
            EXPECT_EQ(m_State.appliedPriority, level);
            nice.push_back(niceNow());
        }
    }).join();
    platform::SetLogSink(nullptr);
    if (nice[0] == -5)
        EXPECT_EQ(nice, (std::vector<int>{-5, -10, -10, 0}));
    else
        EXPECT_LE(lines.size(), 1u);  // without the rights: said once at most, input goes on
}

TEST_F(InputPollingTest, KeyRepeaterRepeatsAHeldButtonOnPadZero) {
    KeyRepeater repeater(2);
    std::vector<ControllerEvent> events = {{3, 0, 2}};
    std::vector<int> repeatsAt;
    for (int ms = 0; ms <= 500; ++ms) {
        if (ms == 430) events.push_back({1, 0, 2});  // a second pad presses it: timing restarts
        repeater.Update(events);
        for (const ControllerEvent& e : events)
            if (e == ControllerEvent{0, 0, 2}) repeatsAt.push_back(ms);
        events.clear();
        m_Clock.AdvanceMs(1);
    }
    EXPECT_EQ(repeatsAt, (std::vector<int>{301, 362, 423}));
    EXPECT_EQ(repeater.startMs, m_Game->GetClockMilliseconds() - 71);

    // Other buttons leave it alone; a release stops it.
    events = {{0, 1, 3}};
    repeater.Update(events);
    EXPECT_EQ(events.size(), 1u);
    events = {{2, 1, 2}};
    repeater.Update(events);
    EXPECT_EQ(repeater.startMs, -1);
    m_Clock.AdvanceMs(1000);
    events.clear();
    repeater.Update(events);
    EXPECT_TRUE(events.empty());
}

// The real thread on fake sources feeds the main loop, whose records carry both stamps.
TEST_F(InputPollingTest, EndToEndTheThreadFeedsTheMainLoop) {
    // This test runs on the real clock: the thread sleeps for real.
    platform::SetClockSource(nullptr);
    m_Game->m_ClockStartUs = platform::CurrentClock().NowMicroseconds();
    // Song time moving with the wall clock from one second in.
    g_PlaybackPositions[1] = {44100, 1};
    g_NewestPlaybackPosition.store(&g_PlaybackPositions[1]);
    m_Game->m_Paused = false;

    // A screen that copies what the loop gathered before the race gate empties it.
    struct Seen {
        std::vector<TimedKeyEvent> keys;
        std::vector<TimedControllerEvent> pads;
        std::vector<sf::Event> frame;
        std::vector<ControllerEvent> padList;
    } seen;
    MainLoopState loop;
    class Watcher : public Screen {
    public:
        const char* GetName() const override { return "Watcher"; }
        Watcher(Seen& seen, MainLoopState& loop) : m_Seen(seen), m_Loop(loop) {}
        void Update() override {
            m_Seen.keys.insert(m_Seen.keys.end(), m_Loop.keyboardRecords.begin(), m_Loop.keyboardRecords.end());
            m_Seen.pads.insert(m_Seen.pads.end(), m_Loop.controllerRecords.begin(), m_Loop.controllerRecords.end());
            auto& g = *Game::Get();
            m_Seen.frame.insert(m_Seen.frame.end(), g.m_FrameEvents.begin(), g.m_FrameEvents.end());
            m_Seen.padList.insert(m_Seen.padList.end(), g.m_FrameControllerEvents.begin(), g.m_FrameControllerEvents.end());
        }

    private:
        Seen& m_Seen;
        MainLoopState& m_Loop;
    };
    m_Game->m_CurrentScreen = std::make_unique<Watcher>(seen, loop);

    platform::PadState b;
    b.buttons = platform::kPadB;
    m_Pads.script[0] = {platform::PadState{}, platform::PadState{}, platform::PadState{}, b};
    // Q stays held until the pad's press arrives too, which can take longer than the
    // repeat delay on a slow machine: this test counts one press, not its repeats.
    m_Game->m_KeyRepeatEnabled = false;
    std::thread input(&Game::InputPollingThread, m_Game.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Hold(K::Q, true);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((seen.keys.empty() || seen.pads.empty()) && std::chrono::steady_clock::now() < giveUp) {
        RunMainLoopIteration(*m_Game, loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    g_QuitInputThread = true;
    input.join();
    g_NewestPlaybackPosition.store(&g_PlaybackPositions[0]);

    ASSERT_EQ(seen.keys.size(), 1u);
    EXPECT_EQ(seen.keys[0].event.key.code, K::Q);
    // The key's own moment, in both stamps.
    EXPECT_GT(seen.keys[0].songTime, 44100);
    EXPECT_EQ(seen.keys[0].songTime, seen.keys[0].previousSongTime);
    ASSERT_EQ(seen.frame.size(), 1u);
    EXPECT_EQ(seen.frame[0].type, sf::Event::KeyPressed);
    ASSERT_EQ(seen.pads.size(), 1u);
    EXPECT_EQ(seen.pads[0].event, (ControllerEvent{0, 0, 3}));
    EXPECT_GT(seen.pads[0].songTime, seen.pads[0].previousSongTime);
    EXPECT_EQ(seen.padList, std::vector<ControllerEvent>{seen.pads[0].event});
    EXPECT_TRUE(m_Pads.shutDown);
    EXPECT_TRUE(loop.keyboardRecords.empty());  // emptied at the race gate
    // The main loop takes the cursor request the thread left.
    RunMainLoopIteration(*m_Game, loop);
    EXPECT_FALSE(m_Game->m_HideCursorRequested.load());
    EXPECT_FALSE(m_Game->m_CursorShown);
}

// A poll marks the moment it started once its events are queued: the main loop
// reads the mark before it takes the events, and judges no note missed past it.
TEST_F(InputPollingTest, APollMarksItsStartOnlyOnceItsEventsAreQueued) {
    // What the mark says while a poll takes the keys.
    struct MarkWatcher : platform::FakeKeyboard {
        explicit MarkWatcher(Game& game) : game(game) {}
        void TakeInput(std::vector<platform::KeyboardInput>& out) override {
            marks.push_back(game.m_InputPolledThroughUs.load());
            FakeKeyboard::TakeInput(out);
        }
        Game& game;
        std::vector<int64_t> marks;
    } keyboard(*m_Game);
    platform::SetKeyboardSource(&keyboard);
    EXPECT_EQ(m_Game->m_InputPolledThroughUs.load(), -1);
    keyboard.Hold(K::A, true);
    const int64_t first = m_Game->GetClockMicroseconds();
    Poll();
    EXPECT_EQ(m_Game->m_InputPolledThroughUs.load(), first);
    EXPECT_EQ(TakeKeyCodes(), std::vector<int>{K::A});
    ASSERT_FALSE(keyboard.marks.empty());
    for (int64_t mark : keyboard.marks) EXPECT_EQ(mark, -1);
    keyboard.marks.clear();
    m_Clock.AdvanceMs(7);
    Poll();
    EXPECT_EQ(m_Game->m_InputPolledThroughUs.load(), first + 7000);
    ASSERT_FALSE(keyboard.marks.empty());
    for (int64_t mark : keyboard.marks) EXPECT_EQ(mark, first);
    platform::SetKeyboardSource(&m_Keyboard);
}

// Keys are events: taps that begin and end between two polls of a slow thread
// all arrive, each press and release once, each at its own moment.
TEST_F(InputPollingTest, TapsBetweenTwoPollsAllArriveAtTheirOwnTimes) {
    m_Game->m_Paused = false;  // song time from the clock, so each moment has its own
    g_PlaybackPositions[1] = {44100, 1};
    g_NewestPlaybackPosition.store(&g_PlaybackPositions[1]);
    Poll();
    const std::vector<int> holdsMs = {5, 10, 20};
    std::vector<KeyRecord> expected;
    for (int hold : holdsMs) {
        const int64_t pressUs = m_Game->GetClockMicroseconds();
        Hold(K::J, true);
        m_Clock.AdvanceMs(static_cast<uint64_t>(hold));
        const int64_t releaseUs = m_Game->GetClockMicroseconds();
        Hold(K::J, false);
        m_Clock.AdvanceMs(3);
        const int64_t pressAt = m_Game->SongTimeAtClock(pressUs), releaseAt = m_Game->SongTimeAtClock(releaseUs);
        expected.push_back({pressAt, pressAt, true, K::J, false, false, false});
        expected.push_back({releaseAt, releaseAt, false, K::J, false, false, false});
    }
    m_Game->InputPoll(m_State);  // one poll 50 ms after the last: all six changes
    g_NewestPlaybackPosition.store(&g_PlaybackPositions[0]);
    EXPECT_EQ(TakeKeys(), expected);
}

// Each event carries the modifiers held as its key moved, left and right apart,
// however the modifiers moved before the next poll.
TEST_F(InputPollingTest, ModifiersComeWithTheirEventLeftAndRight) {
    Hold(K::LControl, true);
    Hold(K::F10, true);
    Hold(K::F10, false);
    Hold(K::LControl, false);  // let go before the thread looks
    Hold(K::RShift, true);
    Hold(K::F9, true);
    Poll();
    std::vector<TimedKeyEvent> records;
    for (TimedKeyEvent r; m_Game->m_KeyboardEvents.try_dequeue(r);) records.push_back(r);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[1].event.key.code, K::F10);
    EXPECT_EQ(records[1].modifiers, kModLControl);
    EXPECT_TRUE(records[1].event.key.control);
    EXPECT_EQ(records[2].modifiers, kModLControl);  // F10's release, Ctrl still down
    EXPECT_EQ(records[3].modifiers, 0);             // Ctrl's own release
    EXPECT_EQ(records[5].event.key.code, K::F9);
    EXPECT_EQ(records[5].modifiers, kModRShift);
    EXPECT_TRUE(records[5].event.key.shift);
    EXPECT_FALSE(records[5].event.key.control);
}

// A keyboard that reports the focus is believed at once, without the main loop:
// away from the window keys and pads do nothing and the thread rests, and when
// the focus comes back the keymap sets the held keys right, as of that moment.
TEST_F(InputPollingTest, TheKeyboardsFocusTakesEffectAtOnce) {
    Hold(K::C, true);
    Poll();
    TakeKeys();
    m_Keyboard.SetFocus(false);
    Hold(K::C, false);  // released in another window
    Hold(K::D, true);   // pressed there and still held
    Hold(K::E, true);   // tapped there
    Hold(K::E, false);
    platform::PadState a;
    a.buttons = platform::kPadA;
    m_Pads.script[0] = {a};
    Poll();
    EXPECT_TRUE(TakeKeys().empty());
    EXPECT_EQ(m_Game->m_ControllerEvents.size_approx(), 0u);
    EXPECT_EQ(m_Game->m_HeldKeyBits[0].load(), 0u);
    m_Clock.sleeps.clear();
    m_Game->InputPollSleep(m_State);
    EXPECT_EQ(m_Clock.sleeps, (std::vector<uint64_t>{50000, 50000}));  // the main loop still says focused
    const int64_t backAt = SongTimeAhead(1);  // paused: the song time of the coming poll
    m_Keyboard.SetFocus(true);
    Hold(K::F, true);  // the first key after coming back keeps its own stamp
    Poll();
    const std::vector<KeyRecord> keys = TakeKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (KeyRecord{backAt, backAt, false, K::C, false, false, false}));
    EXPECT_EQ(keys[1], (KeyRecord{backAt, backAt, true, K::D, false, false, false}));
    EXPECT_EQ(keys[2].key, K::F);
    EXPECT_TRUE(keys[2].pressed);
    EXPECT_EQ(m_Game->m_ControllerEvents.size_approx(), 1u);  // the pad again
}

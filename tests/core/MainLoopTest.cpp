/*
 * Runs the main loop one iteration at a time on a fake clock and checks which steps ran, how long
 * it slept and how it ended. The fixture hooks the loop's step record and the clock's sleep
 * callback, so labels and sleeps land in vectors that are emptied before each iteration. The tests
 * steer the path by setting the song pointer, current screen, focus and flags. Stub screens,
 * instruments, events and widgets report when they were updated, destroyed or given input.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "audio/Instrument.h"
#include "core/CoreTestSupport.h"
#include "core/LoopWatchdog.h"
#include "core/MainLoop.h"
#include "core/SeasonalEvent.h"
#include "platform/QuitSignal.h"
#include "ui/Screen.h"
#include "ui/UIBase.h"

namespace {

// The labels in running order. A menu iteration must match the list exactly and a race iteration
// must begin with it, so a step added, renamed or moved in this stretch has to change here too.
const std::vector<std::string> kMenuLabels = {"before delete g_InstrumentsToDelete",
                                              "update title music",
                                              "update special events",
                                              "get controller events",
                                              "sfml pollevent",
                                              "gather keyboard events from input polling thread",
                                              "handle some keys",
                                              "get mouse events",
                                              "before update modal control",
                                              "delete m_ScreensToDelete",
                                              "maybe quit song",
                                              "figure out songtime",
                                              "update current screen",
                                              "update BackgroundImages"};

class MainLoopTest : public ::testing::Test {
protected:
    MainLoopTest() : m_Clock(5'000'000), m_ClockGuard(&m_Clock) {
        // The loop writes through this global pointer into the fixture's own vector, so it must be
        // cleared before the fixture goes away.
        g_MainLoopStepRecord = &m_Steps;
        // The fake clock is process-wide: the log thread sleeps through it too.
        m_Clock.onSleep = [this, me = std::this_thread::get_id()](uint64_t us) {
            // Only sleeps of the test's own thread count. Another thread's would add stray entries
            // and touch the vector without a lock.
            if (std::this_thread::get_id() == me) m_Sleeps.push_back(us);
        };
    }
    ~MainLoopTest() override {
        // Both are process-wide. A record pointer left behind would point into a destroyed vector,
        // and a quit signal left set would end the next test's loop at once.
        g_MainLoopStepRecord = nullptr;
        platform::SetQuitSignalReceived(false);
    }

    // Copies the labels into strings so that comparisons go by text, not by pointer.
    std::vector<std::string> Steps() const { return {m_Steps.begin(), m_Steps.end()}; }
    // Clears the records but keeps m_State, so what one iteration remembers is there for the next.
    LoopIterationEnd Iterate() {
        m_Steps.clear();
        m_Sleeps.clear();
        return RunMainLoopIteration(*m_Game, m_State);
    }

    // The order of these members matters: the clock and its guard come before the game, so the
    // game is both built and destroyed under the fake clock.
    platform::FakeClock m_Clock;
    platform::ScopedClockSource m_ClockGuard;
    ScopedGame m_Game;
    MainLoopState m_State;
    std::vector<const char*> m_Steps;
    std::vector<uint64_t> m_Sleeps;
};

// A screen that counts its updates and, through optional pointers, reports its destruction. The
// pointers must outlive the screen.
class PlainScreen : public Screen {
public:
    const char* GetName() const override { return "PlainScreen"; }
    explicit PlainScreen(bool raceBehind, int* destroyed = nullptr, const char** labelAtDeath = nullptr)
        : m_Destroyed(destroyed), m_LabelAtDeath(labelAtDeath) {
        m_DrawRaceBehind = raceBehind;
    }
    ~PlainScreen() override {
        if (m_Destroyed) ++*m_Destroyed;
        // The watchdog's lowest state holds the label of the loop step in progress, so this tells
        // which step destroyed the screen.
        if (m_LabelAtDeath) *m_LabelAtDeath = g_MainThreadWatchdog.states[0].load();
    }
    void Update() override { ++updates; }
    int updates = 0;

private:
    int* m_Destroyed;
    const char** m_LabelAtDeath;
};

// Reports its destruction as PlainScreen does, but both pointers are required, since the
// destructor writes through them unchecked.
class CountedInstrument : public Instrument {
public:
    CountedInstrument(int* destroyed, const char** labelAtDeath) : m_Destroyed(destroyed), m_Label(labelAtDeath) {}
    ~CountedInstrument() override {
        ++*m_Destroyed;
        *m_Label = g_MainThreadWatchdog.states[0].load();
    }

private:
    int* m_Destroyed;
    const char** m_Label;
};

// Asks to quit from the middle of an iteration, which shows when the loop takes notice of the
// flag.
class QuittingEvent : public SeasonalEvent {
public:
    void Update() override {
        ++updates;
        Game::Get()->m_QuitGame = true;
    }
    int updates = 0;
};

}  // namespace

TEST_F(MainLoopTest, MenuIterationsRunTheFirstFourteenStepsAndYield) {
    // No song at all; then a screen without the race-behind flag over a song.
    // Neither reaches the audio check, though the audio-running flag is clear.
    ASSERT_FALSE(m_Game->m_AudioRunning.load());
    for (bool withScreen : {false, true}) {
        if (withScreen) {
            t_CurrentSong = FakeSongPointer();
            m_Game->m_CurrentScreen = std::make_unique<PlainScreen>(false);
        }
        EXPECT_EQ(Iterate(), LoopIterationEnd::Continue);
        EXPECT_EQ(Steps(), kMenuLabels) << withScreen;
        // A sleep of 0 microseconds is the yield, and there must be exactly one.
        EXPECT_EQ(m_Sleeps, std::vector<uint64_t>{0}) << withScreen;
    }
    // Only the second pass had a screen, hence one update.
    EXPECT_EQ(static_cast<PlainScreen&>(*m_Game->m_CurrentScreen).updates, 1);
}

TEST_F(MainLoopTest, RaceIterationsCheckTheAudioThreadAndSleepByFocus) {
    t_CurrentSong = FakeSongPointer();
    struct Case {
        bool screenDrawsRaceBehind;
        bool audioRunning;
        bool focus;
        LoopIterationEnd end;
        std::vector<uint64_t> sleeps;
    };
    // A focused window sleeps 1 ms, an unfocused one 50 ms. With the audio stopped there is no
    // sleep, although the sleep step's label is still the last one recorded: the audio check sits
    // between the label and the sleep.
    const Case cases[] = {
        {false, true, true, LoopIterationEnd::Continue, {1000}},
        {false, true, false, LoopIterationEnd::Continue, {50000}},
        {true, true, true, LoopIterationEnd::Continue, {1000}},
        {false, false, true, LoopIterationEnd::AudioStopped, {}},
    };
    for (const Case& c : cases) {
        // Drops the screen of the row before, which would otherwise stay current for a row that
        // wants none.
        m_Game->m_CurrentScreen.reset();
        if (c.screenDrawsRaceBehind) m_Game->m_CurrentScreen = std::make_unique<PlainScreen>(true);
        m_Game->m_AudioRunning = c.audioRunning;
        m_Game->m_WindowHasFocus = c.focus;
        EXPECT_EQ(Iterate(), c.end);
        EXPECT_EQ(m_Sleeps, c.sleeps);
        auto steps = Steps();
        // Stops the test here if too few steps ran, because the comparison and the index below
        // would read past the end.
        ASSERT_GT(steps.size(), kMenuLabels.size());
        EXPECT_TRUE(std::equal(kMenuLabels.begin(), kMenuLabels.end(), steps.begin()));
        EXPECT_EQ(steps[kMenuLabels.size()], "check for mission failure");
        EXPECT_EQ(steps.back(), "main loop end sleep");
        // The input thread follows the focus.
        EXPECT_EQ(m_Game->m_InputAccepted.load(), c.focus);
    }
}

TEST_F(MainLoopTest, SongTimeIsReadOnceAndTheOldOneKept) {
    // While paused, the song time is the stored position, so the test can set it directly. The
    // first iteration reads 1000; the second moves that to the previous time and reads 2500.
    m_Game->m_Paused = true;
    m_Game->m_StoredSongPosition = 1000;
    Iterate();
    m_Game->m_StoredSongPosition = 2500;
    Iterate();
    EXPECT_EQ(m_Game->m_SongTime, 2500);
    EXPECT_EQ(m_Game->m_PreviousSongTime, 1000);

    // Only a race iteration that reaches the sleep remembers its song time.
    t_CurrentSong = FakeSongPointer();
    // Without this the iteration would end with AudioStopped before it reached the sleep.
    m_Game->m_AudioRunning = true;
    Iterate();
    EXPECT_EQ(m_State.previousIterationSongTime, 2500);
}

TEST_F(MainLoopTest, ASpecialEventThatQuitsEndsTheLoopAtTheNextIterationsFirstStep) {
    auto event = std::make_shared<QuittingEvent>();
    // The test keeps its own shared pointer so that it can read the counter while the game holds
    // the event.
    m_Game->m_SpecialEvents.push_back(event);

    // Until the loading screen hands over, special events do not run.
    Iterate();
    EXPECT_EQ(event->updates, 0);

    m_Game->m_SpecialEventsEnabled = true;
    // The event sets the quit flag during this iteration, yet the iteration runs to its end and
    // still reports Continue.
    EXPECT_EQ(Iterate(), LoopIterationEnd::Continue);
    EXPECT_EQ(event->updates, 1);
    EXPECT_EQ(Iterate(), LoopIterationEnd::Quit);
    EXPECT_EQ(Steps(), std::vector<std::string>{"before delete g_InstrumentsToDelete"});

    // With the flag left set, the full loop would stop in its first iteration and the event would
    // not run. Cleared, the first iteration updates the event once and the second one quits.
    m_Game->m_QuitGame = false;
    event->updates = 0;
    EXPECT_TRUE(RunMainLoop(*m_Game));
    EXPECT_EQ(event->updates, 1);
}

TEST_F(MainLoopTest, AQuitSignalBecomesTheQuitFlag) {
    Iterate();
    platform::SetQuitSignalReceived(true);
    // The signal takes effect in the first iteration after it is set and also raises m_QuitGame,
    // which was still false.
    EXPECT_EQ(Iterate(), LoopIterationEnd::Quit);
    EXPECT_TRUE(m_Game->m_QuitGame);
}

TEST_F(MainLoopTest, ParkedScreensAndRetiredInstrumentsAreDeletedOnceAtTheirSteps) {
    int screensGone = 0, instrumentsGone = 0;
    const char* screenLabel = nullptr;
    const char* instrumentLabel = nullptr;
    m_Game->m_ScreensToDelete.push_back(std::make_unique<PlainScreen>(false, &screensGone, &screenLabel));
    m_Game->m_ScreensToDelete.push_back(std::make_unique<PlainScreen>(false, &screensGone, &screenLabel));
    // The queue takes a raw pointer, and the loop that drains it does the deleting.
    g_InstrumentsToDelete.enqueue(new CountedInstrument(&instrumentsGone, &instrumentLabel));

    Iterate();
    // The second iteration would push the counts past 2 and 1 if anything were deleted again.
    Iterate();
    EXPECT_EQ(screensGone, 2);
    EXPECT_EQ(instrumentsGone, 1);
    EXPECT_STREQ(screenLabel, "delete m_ScreensToDelete");
    EXPECT_STREQ(instrumentLabel, "before delete g_InstrumentsToDelete");
    EXPECT_TRUE(m_Game->m_ScreensToDelete.empty());
}

namespace {

// Counts what each reader finds in the frame's two input lists.
struct InputSeen {
    size_t keys = 0;
    size_t pads = 0;
};

// Notes how much input is left by the time the screen updates, which comes after the modal step.
class InputScreen : public Screen {
public:
    explicit InputScreen(InputSeen* seen) : m_Seen(seen) {}
    const char* GetName() const override { return "InputScreen"; }
    void Update() override {
        m_Seen->keys = Game::Get()->m_FrameEvents.size();
        m_Seen->pads = Game::Get()->m_FrameControllerEvents.size();
    }

private:
    InputSeen* m_Seen;
};

class ModalWidget : public UIBase {
public:
    void HandleInput() override {
        ++calls;
        seen.keys = Game::Get()->m_FrameEvents.size();
        seen.pads = Game::Get()->m_FrameControllerEvents.size();
    }
    int calls = 0;
    InputSeen seen;
};

}  // namespace

TEST_F(MainLoopTest, AnOpenDialogTakesTheFramesInputAndTheScreenFindsNone) {
    // The pass without a dialog is the control: it proves that both events do reach the screen
    // when nothing takes them first.
    for (bool dialogOpen : {false, true}) {
        InputSeen screenSaw;
        // The screen keeps a raw pointer to this pass's screenSaw and outlives it, so no iteration
        // may run before the next pass replaces the screen.
        m_Game->m_CurrentScreen = std::make_unique<InputScreen>(&screenSaw);
        ModalWidget dialog;
        if (dialogOpen) SetModalFocus(&dialog, true);
        TimedKeyEvent key;
        key.event.type = sf::Event::KeyPressed;
        key.event.key.code = sf::Keyboard::Down;
        m_Game->m_KeyboardEvents.enqueue(key);
        m_Game->m_ControllerEvents.enqueue(TimedControllerEvent{0, 0, ControllerEvent{0, 0, 2}});
        Iterate();
        // Done in both passes and before the dialog goes out of scope, so that the modal focus
        // does not keep pointing at a destroyed widget.
        SetModalFocus(&dialog, false);
        EXPECT_EQ(dialog.calls, dialogOpen ? 1 : 0);
        EXPECT_EQ(dialog.seen.keys, dialogOpen ? 1u : 0u);
        EXPECT_EQ(dialog.seen.pads, dialogOpen ? 1u : 0u);
        EXPECT_EQ(screenSaw.keys, dialogOpen ? 0u : 1u) << dialogOpen;
        EXPECT_EQ(screenSaw.pads, dialogOpen ? 0u : 1u) << dialogOpen;
    }
}

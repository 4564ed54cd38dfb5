/*
 * Runs screen and mission switches through the game's real functions while a render and an audio
 * thread of the fixture answer its events. The probe screens and both threads write to one shared
 * journal, so a test can compare an order across threads with a plain list of strings. A test
 * makes a switch, takes the journal and, where deletion matters, runs a main loop iteration, which
 * empties the list of replaced screens. The last test starts no threads and reads the log instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/CoreTestSupport.h"
#include "core/MainLoop.h"
#include "render/RenderThread.h"
#include "support/LogCapture.h"
#include "ui/Screen.h"

namespace {

// What the threads did, in the order they did it.
class Journal {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(entry);
    }
    // The swap leaves the journal empty under the same lock, so a call returns what was added
    // since the one before. Tests also call it just to drop entries they don't compare.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> out;
        out.swap(m_Entries);
        return out;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

// Holds the journal by reference and writes to it even from the destructor, so the journal must
// outlive the probes.
class ProbeScreen : public Screen {
public:
    ProbeScreen(Journal& journal, std::string name, int fastInput = 0) : m_Journal(journal), m_Name(std::move(name)) {
        m_FastInput = fastInput;
    }
    ~ProbeScreen() override { m_Journal.Add("deleted " + m_Name); }
    void SetUp() override { m_Journal.Add("set up " + m_Name); }
    void Announce() override { m_Journal.Add("announce " + m_Name); }
    const char* GetName() const override { return m_Name.c_str(); }

protected:
    Journal& m_Journal;
    std::string m_Name;
};

// The render thread's part with the game's own event handler: takes each event,
// handles it, notes what the thread now holds and only then acknowledges; then,
// unless the renderer is paused, draws the probe screen it holds, as the game's
// loop does.
// The audio thread's part likewise: applies the mission event, notes, echoes.
class SwitchTest : public ::testing::Test {
public:
    // The flags are set before the threads start and before a test switches screens. The last test
    // leaves them alone and gets the switch without a render thread.
    void SetUp() override {
        m_Game->m_RendererRunning = true;
        m_Game->m_AudioSetUp = true;
        m_Game->m_AudioThreadFinished = false;
        m_Render = std::thread([this] {
            t_ThreadRole = 3;
            // The thread's own raw pointer, changed through HandleRenderEvent. It owns nothing, so
            // a replaced screen may be deleted only after this thread has let go of it.
            Screen* screen = nullptr;
            while (!m_Stop) {
                RenderEvent event;
                if (m_Game->TakeRendererEvent(event)) {
                    HandleRenderEvent(event, screen);
                    // The main thread waits for the acknowledgement: what it holds
                    // as current now is what it held before the switch.
                    if (event.m_Type == RenderEvent_SetScreen) {
                        const Screen* current = m_Game->m_CurrentScreen.get();
                        const bool paused = m_Game->m_RendererPaused.load();
                        // A null screen is noted as "nothing" while paused and as "the race"
                        // otherwise. "over" appears only if the game's holder is filled at that
                        // moment: an ordinary switch from A to B gives plain "render draws B", so
                        // the holder was already empty, while handing over the holder itself gives
                        // "render draws A over A".
                        m_Journal.Add(std::string("render draws ") +
                                      (screen ? screen->GetName() : paused ? "nothing" : "the race") +
                                      (current ? std::string(" over ") + current->GetName() : ""));
                    }
                    if (event.m_Type == RenderEvent_SetMission)
                        m_Journal.Add(std::string("render mission ") + (t_CurrentMission ? "set" : "null"));
                    // Comes after the notes, so that they are in the journal before the waiting
                    // main thread goes on and a test takes it.
                    m_Game->AcknowledgeRendererEvent(event);
                }
                // The game's own screens need a GL context: only the probes draw here.
                if (auto* probe = dynamic_cast<ProbeScreen*>(screen); probe && !m_Game->m_RendererPaused.load())
                    probe->Draw();
                std::this_thread::yield();
            }
        });
        m_Audio = std::thread([this] {
            while (!m_Stop) {
                AudioThreadEvent event;
                if (m_Game->m_MainToAudioEvents.try_dequeue(event)) {
                    if (event.m_Kind == Event_SetCurrentMission) {
                        t_CurrentMission = static_cast<MissionNode*>(event.Pointer());
                        m_Journal.Add(std::string("audio mission ") + (t_CurrentMission ? "set" : "null"));
                    }
                    // Events of other kinds are echoed too, without a note. The echo follows the
                    // pointer change, so an answer means that this thread has already applied the
                    // mission.
                    m_Game->m_AudioToMainEvents.enqueue(event);
                }
                std::this_thread::yield();
            }
        });
    }
    // The threads are joined before the screens go, because the render thread may still be drawing
    // through its raw pointer.
    void TearDown() override {
        m_Stop = true;
        m_Render.join();
        m_Audio.join();
        m_Game->m_RendererRunning = false;
        m_Game->m_AudioSetUp = false;
        // Members are destroyed in reverse order, so m_Journal goes before m_Game. Probes left in
        // the game would then write to a dead journal from their destructors; both the current
        // screen and the queued ones are therefore released here.
        m_Game->m_CurrentScreen.reset();
        m_Game->m_ScreensToDelete.clear();
    }
    std::unique_ptr<Screen> Probe(const std::string& name, int fastInput = 0) {
        return std::make_unique<ProbeScreen>(m_Journal, name, fastInput);
    }
    // m_Loop is a member, so loop state carries over from one iteration to the next within a test.
    void Iterate() { RunMainLoopIteration(*m_Game, m_Loop); }

    ScopedGame m_Game;
    Journal m_Journal;
    MainLoopState m_Loop;
    std::atomic<bool> m_Stop{false};
    std::thread m_Render;
    std::thread m_Audio;
};

using Entries = std::vector<std::string>;

}  // namespace

// The cases share one game and build on each other: each starts with the screen the one before
// left current, so their order matters.
TEST_F(SwitchTest, SwitchingOrderAndDeletion) {
    // Differs from 1.0 so that the two outcomes can be told apart: the current speed is 1.0 with a
    // screen and 0.75 without one.
    m_Game->m_GameSpeed = 0.75;
    struct Case {
        const char* name;
        std::vector<const char*> switches;  // screens to go to in one step; "" none
        Entries during;                     // journal of the switches
        const char* current;                // name, or "" for none
        Entries nextStep;                   // journal of the next loop iteration
    };
    const Case cases[] = {
        {"from no screen", {"A"}, {"render draws nothing", "set up A", "announce A", "render draws A"}, "A", {}},
        {"A to B", {"B"}, {"render draws nothing", "set up B", "announce B", "render draws B"}, "B", {"deleted A"}},
        {"two in one step", {"C", "D"},
         {"render draws nothing", "set up C", "announce C", "render draws C", "render draws nothing", "set up D",
          "announce D", "render draws D"},
         "D", {"deleted B", "deleted C"}},
        {"to none", {""}, {"render draws the race"}, "", {"deleted D"}},
        {"none to none", {""}, {"render draws the race"}, "", {}},
    };
    for (const Case& c : cases) {
        for (const char* name : c.switches) m_Game->GoToScreen(*name ? Probe(name) : nullptr);
        EXPECT_EQ(m_Journal.Take(), c.during) << c.name;
        if (*c.current) {
            ASSERT_NE(m_Game->m_CurrentScreen, nullptr) << c.name;
            EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), c.current) << c.name;
            EXPECT_EQ(m_Game->m_CurrentGameSpeed.load(), 1.0) << c.name;
        } else {
            EXPECT_EQ(m_Game->m_CurrentScreen, nullptr) << c.name;
            EXPECT_EQ(m_Game->m_CurrentGameSpeed.load(), 0.75) << c.name;
        }
        // One entry is queued per switch, even if there was no old screen. "from no screen" queues
        // one entry yet deletes no probe in the next step; "two in one step" queues two, B and C.
        EXPECT_EQ(m_Game->m_ScreensToDelete.size(), c.switches.size()) << c.name;
        Iterate();
        EXPECT_EQ(m_Journal.Take(), c.nextStep) << c.name;
        EXPECT_TRUE(m_Game->m_ScreensToDelete.empty()) << c.name;
    }
}

// Passing the holder itself must neither empty it nor queue its screen for deletion. The single
// journal entry also shows that there is no pause, set-up or announcement.
TEST_F(SwitchTest, TheGamesOwnHolderOnlyTellsTheRenderThreadAgain) {
    m_Game->GoToScreen(Probe("A"));
    m_Journal.Take();
    Screen* before = m_Game->m_CurrentScreen.get();
    // The first switch has already queued an entry, so the size is compared with this count and
    // not with zero.
    const size_t queued = m_Game->m_ScreensToDelete.size();
    m_Game->SetCurrentScreen(m_Game->m_CurrentScreen);
    EXPECT_EQ(m_Journal.Take(), Entries{"render draws A over A"});
    EXPECT_EQ(m_Game->m_CurrentScreen.get(), before);
    EXPECT_EQ(m_Game->m_ScreensToDelete.size(), queued);
}

TEST_F(SwitchTest, TheInputThreadsCopyOfTheFastInputFlag) {
    struct Case {
        int fastInput;  // -1: no screen
        bool menuPolling;
    };
    // Menu polling needs a screen whose flag is 0; a flag of 1 or no screen turns it off. The last
    // row repeats the first to show that polling comes back on.
    const Case cases[] = {{0, true}, {1, false}, {-1, false}, {0, true}};
    for (const Case& c : cases) {
        m_Game->GoToScreen(c.fastInput < 0 ? nullptr : Probe("S", c.fastInput));
        EXPECT_EQ(m_Game->m_InputPollOnMenuScreen.load(), c.menuPolling) << c.fastInput;
    }
}

// The screen replaces itself inside its own Update, then still uses its members. "update returns"
// comes through the old object after the whole switch, so deletion has to wait for the next
// iteration.
TEST_F(SwitchTest, ASwitchFromUpdateKeepsTheCallerAliveToTheEnd) {
    class Leaving : public ProbeScreen {
    public:
        Leaving(Journal& journal, SwitchTest& test) : ProbeScreen(journal, "leaving"), m_Test(test) {}
        void Update() override {
            Game::Get()->GoToScreen(m_Test.Probe("next"));
            m_Journal.Add("update returns");
        }

    private:
        SwitchTest& m_Test;
    };
    m_Game->GoToScreen(std::make_unique<Leaving>(m_Journal, *this));
    m_Journal.Take();
    Iterate();
    EXPECT_EQ(m_Journal.Take(),
              (Entries{"render draws nothing", "set up next", "announce next", "render draws next", "update returns"}));
    Iterate();
    // Deleted before the new screen's first update.
    EXPECT_EQ(m_Journal.Take(), Entries{"deleted leaving"});
}

// The next screen's set-up changes what the old one draws (the song list's sets
// the race type and campaign the results read): from the start of the set-up the
// old screen is drawn no more, nor anything else until the next is handed over.
TEST_F(SwitchTest, TheOldScreenIsNotDrawnWhileTheNextIsSetUp) {
    // Atomic because the render thread draws while the test's thread reads and waits.
    struct Shared {
        std::atomic<int> oldDraws{0};
        std::atomic<bool> settingUp{false};
        std::atomic<bool> drawnDuringSetUp{false};
    } shared;
    class Old : public ProbeScreen {
    public:
        Old(Journal& journal, Shared& shared) : ProbeScreen(journal, "old"), m_Shared(shared) {}
        void Draw() override {
            // The flag is checked before the draw is counted; the wait in Next::SetUp relies on
            // this order.
            if (m_Shared.settingUp.load()) m_Shared.drawnDuringSetUp = true;
            m_Shared.oldDraws.fetch_add(1);
        }
        Shared& m_Shared;
    };
    // The last screen stays current after the test body ends and shared is gone. That holds
    // because Next touches shared in SetUp alone, not in Draw or its destructor.
    class Next : public ProbeScreen {
    public:
        Next(Journal& journal, Shared& shared) : ProbeScreen(journal, "next"), m_Shared(shared) {}
        // Gives the render thread time for two more frames of the old screen.
        void SetUp() override {
            m_Shared.settingUp = true;
            // Two draws are needed because one may have been under way when settingUp was set.
            // With 10 counted here, the 11th may have missed the flag, but the 12th began after it
            // and must see it.
            const int drawn = m_Shared.oldDraws.load();
            // With the old screen properly held back no draw arrives, so a passing run waits out
            // the full 500 ms; the deadline keeps it from waiting forever.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (m_Shared.oldDraws.load() < drawn + 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            m_Shared.settingUp = false;
        }
        Shared& m_Shared;
    };
    m_Game->GoToScreen(std::make_unique<Old>(m_Journal, shared));
    // The old screen must have been drawn at least once, or the check for draws during the set-up
    // would pass without proving anything.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shared.oldDraws.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_GT(shared.oldDraws.load(), 0);
    m_Game->GoToScreen(std::make_unique<Next>(m_Journal, shared));
    EXPECT_FALSE(shared.drawnDuringSetUp.load());
    EXPECT_FALSE(m_Game->m_RendererPaused.load());
    ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
    EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), "next");
}

TEST_F(SwitchTest, SetCurrentMissionReachesRenderAudioThenMain) {
    MissionNode mission;
    struct Case {
        MissionNode* mission;
        Entries journal;
    };
    // The null row comes second so that a set pointer is seen to be cleared. It also leaves the
    // threads without a pointer to the local mission when that goes out of scope.
    const Case cases[] = {{&mission, {"render mission set", "audio mission set"}},
                          {nullptr, {"render mission null", "audio mission null"}}};
    for (const Case& c : cases) {
        m_Game->SetCurrentMission(c.mission);
        // This thread's own pointer changed last: both others had already answered.
        EXPECT_EQ(m_Journal.Take(), c.journal);
        EXPECT_EQ(t_CurrentMission, c.mission);
    }
}

TEST_F(SwitchTest, ReturnToMenusByMode) {
    struct Case {
        bool missionMode;
        bool afterRace;
        const char* screen;
    };
    // All four combinations: the mode alone picks the screen, whatever afterRace says. The modes
    // alternate, so each call has to change the screen.
    const Case cases[] = {{true, true, "MissionScreen"},
                          {false, false, "SongSelectionScreen"},
                          {true, false, "MissionScreen"},
                          {false, true, "SongSelectionScreen"}};
    for (const Case& c : cases) {
        m_Game->m_MissionMode = c.missionMode;
        // Set again for every case, so that the check below shows this call hid the cursor and not
        // an earlier one.
        m_Game->m_CursorShown = true;
        m_Game->ReturnToMenus(c.afterRace);
        ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
        EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), c.screen);
        EXPECT_FALSE(m_Game->m_CursorShown);
    }
    m_Journal.Take();
}

// A plain TEST without the fixture: no thread would acknowledge an event, so the switch has to
// finish without waiting for one.
TEST(ScreenSwitchWithoutRenderThread, LogsOnceAndStillSwitches) {
    ScopedGame game;
    class Plain : public Screen {
    public:
        const char* GetName() const override { return "Plain"; }
    };
    // Must exist before the switch, whose log lines are what the checks read.
    testsupport::LogCapture capture;
    game->GoToScreen(std::make_unique<Plain>());
    ASSERT_NE(game->m_CurrentScreen, nullptr);
    EXPECT_STREQ(game->m_CurrentScreen->GetName(), "Plain");
    const std::string log = capture.Text();
    EXPECT_EQ(testsupport::CountOf(log, "SetCurrentScreen() no render thread: made current without it\n"), 1) << log;
    // No screen event may be handled on this path, while the usual start and end lines of a switch
    // still appear.
    EXPECT_EQ(log.find("DoRendererEvent() RenderEvent_SetScreen"), std::string::npos);
    EXPECT_NE(log.find("SetCurrentScreen: Plain "), std::string::npos);
    EXPECT_NE(log.find("SetCurrentScreen done: "), std::string::npos);
}

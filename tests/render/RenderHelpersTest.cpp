/*
 * Checks the parts of the render code that can run without a GL context: value mapping, the target
 * bar's vertices, motion blur, the pause menu, the window rectangle and, above all, the event
 * queue between the game and its render thread. A sender calls DoRendererEvent; the render side
 * takes the event with TakeRendererEvent, passes it to HandleRenderEvent and answers with
 * AcknowledgeRendererEvent, which lets a waiting sender go on. m_RendererRunning tells a sender
 * whether waiting makes sense, so tests that play the render side set it before the first send and
 * lower it at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "../core/CoreTestSupport.h"
#include "core/LoopWatchdog.h"
#include "campaign/MissionNode.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "render/FloatRect.h"
#include "render/PosRotScale.h"
#include "render/RenderThread.h"
#include "render/ScreenStuff.h"
#include "render/ValueMapping.h"
#include "platform/Time.h"
#include "support/LogCapture.h"
#include "ui/Screen.h"

namespace {

// Gives the event tests a real Screen to point at. Its address also serves as a plain non-null
// payload for other kinds of event.
class NamedScreen : public Screen {
public:
    const char* GetName() const override { return "NamedScreen"; }
};

}  // namespace

TEST(ValueMapping, ArgumentOrderClampingAndExtrapolation) {
    struct Case {
        const char* what;
        float got;
        float expected;
    };
    // The arguments are the value, the input range, then the output range, which may run
    // backwards: 2.5 of 0..10 onto 1..0 gives 0.75. The power is applied to the fraction before
    // scaling, so 0.5 squared times 4 is 1. ApproachClamped moves by the distance times the rate,
    // but by no more than the limit: from 0 to 10 at 0.5 would be 5, and is held to 2.
    const Case cases[] = {
        {"clamped inside", MapRangeClamped(5.0f, 0.0f, 10.0f, 100.0f, 200.0f), 150.0f},
        {"clamped below", MapRangeClamped(-5.0f, 0.0f, 10.0f, 100.0f, 200.0f), 100.0f},
        {"clamped above", MapRangeClamped(20.0f, 0.0f, 10.0f, 100.0f, 200.0f), 200.0f},
        {"clamped reversed output", MapRangeClamped(2.5f, 0.0f, 10.0f, 1.0f, 0.0f), 0.75f},
        {"pow extrapolates above", MapRangePow(20.0f, 0.0f, 10.0f, 0.0f, 1.0f, 1.0f), 2.0f},
        {"pow extrapolates below", MapRangePow(-10.0f, 0.0f, 10.0f, 0.0f, 1.0f, 1.0f), -1.0f},
        {"pow squares", MapRangePow(5.0f, 0.0f, 10.0f, 0.0f, 4.0f, 2.0f), 1.0f},
        {"clamped pow clamps", MapRangeClampedPow(20.0f, 0.0f, 10.0f, 0.0f, 4.0f, 2.0f), 4.0f},
        {"clamped pow inside", MapRangeClampedPow(5.0f, 0.0f, 10.0f, 0.0f, 4.0f, 2.0f), 1.0f},
        {"approach limited", ApproachClamped(0.0f, 10.0f, 0.5f, 2.0f), 2.0f},
        {"approach free", ApproachClamped(0.0f, 1.0f, 0.5f, 2.0f), 0.5f},
        {"approach limited down", ApproachClamped(10.0f, 0.0f, 1.0f, 3.0f), 7.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;

    // 15 lies half way from 10 to 20, so each channel, alpha included, is the mean of the two
    // colours. The next check, with 99, shows that the colour mapping clamps at the upper end.
    const glm::vec4 mid = MapRangeColor(15.0f, 10.0f, 20.0f, glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0, 0));
    EXPECT_EQ(mid, glm::vec4(0.5f, 0.25f, 0.0f, 0.5f));
    EXPECT_EQ(MapRangeColor(99.0f, 10.0f, 20.0f, glm::vec4(0), glm::vec4(1)), glm::vec4(1));
    EXPECT_EQ(LerpVector(glm::vec3(0, 2, 4), glm::vec3(2, 2, 0), 0.25f), glm::vec3(0.5f, 2.0f, 3.0f));
    // Channels are divided by 255, so 51 becomes 0.2.
    EXPECT_EQ(ColorToVec4(sf::Color(255, 0, 51, 255)), glm::vec4(1.0f, 0.0f, 0.2f, 1.0f));

    FloatRect rect{10.0f, 20.0f, 100.0f, 50.0f};
    // The amount is the total growth, not the growth per side: a width of 100 becomes 104, which
    // is also the return value, while left and top move out by half, 2 each. The call changes the
    // rectangle, so the checks below depend on it having run exactly once.
    EXPECT_FLOAT_EQ(rect.Inflate(4.0f), 104.0f);
    EXPECT_FLOAT_EQ(rect.left, 8.0f);
    EXPECT_FLOAT_EQ(rect.top, 18.0f);
    EXPECT_FLOAT_EQ(rect.height, 54.0f);

    // Both start as something other than the identity, so a matrix left untouched would fail.
    glm::mat4 a(2.0f), b(3.0f);
    InitIdentityMatrixPair(a, b);
    EXPECT_EQ(a, glm::mat4(1.0f));
    EXPECT_EQ(b, glm::mat4(1.0f));
    // A default one has to leave a model as it is: no offset, a scale of one and not zero, and a
    // rotation whose w is 1.
    const PosRotScale prs;
    EXPECT_EQ(prs.m_Position, glm::vec3(0.0f));
    EXPECT_EQ(prs.m_Scale, glm::vec3(1.0f));
    EXPECT_FLOAT_EQ(prs.m_Rotation.w, 1.0f);
}

TEST(TargetBar, BuiltOncePerSpanAndCylinder) {
    ScopedGame game;
    game->BuildTargetBar(4.0f, 0.0f);
    // A reference to the model's own vector, so it would show later changes; the checks below
    // index up to 17, which is why the size is asserted first.
    const auto& data = game->m_TargetBarModel.m_Data;
    ASSERT_EQ(data.size(), 18u);
    EXPECT_NEAR(data[0].position.x, -5.332f, 1e-3f);
    EXPECT_FLOAT_EQ(data[0].position.z, -1.0f);
    EXPECT_FLOAT_EQ(data[1].position.z, 1.0f);
    EXPECT_NEAR(data[17].position.x, 5.332f, 1e-3f);
    EXPECT_EQ(data[0].uv, glm::vec2(0.0f, 1.0f));
    EXPECT_EQ(data[17].uv, glm::vec2(-1.0f, 0.0f));
    EXPECT_EQ(data[8].color, glm::vec4(1.0f));

    // Equal arguments: nothing is touched (and so nothing uploaded).
    game->m_TargetBarModel.m_Data.clear();
    game->BuildTargetBar(4.0f, 0.0f);
    EXPECT_TRUE(game->m_TargetBarModel.m_Data.empty());
    // Changing just one of the two arguments is enough to have the vertices built again, which the
    // emptied vector makes visible.
    game->BuildTargetBar(4.0f, 0.5f);
    EXPECT_EQ(game->m_TargetBarModel.m_Data.size(), 18u);
}

TEST(MotionBlur, BlurAmountFollowsScrollSpeedAndStopsInEditors) {
    ScopedGame game;
    struct Case {
        float scrollSpeed;
        float expected;
    };
    // Speeds from 0 to 100 map in a straight line onto 0.025 to 0.5 and are clamped outside it: 50
    // gives 0.025 + 0.475 / 2 = 0.2625, and -20 gives the same as 0.
    for (const Case& c : {Case{-20.0f, 0.025f}, Case{0.0f, 0.025f}, Case{50.0f, 0.2625f}, Case{100.0f, 0.5f},
                          Case{400.0f, 0.5f}}) {
        game->m_PlayerCars[0].m_ScrollSpeed = c.scrollSpeed;
        EXPECT_FLOAT_EQ(ScreenStuff::MotionBlurAmount(), c.expected) << c.scrollSpeed;
    }
    game->m_SongEditor = std::make_unique<SongEditor>();
    game->m_TrackEditor = std::make_unique<TrackEditor>();
    game->m_WorldEditor = std::make_unique<WorldEditor>();
    // The car still has the speed of 400 from the last case, which gave 0.5 above, so the zero
    // comes from the editor alone. The casts give the list the one element type it needs.
    for (Editor* editor : {static_cast<Editor*>(game->m_SongEditor.get()), static_cast<Editor*>(game->m_TrackEditor.get()),
                           static_cast<Editor*>(game->m_WorldEditor.get())}) {
        ASSERT_NE(editor, nullptr);
        game->m_CurrentEditor = editor;
        EXPECT_FLOAT_EQ(ScreenStuff::MotionBlurAmount(), 0.0f);
    }
    // The game owns these editors, so the pointer is cleared before the game and its editors are
    // taken down.
    game->m_CurrentEditor = nullptr;
}

TEST(PauseMenu, EightRowsAndTheScrollSpeedChoice) {
    ScopedGame game;
    struct Case {
        int setting;
        const char* selected;
    };
    // The menu shows the setting plus 100, so 105 reads 205. A setting whose sum is not among the
    // choices, such as 3 or -5, falls back to DEFAULT.
    for (const Case& c : {Case{0, "100"}, Case{200, "300"}, Case{-5, "DEFAULT"}, Case{3, "DEFAULT"}, Case{105, "205"}}) {
        game->m_ScoreModeScrollSpeed = c.setting;
        // Twice, as two video changes would: nothing is added twice.
        game->FillPauseMenu();
        game->FillPauseMenu();
        const auto& items = game->m_PauseMenu.m_Items;
        // An assertion and not an expectation, because the loop below indexes eight items.
        ASSERT_EQ(items.size(), 8u);
        const std::string order[] = {"RESUME", "RESTART", "QUIT", "SCROLL SPEED", "GAME SPEED", "AUTOPLAY",
                                     "SET RESTART POINT", "PRACTICE MODE"};
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(items[i]->m_Text, order[i]);
        // The count fits DEFAULT plus the 41 values from 100 to 300 in steps of 5; a second fill
        // that added to the list would make it larger.
        EXPECT_EQ(game->m_PauseScrollSpeed.m_Choices.size(), 42u);
        EXPECT_EQ(game->m_PauseScrollSpeed.m_Choices.back().m_Text, "300");
        EXPECT_EQ(game->m_PauseScrollSpeed.SelectedText(), c.selected) << c.setting;
    }
    EXPECT_TRUE(game->m_PauseQuit.m_GapAfter);
    EXPECT_EQ(game->m_PauseRestart.m_ScaleMode, game->m_PauseMenu.m_ScaleMode);
    EXPECT_EQ(game->m_PauseScrollSpeed.m_ScaleMode, 2);
    EXPECT_EQ(game->m_PausePracticeMode.m_ScaleMode, 2);
    EXPECT_FLOAT_EQ(game->m_PausePracticeMode.m_SpaceBefore, game->m_PauseMenu.m_LineHeight);
    EXPECT_FLOAT_EQ(game->m_PauseGameSpeed.m_Minimum.value(), 0.1f);
    EXPECT_FLOAT_EQ(game->m_PauseGameSpeed.m_Maximum.value(), 2.0f);
    EXPECT_FLOAT_EQ(game->m_PauseMenu.m_ArrowXOffset, 0.315f);
}

// The window takes four fifths of the desktop each way and the rest is split evenly: 1920 * 0.8 =
// 1536 leaves 384, so x is 192; 1080 * 0.8 = 864 leaves 216, so y is 108.
TEST(WindowSetUp, DefaultRectangleIsTheMiddleOfTheDesktop) {
    ScopedGame game;
    game->DefaultWindowRectangle(1920, 1080);
    EXPECT_FLOAT_EQ(game->m_WindowX, 192.0f);
    EXPECT_FLOAT_EQ(game->m_WindowY, 108.0f);
    EXPECT_FLOAT_EQ(game->m_WindowW, 1536.0f);
    EXPECT_FLOAT_EQ(game->m_WindowH, 864.0f);
}

// The return value tells the render loop whether to go on. The screen is passed by reference, so
// the handler changes the caller's own pointer.
TEST(RenderEvents, HandlingByKind) {
    ScopedGame game;
    Screen* screen = nullptr;
    NamedScreen named;
    // Only the address is carried and compared; nothing is read through it as a mission, so the
    // cast needs no real one.
    MissionNode* mission = reinterpret_cast<MissionNode*>(&named);
    EXPECT_TRUE(HandleRenderEvent({RenderEvent_SetScreen, &named, true}, screen));
    EXPECT_EQ(screen, &named);
    EXPECT_TRUE(HandleRenderEvent({RenderEvent_SetSong, FakeSongPointer(), true}, screen));
    EXPECT_EQ(t_CurrentSong, FakeSongPointer());
    EXPECT_TRUE(HandleRenderEvent({RenderEvent_SetMission, mission, true}, screen));
    EXPECT_EQ(t_CurrentMission, mission);
    // For the two on/off events the pointer is used as a flag: null switches off, and any other
    // address switches on.
    EXPECT_TRUE(HandleRenderEvent({RenderEvent_SetKeyRepeat, nullptr, false}, screen));
    EXPECT_FALSE(game->m_KeyRepeatEnabled.load());
    EXPECT_TRUE(HandleRenderEvent({RenderEvent_SetKeyRepeat, &named, false}, screen));
    EXPECT_TRUE(game->m_KeyRepeatEnabled.load());
    EXPECT_TRUE(HandleRenderEvent({RenderEvent_SetDrawGame, nullptr, true}, screen));
    EXPECT_FALSE(game->m_DrawGame.load());
    // Kinds the handler does not know, such as 99 and -1, must not end the render loop, so they
    // return true like the handled ones.
    for (int kind : {13, 14, 17, 18, 99, -1}) EXPECT_TRUE(HandleRenderEvent({kind, nullptr, true}, screen)) << kind;
    EXPECT_FALSE(HandleRenderEvent({RenderEvent_Quit, nullptr, true}, screen));
    EXPECT_TRUE(HandleRenderEvent({RenderEvent_SetScreen, nullptr, true}, screen));
    EXPECT_EQ(screen, nullptr);
}

namespace {

// A stand-in render thread without GL: takes one event at a time, handles it and
// acknowledges it when asked to wait.
class FakeRenderThread {
public:
    // The running flag is raised before the thread starts, so a send made right after construction
    // already finds a render thread to wait for.
    explicit FakeRenderThread(Game& game) : m_Game(game) {
        game.m_RendererRunning = true;
        m_Thread = std::thread([this] {
            Screen* screen = nullptr;
            while (!m_Stop) {
                RenderEvent event;
                if (m_Game.TakeRendererEvent(event)) {
                    // Counted before the event is handled and acknowledged, so once a waited send
                    // has returned, its event is already in the count.
                    ++handled;
                    // Without a GL context a program deletion is taken, not carried out:
                    // GL's entry points are not even loaded here.
                    if (event.m_Type == RenderEvent_DeleteProgram) continue;
                    // An event that ends the loop, for which the handler returns false, gets no
                    // acknowledgement here.
                    if (HandleRenderEvent(event, screen)) m_Game.AcknowledgeRendererEvent(event);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The flag is lowered only after the join: while it is down, senders no longer wait, and that
    // must not happen while the thread may still be handling events.
    ~FakeRenderThread() {
        m_Stop = true;
        m_Thread.join();
        m_Game.m_RendererRunning = false;
    }
    std::atomic<int> handled{0};

private:
    Game& m_Game;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

}  // namespace

TEST(RenderEvents, WaitedSendsReturnAfterHandlingAndEachSenderGetsItsAcknowledgement) {
    ScopedGame game;
    testsupport::LogCapture capture;
    {
        FakeRenderThread render(*game);
        game->DoRendererEvent(RenderEvent_SetDrawGame, nullptr, true);
        EXPECT_FALSE(game->m_DrawGame.load());
        // Any non-null pointer switches drawing back on; the address of the render thread is
        // simply one at hand.
        game->DoRendererEvent(RenderEvent_SetDrawGame, &render, true);
        EXPECT_TRUE(game->m_DrawGame.load());

        // Two senders wait at the same time, one with a known kind and one with an unknown kind.
        // Both joins return only if neither is left waiting for an acknowledgement that the other
        // took.
        std::thread a([&] { game->DoRendererEvent(RenderEvent_SetKeyRepeat, nullptr, true); });
        std::thread b([&] { game->DoRendererEvent(99, nullptr, true); });
        a.join();
        b.join();
        // Two sends from this thread and one from each of the others make four.
        EXPECT_EQ(render.handled.load(), 4);
        // Each sender must take its acknowledgement out of the queue; one left behind could be
        // taken for the answer to a later event.
        RenderEvent leftover;
        EXPECT_FALSE(game->m_RendererEventComplete.try_dequeue(leftover));

        game->DoRendererEvent(RenderEvent_SetScreen, nullptr, true);
        game->DoRendererEvent(RenderEvent_SetSong, nullptr, true);
        game->DoRendererEvent(RenderEvent_DeleteProgram, nullptr, false);
    }
    // Read after the block has ended, when the render thread is joined and no more lines can come
    // from it.
    const std::string log = capture.Text();
    EXPECT_NE(log.find("DoRendererEvent() RenderEvent_SetScreen "), std::string::npos);
    EXPECT_NE(log.find("DoRendererEvent() RenderEvent_SetSong "), std::string::npos);
    EXPECT_NE(log.find("DoRendererEvent() ev:99 "), std::string::npos);
    EXPECT_NE(log.find("\tDoRendererEvent() ev:8 "), std::string::npos);
    // Six sends were waited for: two at first, two from the threads and two at the end. The
    // program deletion was only posted, so it adds no SUCCESS line.
    EXPECT_EQ(testsupport::CountOf(log, " SUCCESS\n"), 6);
    EXPECT_EQ(log.find("ev:15"), std::string::npos);
}

// If the sender waited here, nothing would ever answer and the test would hang, so its return is
// part of the check. The log line shows that it returned because the flag was down.
TEST(RenderEvents, ASenderDoesNotWaitForARenderThreadThatHasEnded) {
    ScopedGame game;
    testsupport::LogCapture capture;
    game->m_RendererRunning = false;
    game->DoRendererEvent(RenderEvent_ClearParticles, nullptr, true);
    EXPECT_EQ(testsupport::CountOf(capture.Text(), "no render thread, not waiting"), 1);
}

TEST(WindowSetUp, WithoutADisplayTheGameRunsWindowless) {
    // What CI without a display and a headless player meet. The tests run on a
    // display, so the start-up runs in a child of its own with DISPLAY unset:
    // re-executed, so that nothing of this process has reached the display yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed expectation inside the child would not reach this process. The child therefore
    // gathers what went wrong as text, prints it for the test's output and turns it into the exit
    // code, 0 only if nothing was noted. The inner block ends the game before that, since _Exit
    // runs no destructors.
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            std::string wrong;
            {
                ScopedGame game;
                testsupport::LogCapture capture;
                game->SetUpScreen();
                game->StartRenderer();
                game->ChangeVideoSettings();
                game->KillRenderer();
                const std::string log = capture.Text();
                if (game->m_Window) wrong += "a window was made\n";
                if (game->m_RenderThread) wrong += "a render thread was left\n";
                if (game->m_PauseMenu.m_Items.size() != 8u) wrong += "the pause menu is not built\n";
                if (testsupport::CountOf(log, "\tno display: running without a window\n") != 2)
                    wrong += "not logged twice as windowless\n";
                if (testsupport::CountOf(log, "\tcreated textures\n") != 1) wrong += "no textures made\n";
                if (log.find("KillRenderer()\n") == std::string::npos) wrong += "the renderer was not stopped\n";
                if (!wrong.empty()) wrong += "log:\n" + log;
            }
            std::cerr << wrong;
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RenderEvents, AWaitedEventTheRenderThreadNeverTookLeavesTheQueue) {
    ScopedGame game;
    game->m_RendererRunning = true;
    // A waited event may point at something on the sender's stack, as here. Once the send has
    // returned, such an event must not be found by a later render thread.
    int marker = 0;
    // A render thread that takes nothing and dies while the sender waits (once
    // the waited event is in the queue: the sender must have seen it running).
    std::thread dying([&game] {
        while (game->m_RendererEvents.size_approx() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The sender may still be on its way from queueing the event to waiting for it; the pause
        // gives it time to get there before the flag goes down.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        game->m_RendererRunning.store(false, std::memory_order_release);
    });
    // Posted without waiting, this is the first of the two events the other thread counts. Its log
    // lines come before the capture begins.
    game->DoRendererEvent(RenderEvent_CreateTextures, nullptr, false);
    testsupport::LogCapture log;
    // Returns once the flag goes down, and takes its own event back out of the queue.
    game->DoRendererEvent(RenderEvent_SetScreen, &marker, true);
    dying.join();
    EXPECT_NE(log.Text().find("dropped 1 waited render events the render thread never took"), std::string::npos);
    // What was only posted stays for a later render thread; the waited one is gone.
    RenderEvent event;
    ASSERT_TRUE(game->TakeRendererEvent(event));
    EXPECT_EQ(event.m_Type, RenderEvent_CreateTextures);
    EXPECT_FALSE(game->TakeRendererEvent(event));
}

// The main loop waiting on the render thread's first frame (seconds on a starved
// software renderer) is not reported stuck; once the render thread's own watch has
// begun, a wait that long is.
TEST(RenderEvents, TheMainLoopWaitingOnTheFirstFrameIsNotStuck) {
    ScopedGame game;
    testsupport::LogCapture capture;
    platform::FakeClock clock(1'000'000);
    platform::ScopedClockSource scoped(&clock);
    // The role is saved because this thread plays the main loop only for this test; it is put back
    // at the end.
    const int32_t role = t_ThreadRole;
    t_ThreadRole = 1;
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "the render loop has ticked" : "the first frame is being made");
        // The watchdogs are globals, so both are reset in each pass. Otherwise a tick from an
        // earlier pass or test could make the render loop look as if it had begun.
        g_RenderThreadWatchdog.Reset();
        if (begun) g_RenderThreadWatchdog.Tick();
        g_MainThreadWatchdog.Reset();
        // Sets the main loop's last sign of life just before the ten seconds pass. If the wait
        // does not renew it, the report finds it ten seconds old.
        g_MainThreadWatchdog.Tick();
        std::string report;
        game->m_RendererRunning = true;
        std::thread render([&] {
            RenderEvent event;
            while (!game->TakeRendererEvent(event)) std::this_thread::yield();
            // The frame takes ten seconds of the game's clock.
            clock.AdvanceMs(10'000);
            const uint32_t late = platform::TickCount32();
            // Before its watch began, the waiting main loop says it is alive (at
            // most ten real seconds for it to come round).
            if (!begun)
                for (int i = 0; i < 2000 && g_MainThreadWatchdog.lastTick.load() != late; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The report is made before the acknowledgement, while the main loop is still waiting.
            // Acknowledging first would let it go on, and the wait would no longer be what is
            // judged.
            report = StuckLoopReport(g_MainThreadWatchdog, late);
            game->AcknowledgeRendererEvent(event);
        });
        game->DoRendererEvent(RenderEvent_SetDrawGame, nullptr, true);
        // The report is written by the other thread, so it may be read only after this join.
        render.join();
        game->m_RendererRunning = false;
        if (begun)
            EXPECT_NE(report.find("Loop seems stuck: main thread"), std::string::npos) << report;
        else
            EXPECT_EQ(report, "");
    }
    t_ThreadRole = role;
    g_RenderThreadWatchdog.Reset();
    g_MainThreadWatchdog.Reset();
}

/*
 * Drives the real render thread against a real window and checks what shows outside it: counters
 * and flags on the Game, waited events that return, and the captured log. SetUp makes the Game but
 * no window. A test first changes the settings it needs and then calls Start, which sets up the
 * screen before it starts the thread. After that the tests act through DoRendererEvent, whose last
 * argument makes the sender wait, and through KillRenderer, ChangeVideoSettings and
 * SetCurrentScreen. TearDown stops a thread that is still there.
 */
#include <gtest/gtest.h>

#include <SFML/Graphics/RenderWindow.hpp>

#include <cmath>
#include <stdexcept>
#include <thread>

#include "../core/CoreTestSupport.h"
#include "RenderTestSupport.h"
#include "core/LoopWatchdog.h"
#include "graphics/GraphicsBase.h"
#include "platform/WindowEvents.h"
#include "platform/X11Connection.h"
#include "render/RenderThread.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/Screen.h"

namespace {

// A real window and render thread on the test display.
class RenderThreadGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::HasDisplay()) GTEST_SKIP() << "no X display";
        testsupport::LinkContentFonts();
        rendertest::LinkContentObjects();
        m_Game = std::make_unique<ScopedGame>();
        game().m_AssetFolder = ".\\";
    }
    // Kept out of SetUp because settings such as the window size and the joystick switches must be
    // in place before SetUpScreen runs.
    void Start() {
        game().SetUpScreen();
        if (!game().m_Window) GTEST_SKIP() << "no OpenGL 3.3 core window";
        game().StartRenderer();
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skipped SetUp too, and m_Game is null then.
        if (m_Game) {
            // A test that stopped early may leave the renderer paused. The release is an event for
            // the render thread, so it is sent and waited for before the thread is killed.
            game().m_RendererPaused = false;
            if (game().m_RenderThread) {
                game().DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
                game().KillRenderer();
            }
        }
        m_Game.reset();
    }
    Game& game() { return **m_Game; }
    // A waited event that changes nothing: returns once a frame has handled it.
    void WaitOneFrame() { game().DoRendererEvent(RenderEvent_SetDrawGame, game().m_DrawGame ? &m_Game : nullptr, true); }

    std::unique_ptr<ScopedGame> m_Game;
};

class ThrowingScreen : public Screen {
public:
    const char* GetName() const override { return "ThrowingScreen"; }
    void Draw() override { throw std::runtime_error("draw failed"); }
};

}  // namespace

TEST_F(RenderThreadGlTest, FirstFrameRebuildsTheTargetsOnceAndWaitedEventsCompleteEvenWhilePaused) {
    testsupport::LogCapture capture;
    Start();
    const int generationBefore = game().m_WindowSizeGeneration.load();
    WaitOneFrame();
    // The second frame would show a rebuild that repeats on every frame.
    WaitOneFrame();
    EXPECT_EQ(game().m_WindowSizeGeneration.load(), generationBefore + 1);
    EXPECT_EQ(game().m_windowWidth.load(), static_cast<int>(game().m_Window->getSize().x));
    EXPECT_EQ(game().m_LayoutWidth.load(), static_cast<int>(game().m_windowHeight.load() * 1.6f));

    game().DoRendererEvent(RenderEvent_SetDrawGame, nullptr, true);
    EXPECT_FALSE(game().m_DrawGame.load());
    // With the renderer paused, a waited send returns only if the thread still takes events.
    game().m_RendererPaused = true;
    game().DoRendererEvent(RenderEvent_SetDrawGame, &m_Game, true);
    EXPECT_TRUE(game().m_DrawGame.load());
    game().DoRendererEvent(42, nullptr, true);
    game().m_RendererPaused = false;
    WaitOneFrame();
    EXPECT_EQ(game().m_WindowSizeGeneration.load(), generationBefore + 1);

    game().KillRenderer();
    EXPECT_EQ(game().m_RenderThread, nullptr);
    // Read after KillRenderer, so that the thread's last line is in the text.
    const std::string log = capture.Text();
    for (const char* text : {"Renderthread() start\n", "opengl function addresses:\n", "KillRenderer()\n",
                             "render thread exiting\n"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
    EXPECT_EQ(log.find("not found"), std::string::npos);
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR::FRAMEBUFFER"), std::string::npos);
    EXPECT_EQ(log.find("shader error"), std::string::npos);
    EXPECT_EQ(log.find("RenderEvent_Quit 0 SUCCESS"), std::string::npos);
    EXPECT_TRUE(g_RenderThreadWatchdog.exited.load());
}

TEST_F(RenderThreadGlTest, TwoVideoChangesRebuildEverythingAndLeaveTheMenuAlone) {
    game().m_EnableDirectInputAxes = false;
    game().m_EnableDirectInputButtons = false;
    Start();
    EXPECT_FALSE(platform::WindowJoystickEventsEnabled());
    testsupport::LogCapture capture;
    game().ChangeVideoSettings();
    // One of the two switches is enough: the buttons stay off, yet the rebuilt window has joystick
    // events on.
    game().m_EnableDirectInputAxes = true;
    game().ChangeVideoSettings();
    EXPECT_TRUE(platform::WindowJoystickEventsEnabled());
    ASSERT_NE(game().m_Window, nullptr);
    WaitOneFrame();
    EXPECT_TRUE(game().m_RendererRunning.load());
    EXPECT_FALSE(game().m_RendererPaused.load());
    // Two rebuilds must not add to the menu: entries appended by each change would raise these
    // sizes.
    EXPECT_EQ(game().m_PauseMenu.m_Items.size(), 8u);
    EXPECT_EQ(game().m_PauseScrollSpeed.m_Choices.size(), 42u);
    const std::string log = capture.Text();
    for (const char* text : {"Changing video settings!\n", "\ttore down all assets\n", "\tkilled renderer\n",
                             "TearDownScreen()\n", "\tset up screen\n", "\tstarted renderer\n",
                             "\trecreated all assets\n", "\tcreated textures\n", "render thread exiting\n"})
        EXPECT_EQ(testsupport::CountOf(log, text), 2) << text;
    // Each search starts where the last text was found, so this checks the order of the steps
    // within the first change; the counts above cover the second.
    size_t at = 0;
    for (const char* text : {"Changing video settings!\n", "\ttore down all assets\n", "\tkilled renderer\n",
                             "\tset up screen\n", "\tstarted renderer\n", "\trecreated all assets\n",
                             "\tcreated textures\n"}) {
        const size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    platform::SetWindowJoystickEvents(false);
}

TEST_F(RenderThreadGlTest, AnUnusableWindowSizeFallsBackToTheDefaultRectangle) {
    testsupport::LogCapture capture;
    // NaN compares false with every number, so a plain range test can miss it. The height is
    // usable: one bad value brings the default back, 1024 wide on a desktop of 1280.
    game().m_WindowW = std::nanf("");
    game().m_WindowH = 700.0f;
    Start();
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    EXPECT_EQ(game().m_Window->getSize().x, static_cast<unsigned>(0.8f * desktop.width));
    EXPECT_NE(capture.Text().find("\twindow size in settings.json unusable: "), std::string::npos);
}

TEST_F(RenderThreadGlTest, AfterARenderCrashWaitingSendersReturnAndTheGameGoesOn) {
    Start();
    WaitOneFrame();
    std::unique_ptr<Screen> screen = std::make_unique<ThrowingScreen>();
    testsupport::LogCapture capture;
    // The first draw of this screen throws on the render thread. The loop below gives the thread
    // up to 50 times 20 ms, one second, to stop.
    game().SetCurrentScreen(screen);
    // The thread is gone: these must not hang.
    for (int i = 0; i < 50 && game().m_RendererRunning.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(game().m_RendererRunning.load());
    game().DoRendererEvent(RenderEvent_ClearParticles, nullptr, true);
    game().KillRenderer();
    const std::string log = capture.Text();
    EXPECT_NE(log.find("ERROR CRASH Render Thread Callstack:\n"), std::string::npos) << log;
    EXPECT_NE(log.find("render the current screen"), std::string::npos);
    EXPECT_NE(log.find("no render thread, not waiting"), std::string::npos);
    // A crash must not log the line of an orderly exit.
    EXPECT_EQ(log.find("render thread exiting"), std::string::npos);
    std::filesystem::remove("crash");
}

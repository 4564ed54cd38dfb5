/*
 * Checks what happens when no render thread is there: the game still starts without a display, and
 * renderer events neither block nor get lost. The first test runs the real binary in a temporary
 * folder and judges it by its exit code and log. The others use a ScopedGame in this process and
 * look at the event queue or the captured log.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "../core/CoreTestSupport.h"
#include "graphics/Shader.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

TEST(FontStartup, WithoutADisplayTheFontsAreSkippedAndTheGameStarts) {
    testsupport::TempDir dir;
    std::filesystem::create_directory_symlink(std::filesystem::path(KORVANE_SOURCE_DIR) / "content" / "Fonts",
                                              dir.Path() / "Fonts");
    // Waits for the log line that says there is no window, then sends SIGTERM; exit code 0 and the
    // m_QuitGame line below show that the signal leads to an ordinary quit.
    auto r = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                          "no window: the render thread is not started", SIGTERM);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    size_t fonts = log.find("Loading fonts\n");
    ASSERT_NE(fonts, std::string::npos);
    // One line for each of the seven fonts, so a missing display does not stop the loading at the
    // first.
    EXPECT_EQ(testsupport::CountOf(log, "FontInfo::Load: no display, font not loaded: "), 7);
    EXPECT_GT(log.find("FontInfo::Load: no display, font not loaded: Fonts/VT323-Regular.ttf\n"), fonts);
    EXPECT_NE(log.find("not loaded: Fonts/PressStart2P-Regular.ttf\n"), std::string::npos);
    EXPECT_EQ(log.find("not yet wired: FontInfo"), std::string::npos);
    EXPECT_EQ(log.find("not yet wired: set up the result banner texts"), std::string::npos);
    EXPECT_NE(log.find("m_QuitGame is true\n"), std::string::npos);
}

TEST(ShaderLifetime, AShaderWithoutAProgramPostsNothingWhenDestroyed) {
    ScopedGame game;
    { Shader shader; }
    EXPECT_EQ(game->m_RendererEvents.size_approx(), 0u);
    // With a program name it hands it over without waiting, even with no render thread.
    testsupport::LogCapture capture;
    {
        Shader shader;
        // Any number will do: the destructor only passes the name on and makes no GL call itself.
        shader.m_ShaderProgram = 42;
    }
    RenderEvent event;
    // No thread drains the queue, so the event is still there to be taken.
    ASSERT_TRUE(game->m_RendererEvents.try_dequeue(event));
    EXPECT_EQ(event.m_Type, RenderEvent_DeleteProgram);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(event.m_UserData), 42u);
    EXPECT_FALSE(event.m_Wait);
    EXPECT_EQ(capture.Text().find("DoRendererEvent()"), std::string::npos) << "program deletion is not logged";
}

TEST(RenderEvents, AWaitingSenderWithoutARenderThreadDoesNotHang) {
    ScopedGame game;
    testsupport::LogCapture capture;
    TagFilter filter{{"bitmap"}, {"permanent"}};
    // The final true asks to wait; with nobody to finish the event, the sender must notice this
    // and return.
    game->DoRendererEvent(RenderEvent_UnloadTagged, &filter, true);
    std::string log = capture.Text();
    EXPECT_NE(log.find("DoRendererEvent() ev:"), std::string::npos);
    EXPECT_NE(log.find("no render thread, not waiting"), std::string::npos);
}

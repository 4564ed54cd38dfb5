// Screen switches through the real render thread: a replaced screen is drawn
// up to the acknowledged switch and never after the main loop deleted it.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "../render/RenderTestSupport.h"
#include "core/CoreTestSupport.h"
#include "core/MainLoop.h"
#include "platform/X11Connection.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/Screen.h"

namespace {

std::array<std::atomic<int>, 4> g_Draws{};
std::array<std::atomic<bool>, 4> g_Deleted{};
std::atomic<int> g_DrawsAfterDeletion{0};

class CountingScreen : public Screen {
public:
    explicit CountingScreen(int id) : m_Id(id) {}
    ~CountingScreen() override { g_Deleted[m_Id] = true; }
    const char* GetName() const override { return "CountingScreen"; }
    void Draw() override {
        if (g_Deleted[m_Id]) ++g_DrawsAfterDeletion;
        ++g_Draws[m_Id];
    }

private:
    int m_Id;
};

void WaitForDraws(int id, int count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_Draws[id] < count && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

TEST(ScreenSwitchGl, AReplacedScreenIsDeletedOnlyAfterTheRenderThreadLetGo) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no X display";
    testsupport::LinkContentFonts();
    rendertest::LinkContentObjects();
    ScopedGame game;
    game->m_AssetFolder = ".\\";
    game->m_Bloom = false;
    game->SetUpScreen();
    if (!game->m_Window) GTEST_SKIP() << "no OpenGL 3.3 core window";
    game->StartRenderer();
    MainLoopState loop;

    testsupport::LogCapture capture;
    game->GoToScreen(std::make_unique<CountingScreen>(0));
    WaitForDraws(0, 3);
    for (int id = 1; id < 4; ++id) {
        game->GoToScreen(std::make_unique<CountingScreen>(id));
        const int drawsAtSwitch = g_Draws[id - 1];
        // Its "delete m_ScreensToDelete" step deletes the old screen.
        RunMainLoopIteration(*game, loop);
        EXPECT_TRUE(g_Deleted[id - 1]) << id;
        WaitForDraws(id, 3);
        EXPECT_EQ(g_Draws[id - 1], drawsAtSwitch) << id;
    }
    game->GoToScreen(nullptr);
    RunMainLoopIteration(*game, loop);
    EXPECT_TRUE(g_Deleted[3]);
    EXPECT_EQ(g_DrawsAfterDeletion, 0);

    game->DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
    game->KillRenderer();
    const std::string log = capture.Text();
    // A switch to a screen takes the old one from the render thread before the
    // set-up, then hands the new one over: two events each; the switch to none one.
    EXPECT_EQ(testsupport::CountOf(log, "DoRendererEvent() ev:0 "), 9) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}

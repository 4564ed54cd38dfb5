// The game's main function run inside the test process. It opens its window on
// the shared X server, so these run as window tests: one at a time on that server,
// where a new window may take the keyboard's focus from another test's.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/LoopWatchdog.h"
#include "platform/Time.h"
#include "support/TestSupport.h"

TEST(GameMainWords, SleepWordWaitsSixSecondsOnThePlatformClock) {
    // The run saves settings.json and logs: a folder of its own, so the tests
    // after it in this binary start clean.
    testsupport::ScopedWorkingFolder folder;
    platform::FakeClock clock(1'000'000);
    platform::ScopedClockSource scoped(&clock);
    const char* argv[] = {"korvane", "sleep"};
    EXPECT_EQ(GameMain(2, const_cast<char**>(argv), [](Game& game) { game.m_QuitGame = true; }), 0);
    ASSERT_FALSE(clock.sleeps.empty());
    EXPECT_EQ(clock.sleeps.front(), 6'000'000u);
    EXPECT_EQ(Game::Get(), nullptr);
    g_QuitInputThread = false;
    g_MainThreadWatchdog.Reset();
}

// The in-process run above leaves nothing in the binary's shared folder.
TEST(GameMainWords, AnInProcessRunLeavesTheSharedFolderClean) {
    const std::filesystem::path shared = std::filesystem::current_path();
    {
        testsupport::ScopedWorkingFolder folder;
        platform::FakeClock clock(1'000'000);
        platform::ScopedClockSource scoped(&clock);
        const char* argv[] = {"korvane", "sleep"};
        EXPECT_EQ(GameMain(2, const_cast<char**>(argv), [](Game& game) { game.m_QuitGame = true; }), 0);
        g_QuitInputThread = false;
        g_MainThreadWatchdog.Reset();
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "settings.json"));
    }
    EXPECT_EQ(std::filesystem::current_path(), shared);
    EXPECT_FALSE(std::filesystem::exists(shared / "settings.json"));
}

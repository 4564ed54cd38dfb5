// The road from the arcade list into a race in the real program, as a new
// player takes it: the smoke build's arcade mode over the laid-out demo content,
// keys from xdotool on a nested X server, the log read as it grows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path ArcadeRaceRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

}  // namespace

TEST(ArcadeRaceEndToEnd, KeysMoveSortConfirmStartARaceAndQuitBackToTheList) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(ArcadeRaceRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true, "sortMethod": "Collection"})");
    const std::string display = server.Display();
    const fs::path logPath = dir.Path() / "logs" / "log.txt";

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt",
                                              "never printed", SIGTERM, 120000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_ARCADE=1"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* key, const std::string& want, int ms = 15000) { steps.Step(key, want, ms); };
    const bool listed = WaitForLog(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 60000) &&
                        WaitForLog(dir.Path(), "GAINED FOCUS", 20000);
    if (listed) {
        // Keys before focus are dropped; the list has drawn once the game says so.
        step(nullptr, "frame shown: SongSelectionScreen", 20000);
        step("Left", ". rated ");
        step("Tab", "narrator queueing up: sort by score. ");
        step("ctrl+Tab", "narrator queueing up: sort by collection. ");
        step("Return",
             "narrator queueing up: race options. press [confirmbutton] to start or [backbutton] to go back. vertical "
             "menu with 3 items, selected MODE");
        const auto started = std::chrono::steady_clock::now();
        step("Return", "SetCurrentScreen: SongLoadingScreen");
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, std::chrono::milliseconds(1100));
        step(nullptr, "loaded song: ", 30000);
        step(nullptr, "StartSong()", 30000);
        // Escape pauses once the race runs without a screen (the render thread
        // shows race frames only then); the pause menu's third row is QUIT, and
        // the list comes back. "Pause Menu" is spoken politely: within half a
        // second of the loading line it is dropped, so the pause itself is
        // what is waited for, then the frame that shows its menu.
        step(nullptr, "frame shown: race", 30000);
        step("Escape", "song paused", 15000);
        step(nullptr, "frame shown: race");
        // RESTART sits between them while the race allows restarts.
        bool onQuit = false;
        for (int i = 0; i < 3 && !onQuit; ++i) {
            const size_t from = steps.LogSize();
            testsupport::XdoTap(display, "Down");
            onQuit = testsupport::LogHasAfter(dir.Path(), from, "selected QUIT", 3000);
        }
        if (!onQuit) steps.m_Failed.push_back("Down -> selected QUIT");
        // The list may come back in the same instant as the quit's line: look from before it.
        const size_t beforeQuit = steps.LogSize();
        step("Return", "quitting song");
        if (!testsupport::LogHasAfter(dir.Path(), beforeQuit, "SetCurrentScreen: SongSelectionScreen", 15000))
            steps.m_Failed.push_back("quit -> SetCurrentScreen: SongSelectionScreen");
    }
    // The window's close button ends the game.
    testsupport::Onlooker onlooker(display);
    if (onlooker.Ok() && onlooker.FindWindow("KORVANE")) onlooker.RequestClose();
    runner.join();
    const std::string log = testsupport::ReadFile(logPath);
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(listed) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    // Every preview on the way loaded.
    EXPECT_EQ(log.find("AsyncAudioPlayer could not load"), std::string::npos) << log;
    EXPECT_EQ(log.find("Song load error"), std::string::npos) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}

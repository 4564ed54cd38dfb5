// The window size keys in the real game on a screen large enough for them: F9
// gives 1600 x 1000, Ctrl+F9 and F10 1920 x 1080, Ctrl+F10 nothing; the size is
// kept in the settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path WindowKeysRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// Waits until the window has the size, for at most `ms`.
bool WindowKeysSizeBecomes(testsupport::Onlooker& x, int width, int height, int ms) {
    int w = 0, h = 0;
    for (int waited = 0; waited <= testsupport::SlowedMs(ms); waited += 50) {
        x.Size(w, h);
        if (w == width && h == height) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST(WindowKeysEndToEnd, F9AndF10SizeTheWindowAndTheSettingsKeepIt) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(WindowKeysRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1920, 1080);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": false, "windoww": 1280, "windowh": 720})");
    const std::string display = server.Display();
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt", "never printed",
                                              SIGTERM, 120000, {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::Onlooker onlooker(display);
    const bool ready = WaitForLog(dir.Path(), "GAINED FOCUS", 60000) && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    struct Step {
        const char* keys;
        int width, height;
    };
    // Ctrl+F10 comes while the window is at 1600 x 1000, so a change would show.
    const Step steps[] = {{"F9", 1600, 1000},  {"ctrl+F10", 1600, 1000}, {"F10", 1920, 1080},
                          {"F9", 1600, 1000},  {"ctrl+F9", 1920, 1080}};
    int startW = 0, startH = 0;
    std::string failed;
    if (ready) {
        onlooker.MoveToCorner();
        onlooker.Size(startW, startH);
        for (const Step& s : steps) {
            if (!testsupport::XdoTap(display, s.keys)) failed += std::string("xdotool ") + s.keys + "; ";
            // A size that must not change is given time to change all the same.
            if (s.width == 1600 && std::string(s.keys) == "ctrl+F10")
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            if (!WindowKeysSizeBecomes(onlooker, s.width, s.height, 5000)) {
                int w = 0, h = 0;
                onlooker.Size(w, h);
                failed += std::string(s.keys) + " gave " + std::to_string(w) + " x " + std::to_string(h) + "; ";
            }
        }
        // The game takes the last size before it closes.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        onlooker.RequestClose();
    }
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(ready) << log;
    EXPECT_EQ(startW, 1280);
    EXPECT_EQ(startH, 720);
    EXPECT_EQ(failed, "") << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string settings = testsupport::ReadFile(dir.Path() / "settings.json");
    EXPECT_NE(settings.find("\"windoww\":1920"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"windowh\":1080"), std::string::npos) << settings;
}

// Where the real game's window opens on a screen without a window manager, as
// xwininfo reports it: wholly on the screen, where the settings put it when it
// fits there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

// Runs the real game once per settings case, each time on a fresh 1280 x 720 X server and in a
// fresh folder, and compares where the window is with what the log and the saved settings say. A
// runner thread stays with the game process while the test thread waits for the position line,
// measures the window with xwininfo, asks it to close and joins the runner. The checks come after
// that join, when the result, log and settings are final. A field still at -1 was not found in
// xwininfo's text and matches no expected value.
struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
};

// The numbers of xwininfo's lines "Absolute upper-left X:  128" and the like.
Geometry ParseXwininfo(const std::string& text) {
    Geometry g;
    std::istringstream lines(text);
    std::string line;
    // Holds `line` by reference, so one lambda serves each line that getline reads. The label may
    // stand anywhere in the line and a line without it leaves the field alone; stoi skips the
    // blanks, so "Absolute upper-left X:  128" gives 128.
    auto value = [&line](const char* label, int& to) {
        const std::string part = std::string(label) + ":";
        const size_t at = line.find(part);
        if (at != std::string::npos) to = std::stoi(line.substr(at + part.size()));
    };
    while (std::getline(lines, line)) {
        value("Absolute upper-left X", g.x);
        value("Absolute upper-left Y", g.y);
        value("Width", g.width);
        value("Height", g.height);
    }
    return g;
}

}  // namespace

TEST(WindowPlacementEndToEnd, TheWindowOpensWhollyOnTheScreen) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (::access("/usr/bin/xwininfo", X_OK) != 0) GTEST_SKIP() << "no xwininfo";
    const fs::path run = fs::path(KORVANE_BINARY).parent_path() / "run";
    ASSERT_TRUE(fs::is_directory(run / "Sounds")) << "the run folder is not laid out";
    struct Case {
        const char* what;
        const char* settings;  // empty: no settings file
        // For a foot past the bottom, y 352 + height 576 = 928 is over 720, so y becomes 720 - 576
        // = 144; x stays, as 128 + 1024 = 1152 fits in 1280.
        Geometry want;
        const char* logLine;  // besides the position line
    };
    // The screen is 1280 x 720; the default rectangle 128, 72, 1024 x 576.
    const Case cases[] = {
        {"default settings", "", {128, 72, 1024, 576}, ""},
        {"a stored position that fits", R"({"windowx": 40, "windowy": 30, "windoww": 800, "windowh": 600})",
         {40, 30, 800, 600}, ""},
        {"a foot past the bottom", R"({"windowx": 128, "windowy": 352, "windoww": 1024, "windowh": 576})",
         {128, 144, 1024, 576}, "reaches off the screen at 128 352, moved onto it"},
        {"a stored position off every screen", R"({"windowx": 3000, "windowy": 2000, "windoww": 800, "windowh": 600})",
         {128, 72, 1024, 576}, "window position in settings.json off every screen: 3000 2000, using the default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A server for each case means the name KORVANE can only find this case's window.
        testsupport::NestedXServer server(1280, 720);
        if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        const std::string display = server.Display();
        // The new folder keeps the log and settings of the case before from satisfying this one's
        // checks.
        testsupport::TempDir dir;
        testsupport::LinkRunContent(dir.Path());
        if (*c.settings) testsupport::WriteFile(dir.Path() / "settings.json", c.settings);
        testsupport::RunResult result;
        // The thread writes `result` and reads `dir` and `display` by reference, so nothing may
        // leave this scope before the join. A skip or a fatal assertion in between would also
        // destroy a joinable std::thread, which ends the whole test program; that is why they wait
        // until after it.
        std::thread runner([&] {
            // The awaited text is one the log is not expected to show, so the run should end
            // through the close request below and not through SIGTERM.
            result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                                  "never printed", SIGTERM, 60000,
                                                  {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
        });
        // The game logs the position once the server has moved the window.
        const std::string positionLine =
            "\twindow position: " + std::to_string(c.want.x) + " " + std::to_string(c.want.y) + "\n";
        // Waits for the line without its numbers: a window put in the wrong place is still
        // measured, and the failure shows the real figures.
        const bool placed = WaitForLog(dir.Path(), "\twindow position: ", 30000);
        Geometry got;
        if (placed)
            got = ParseXwininfo(
                testsupport::RunProgram({"/usr/bin/xwininfo", "-name", "KORVANE"}, dir.Str(), false,
                                        {"DISPLAY=" + display})
                    .output);
        testsupport::Onlooker onlooker(display);
        // Asked for even when the position line did not come, so that a game with an open window
        // need not run until its time limit.
        if (onlooker.Ok() && onlooker.FindWindow("KORVANE")) onlooker.RequestClose();
        runner.join();
        const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
        // Comes before the check of `placed`, so a machine without the needed OpenGL is a skip and
        // not a failure.
        if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
        ASSERT_TRUE(placed) << log;
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_GE(got.x, 0);
        EXPECT_GE(got.y, 0);
        // Touching the edge is allowed: in the case moved up, 144 + 576 is exactly 720.
        EXPECT_LE(got.x + got.width, 1280);
        EXPECT_LE(got.y + got.height, 720);
        // The searched text ends in a newline, so a longer number that merely begins with the
        // expected y does not match.
        EXPECT_NE(log.find(positionLine), std::string::npos) << log;
        if (*c.logLine) EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // What the game keeps is where the window is.
        const std::string settings = testsupport::ReadFile(dir.Path() / "settings.json");
        EXPECT_NE(settings.find("\"windowx\":" + std::to_string(c.want.x)), std::string::npos) << settings;
        EXPECT_NE(settings.find("\"windowy\":" + std::to_string(c.want.y)), std::string::npos) << settings;
    }
}

// The parameter panel in the real game, as a new user meets it: a new track
// opened paused in the song editor, a Camera Height node of 12 typed in at
// beat 2, Home; then a look at the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/NewTrackRun.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

bool White(const testsupport::Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

}  // namespace

TEST(PanelEndToEnd, APausedNewTrackShowsTheParameterPanel) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true, "bloom": false, "motionBlur": false, "windowx": 0, "windowy": 0, "windoww": 1280, "windowh": 720})");
    const std::string display = server.Display();

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "narrator queueing up: track editor", SIGTERM, 240000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    bool ok = testsupport::CreateTrackAndOpenSongEditor(steps, dir.Path(), "aytrack");
    ok = ok && step("Tab", "narrator queueing up: parameter editor") &&
         step("Right Right Right Right Right Right Right Right Right Right",
              "narrator queueing up: parameter 10 Camera Height value ") &&
         step("Up Up Up Up Return", "narrator queueing up: INSERT NEW Camera Height VALUE") &&
         step("BackSpace 1 2 Return", "narrator queueing up: set to 12");
    // Home says nothing yet; the parameter editor closed and opened again after
    // it marks in the log that it was handled, and leaves the panel as it was.
    ok = ok && step("Home Tab Tab", "narrator queueing up: parameter editor") &&
         testsupport::WaitForAfterNth(dir.Path(), "narrator queueing up: parameter editor", 2, "frame shown: race\n",
                                      15000);
    int width = 0, height = 0;
    testsupport::Onlooker onlooker(display);
    const bool found = ok && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (found) {
        onlooker.MoveToCorner();
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/parameter-panel.xwd").c_str());
    }
    ok = ok && step("F6", "narrator queueing up: track editor");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(ok) << log;
    ASSERT_TRUE(found) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);

    const int col = width / 48;  // 26
    const int now = static_cast<int>(0.85f * height);
    // The measure line of beat 0 at the now line: white from the left edge to
    // 16 columns (the cursor bar covers column 10).
    int lineRow = -1;
    for (int row = now - 3; row <= now + 3 && lineRow < 0; ++row) {
        bool all = true;
        for (int x = 30; x < 10 * col - 4 && all; ++x) all = White(onlooker.At(x, row));
        if (all) lineRow = row;
    }
    ASSERT_GE(lineRow, 0) << "no white line near the now line " << now;
    int end = 12 * col;
    while (end < width && White(onlooker.At(end, lineRow))) ++end;
    EXPECT_EQ(end, 16 * col) << "row " << lineRow;
    // The left third darker than the same scene beside it.
    long inside = 0, outside = 0;
    for (int row = 100; row < 560; row += 4) {
        inside += onlooker.At(width / 3 - 4, row).Sum();
        outside += onlooker.At(width / 3 + 4, row).Sum();
    }
    EXPECT_LT(inside * 2, outside + 1) << inside << " " << outside;
    // The selected-column band over column 10: grey, and none over column 9.
    for (int row : {120, 200, 280}) {
        const testsupport::Rgb band = onlooker.At(10 * col + col / 2, row);
        const testsupport::Rgb beside = onlooker.At(9 * col + col / 2, row);
        EXPECT_GE(band.r, 26) << row;
        EXPECT_LE(std::abs(band.r - band.g) + std::abs(band.g - band.b), 30) << row;
        EXPECT_GT(band.Sum(), beside.Sum()) << row;
    }
    // The node mark above the now line in column 10: 0.9 column (23 pixels) of white.
    int markRow = -1;
    for (int row = now - 10; row > 40 && markRow < 0; --row) {
        bool all = true;
        for (int x = 10 * col; x < 10 * col + 23 && all; ++x) all = White(onlooker.At(x, row));
        if (all && !White(onlooker.At(10 * col + 23, row)) && !White(onlooker.At(10 * col - 1, row))) markRow = row;
    }
    EXPECT_GE(markRow, 0) << "no node mark in column 10";
    EXPECT_NE(log.find("narrator queueing up: track editor"), std::string::npos);
}

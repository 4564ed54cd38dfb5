// The race HUD in the real game: the smoke program's hud mode races Velkaron at
// difficulty 0 for one player on an Xvfb of 1280 x 720, and the window is read
// back 3 s in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

fs::path HudRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

void LinkHudContent(const fs::path& dir) {
    testsupport::LinkRunContent(dir);
    testsupport::WriteFile(dir / "settings.json", R"({"bloom": false, "motionBlur": false})");
}

// Lit pixels (channel sum above `threshold`) in a box given in shares of the window.
int HudLitIn(testsupport::Onlooker& x, int width, int height, float x0, float y0, float x1, float y1,
             int threshold = 300) {
    int lit = 0;
    for (int py = static_cast<int>(y0 * height); py < static_cast<int>(y1 * height); ++py)
        for (int px = static_cast<int>(x0 * width); px < static_cast<int>(x1 * width); ++px)
            if (x.At(px, py).Sum() > threshold) ++lit;
    return lit;
}

// Pixels of a clear colour (not grey or white) in a box given in shares of the window.
int HudColouredIn(testsupport::Onlooker& x, int width, int height, float x0, float y0, float x1, float y1) {
    int coloured = 0;
    for (int py = static_cast<int>(y0 * height); py < static_cast<int>(y1 * height); ++py)
        for (int px = static_cast<int>(x0 * width); px < static_cast<int>(x1 * width); ++px) {
            const testsupport::Rgb c = x.At(px, py);
            const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
            if (high - low > 40 && c.Sum() > 150) ++coloured;
        }
    return coloured;
}

// The longest run of lit pixels along one row.
int HudLongestRun(testsupport::Onlooker& x, int width, int row) {
    int best = 0, run = 0;
    for (int px = 0; px < width; ++px) {
        run = x.At(px, row).Sum() > 450 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

TEST(HudEndToEnd, TheRaceShowsItsHudAndAStreamedMessage) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(HudRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    LinkHudContent(dir.Path());
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true,
                                         {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=hud",
                                          "KORVANE_SMOKE_DIFFICULTY=0", "KORVANE_SMOKE_HUD_MS=5000"});
    });
    const bool ready = testsupport::WaitForLog(dir.Path(), "race smoke hud: ready", 90000);
    int width = 0, height = 0;
    testsupport::Onlooker onlooker(server.Display());
    const bool found = ready && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (found) {
        onlooker.MoveToCorner();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
            const std::string command = "DISPLAY=" + server.Display() + " xwd -root -silent > " + keep + "/hud.xwd";
            std::system(command.c_str());
        }
    }
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(found) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(log.find("race smoke hud: done"), std::string::npos) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    ASSERT_GE(height, 400);

    // The timeline's base line at 0.0475 of the height, 0.296 of the 16:10 width long.
    const float layoutWidth = 1.6f * static_cast<float>(height);
    int longest = 0;
    for (int row = static_cast<int>(0.0475f * height) - 2; row <= static_cast<int>(0.0475f * height) + 2; ++row)
        longest = std::max(longest, HudLongestRun(onlooker, width, row));
    EXPECT_GT(longest, static_cast<int>(0.2f * layoutWidth)) << "no timeline line";
    // The race clock above it at the left.
    EXPECT_GT(HudLitIn(onlooker, width, height, 0.0f, 0.012f, 0.2f, 0.045f), 20) << "no race clock";
    // The health bar along the left track edge and the boost bar along the right
    // one (both in colour), with their labels' poles.
    // Their colours follow the rig's state (a low health pulses), so any light counts.
    EXPECT_GT(HudLitIn(onlooker, width, height, 0.17f, 0.3f, 0.33f, 0.56f, 200), 600) << "no health bar";
    EXPECT_GT(HudLitIn(onlooker, width, height, 0.68f, 0.3f, 0.86f, 0.56f, 200), 600) << "no boost bar";
    // The speed readout and the speedometer above the health label.
    EXPECT_GT(HudLitIn(onlooker, width, height, 0.1f, 0.25f, 0.22f, 0.33f), 30) << "no speed readout";
    // The training-wheel prompts over the track's note columns.
    EXPECT_GT(HudColouredIn(onlooker, width, height, 0.15f, 0.7f, 0.85f, 0.86f), 1000) << "no training-wheel prompts";
    // The streamed message at the lower left.
    EXPECT_GT(HudLitIn(onlooker, width, height, 0.0f, 0.95f, 0.4f, 1.0f), 20) << "no message at the lower left";
}

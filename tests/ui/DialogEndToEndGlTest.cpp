// The text-entry dialog end to end on a display of the test's own: keys from the
// fake keyboard through the input thread and the main loop into the dialog, what
// the voice was given, the dialog as drawn over a white screen, and a real click
// on a corner button.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

using testsupport::SpokenTextsAfterLoading;
using testsupport::WaitForLog;
namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(DialogEndToEndGl, TypedValueDimmedFrameAndACornerButtonClick) {
    testsupport::NestedXServer server(1920, 1080);
    if (server.Display().empty()) GTEST_SKIP() << "no Xvfb";
    testsupport::TempDir dir;
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    testsupport::WriteFile(dir.Path() / "settings.json",
                           R"({"narration": true, "bloom": false, "windowx": 0, "windowy": 0,)"
                           R"( "windoww": 1600, "windowh": 800})");

    testsupport::RunResult result;
    std::thread game([&] {
        result = testsupport::RunProgramUntil({testsupport::DialogSmokeBinary()}, dir.Str(), "logs/log.txt",
                                              "dialog script finished", SIGTERM, 120000,
                                              {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null"});
    });

    // In the corner before the script types: the frame shown at the capture covers the window whole.
    testsupport::Onlooker onlooker(server.Display());
    const bool window = WaitForLog(dir.Path(), "GAINED FOCUS", 90000) && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (window) onlooker.MoveToCorner();
    const bool open = testsupport::WaitForAfterNth(dir.Path(), "dialog script waits for the capture", 1, "frame shown: ",
                                                   90000);
    testsupport::Rgb dim, boxLeftOutside, boxLeftInside, boxInside, rule, ruleEnd;
    int width = 0, height = 0;
    if (open) {
        if (window) {
            onlooker.Size(width, height);
            onlooker.Grab(width, height);
            if (width >= 1600 && height >= 800) {
                dim = onlooker.At(100, 600);
                boxLeftOutside = onlooker.At(485, 340);
                boxLeftInside = onlooker.At(493, 340);
                boxInside = onlooker.At(1000, 420);
                // The one-pixel rule may fall on the row above or below.
                for (int y = 366; y <= 368; ++y)
                    if (onlooker.At(800, y).Sum() > rule.Sum()) rule = onlooker.At(800, y);
                ruleEnd = onlooker.At(1050, 367);
            }
        }
    }
    testsupport::WriteFile(dir.Path() / "capture-done", "");

    // A real move and click on TWO, where the game says it put it.
    if (WaitForLog(dir.Path(), "dialog script waits for the click", 60000)) {
        const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
        const size_t at = log.find("button TWO at ");
        if (at != std::string::npos) {
            std::istringstream place(log.substr(at + 14));
            int x = 0, y = 0;
            place >> x >> y;
            const std::string display = "DISPLAY=" + server.Display() + " ";
            const std::string move =
                display + "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(move.c_str()), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(std::system((display + "xdotool click 1 >/dev/null 2>&1").c_str()), 0);
        }
    }
    game.join();

    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_NE(log.find("dialog script finished\n"), std::string::npos) << log;

    // Start-up made the dialogs and laid the six prompts out.
    EXPECT_NE(log.find("prompt keys: F5 R HOME END PAGEUP PAGEDOWN\n"), std::string::npos) << log;
    EXPECT_NE(log.find("shared dialogs closed\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not yet wired: create the text-entry"), std::string::npos);
    EXPECT_EQ(log.find("not yet wired: lay out the button prompts"), std::string::npos);

    const std::vector<std::string> expected = {
        "dialog test screen",
        "Enter the new value. type the new value. the current value is 1. the cursor is at the end. ",
        "1",
        "2",
        "5",
        "set to 25. ",
    };
    EXPECT_EQ(SpokenTextsAfterLoading(log), expected) << log;
    EXPECT_EQ(Count(log, "dialog value "), 1u) << log;
    EXPECT_NE(log.find("dialog value 25\n"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "button TWO clicked"), 1u) << log;
    EXPECT_EQ(Count(log, " clicked\n"), 1u) << log;

    // The frame: white dimmed by alpha 204 to about 51, the opaque black box
    // from x 160 + 0.411 H and y 0.403 H, the white rule at y 0.4592 H.
    ASSERT_GE(width, 1600);
    ASSERT_GE(height, 800);
    EXPECT_LT(boxLeftInside.Sum(), 30);
    EXPECT_LT(boxInside.Sum(), 30);
    EXPECT_GT(rule.Sum(), 600);
    EXPECT_LT(ruleEnd.Sum(), 30);
    for (const testsupport::Rgb& c : {dim, boxLeftOutside}) {
        EXPECT_NEAR(c.r, 51, 12);
        EXPECT_NEAR(c.g, 51, 12);
        EXPECT_NEAR(c.b, 51, 12);
    }
}

// A menu screen end to end: keys from the fake keyboard through the input thread
// and the main loop, what the voice was given, and the switch to a second screen
// with the real render thread.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

// The word after `label` up to the line's end (an address).
std::string ValueAfter(const std::string& log, const std::string& label) {
    const size_t at = log.find(label);
    if (at == std::string::npos) return "";
    const size_t start = at + label.size();
    return log.substr(start, log.find('\n', start) - start);
}

void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << text << "\n" << log;
        at = found + text.size();
    }
}

// One menu row as the capture shows it, split into letters at the columns where
// nothing is lit (any channel above 40).
struct CapturedRow {
    int top = 0, bottom = 0;
    struct Letter {
        int width = 0, height = 0, brightest = 0;
        // Pixels above half the letter's own brightness: a glyph fills well
        // under its box, a solid quad fills all of it.
        int lit = 0;
    };
    std::vector<Letter> letters;
};

int Value(const testsupport::Rgb& p) { return std::max({p.r, p.g, p.b}); }

std::vector<CapturedRow> FindRows(const testsupport::Onlooker& x, int width, int height) {
    constexpr int kDark = 40;
    std::vector<CapturedRow> rows;
    bool inRow = false;
    for (int y = 0; y <= height; ++y) {
        int brightest = 0;
        for (int px = 0; y < height && px < width; ++px) brightest = std::max(brightest, Value(x.At(px, y)));
        if (brightest > kDark) {
            if (!inRow) rows.push_back({y, y, {}});
            inRow = true;
            rows.back().bottom = y;
        } else {
            inRow = false;
        }
    }
    for (CapturedRow& row : rows) {
        int start = -1;
        for (int px = 0; px <= width; ++px) {
            bool any = false;
            for (int y = row.top; px < width && y <= row.bottom && !any; ++y) any = Value(x.At(px, y)) > kDark;
            if (any && start < 0) start = px;
            if (any || start < 0) continue;
            CapturedRow::Letter letter;
            int top = height, bottom = -1;
            for (int cx = start; cx < px; ++cx)
                for (int y = row.top; y <= row.bottom; ++y) {
                    const int v = Value(x.At(cx, y));
                    letter.brightest = std::max(letter.brightest, v);
                    if (v > kDark) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            for (int cx = start; cx < px; ++cx)
                for (int y = row.top; y <= row.bottom; ++y)
                    if (Value(x.At(cx, y)) > letter.brightest / 2) ++letter.lit;
            letter.width = px - start;
            letter.height = bottom - top + 1;
            row.letters.push_back(letter);
            start = -1;
        }
    }
    return rows;
}

}  // namespace

// The menu as the player first sees it, captured from the window: letters are
// glyphs (their lit pixels fill well under their boxes), not solid bars, and the
// selected row stands out from the dimmed ones.
TEST(MenuEndToEndGl, TheWindowShowsGlyphsAndTheSelectedRowBrighter) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    testsupport::NestedXServer server(1920, 1080);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true, "bloom": false})");
    const fs::path release = dir.Path() / "captured";

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil(
            {testsupport::MenuSmokeBinary()}, dir.Str(), "logs/log.txt", "menu script finished", SIGTERM, 90000,
            {"DISPLAY=" + server.Display(), "KORVANE_MENU_SMOKE_HOLD=" + release.string()});
    });
    std::vector<CapturedRow> rows;
    int width = 0, height = 0;
    const bool ready = WaitForLog(dir.Path(), "menu ready for capture", 60000);
    testsupport::Onlooker onlooker(server.Display());
    const bool found = ready && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (found) {
        onlooker.MoveToCorner();
        // Frames drawn after the move fill what was off the screen.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        rows = FindRows(onlooker, width, height);
    }
    testsupport::WriteFile(release, "");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(found) << "no KORVANE window\n" << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(log.find("menu script finished\n"), std::string::npos) << log;

    // START (selected), SOUND [ ] and MODE EASY, top to bottom.
    ASSERT_GE(rows.size(), 3u) << width << "x" << height;
    for (size_t i = 0; i < 3; ++i) {
        const CapturedRow& row = rows[i];
        ASSERT_GE(row.letters.size(), 2u) << "row " << i;
        for (const CapturedRow::Letter& letter : row.letters) {
            if (letter.width < 4 || letter.height < 4) continue;
            EXPECT_LT(letter.lit * 100, letter.width * letter.height * 85)
                << "row " << i << ": a letter " << letter.width << "x" << letter.height << " with " << letter.lit
                << " lit pixels is a block, not a glyph";
        }
    }
    // The labels' first letters: START at full alpha, the dimmed rows at 119 of 255.
    const int start = rows[0].letters[0].brightest;
    EXPECT_GT(start, rows[1].letters[0].brightest + 60) << start << " " << rows[1].letters[0].brightest;
    EXPECT_GT(start, rows[2].letters[0].brightest + 60) << start << " " << rows[2].letters[0].brightest;
}

TEST(MenuEndToEndGl, KeysMoveTheMenuToggleTheBoxAndStartGoesToTheNextScreen) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    testsupport::TempDir dir;
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true, "bloom": false})");

    const auto result =
        testsupport::RunProgramUntil({testsupport::MenuSmokeBinary()}, dir.Str(), "logs/log.txt",
                                     "menu script finished", SIGTERM, 60000, {std::string("DISPLAY=") + display});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_NE(log.find("menu script finished\n"), std::string::npos) << log;

    const std::vector<std::string> expected = {
        "menu test screen",
        "vertical menu with 3 items, selected SOUND checkbox, not checked, press enter to toggle",
        "checked",
        "vertical menu with 3 items, selected START button, press enter to activate",
        "second test screen",
    };
    EXPECT_EQ(SpokenTextsAfterLoading(log), expected) << log;

    // The switch: acknowledged by the render thread, then the old screen goes at
    // the next iteration's deletion step.
    const std::string second = ValueAfter(log, "SetCurrentScreen: SecondTestScreen ");
    ASSERT_FALSE(second.empty()) << log;
    ExpectInOrder(log, {"SetCurrentScreen: MenuTestScreen ", "SetCurrentScreen: SecondTestScreen " + second + "\n",
                        "DoRendererEvent() RenderEvent_SetScreen " + second + "\n",
                        "\tDoRendererEvent() ev:0 " + second + " SUCCESS\n", "SetCurrentScreen done: " + second + "\n",
                        "menu test screen destroyed in step: delete m_ScreensToDelete\n"});
    EXPECT_EQ(log.find("menu test screen drawn after its destructor"), std::string::npos) << log;
    EXPECT_EQ(log.find("menu test screen updated after it was left"), std::string::npos) << log;
}

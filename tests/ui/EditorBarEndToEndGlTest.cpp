// The editor bar in the running game: korvane_smoke's editorbar mode pauses the
// demo user track and drives the bar with keys through the input thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "contentgen/DemoSongs.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

TEST(EditorBarEndToEnd, AltFocusesTheBarAndTheDropDownsOpenSwitchAndClose) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir dir;
    ASSERT_TRUE(contentgen::GenerateDemoContent(dir.Str()));
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true, "bloom": false})");
    // A display of its own: losing the focus pauses the race the script waits
    // to pause, and the keys go nowhere until it comes back.
    testsupport::NestedXServer server(1280, 720);
    ASSERT_FALSE(server.Display().empty()) << "no display of its own";
    const testsupport::RunResult result =
        testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true,
                                {"DISPLAY=" + server.Display(), "KORVANE_SMOKE_RACE=editorbar", "KORVANE_AUDIO=null"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(log.find("editor bar script finished early"), std::string::npos) << log;
    EXPECT_NE(log.find("race smoke editor bar: done"), std::string::npos) << log;
    EXPECT_NE(log.find("race smoke editor bar: stack 0, editor no"), std::string::npos) << log;
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
    // The spoken lines in order.
    const std::vector<std::string> lines = {
        "recorded speech: horizontal menu with 3 items, selected File, Alt F. ",
        "recorded speech: exited menu",
        "recorded speech: ...",
        "recorded speech: File menu. vertical menu with 5 items, selected Open Editor readme.txt button, press "
        "enter to activate",
        "recorded speech: View menu. vertical menu with 5 items, selected Song Editor button. F4, press enter to "
        "activate",
        "recorded speech: horizontal menu with 3 items, selected View, Alt V. ",
        "recorded speech: exited menu",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << line << "\n" << log;
        at = found + 1;
    }
}

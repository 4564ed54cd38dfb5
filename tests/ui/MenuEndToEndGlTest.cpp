// A menu screen end to end: keys from the fake keyboard through the input thread
// and the main loop, what the voice was given, and the switch to a second screen
// with the real render thread.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SpokenTexts(const std::string& log) {
    std::vector<std::string> texts;
    std::istringstream lines(log);
    const std::string prefix = "recorded speech: ";
    // Each log line starts with its time in brackets.
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find("] " + prefix); at != std::string::npos)
            texts.push_back(line.substr(at + 2 + prefix.size()));
    return texts;
}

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

}  // namespace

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
    EXPECT_EQ(SpokenTexts(log), expected) << log;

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

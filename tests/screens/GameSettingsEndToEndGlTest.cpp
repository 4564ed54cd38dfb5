// The game settings pop-up, the accessibility options and the audible cues
// options in the real game, as a new player with narration on meets them: the
// arcade list's 1 key, the dimmed list under the black panel, a faster game
// speed kept in the settings, and the ways on to the options screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path SettingsRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

size_t SettingsCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Mean brightness (r + g + b) of a box given in shares of the window's height,
// x from the 16:10 area's left edge.
double SettingsMeanLight(testsupport::Onlooker& x, int width, int height, float x0, float y0, float x1, float y1) {
    const int left = (width - static_cast<int>(1.6f * static_cast<float>(height))) / 2;
    double sum = 0.0;
    int n = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
        for (int px = left + static_cast<int>(x0 * height); px < left + static_cast<int>(x1 * height); ++px) {
            sum += x.At(px, y).Sum();
            ++n;
        }
    return n ? sum / n : 0.0;
}

// The share of a row's pixels, over 0.1 to 0.9 of the 16:10 area, that are near white.
double SettingsRuleShare(testsupport::Onlooker& x, int width, int height, float yShare) {
    const int area = static_cast<int>(1.6f * static_cast<float>(height));
    const int left = width / 2 - area / 2;
    const int y = static_cast<int>(yShare * static_cast<float>(height));
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        int lit = 0;
        for (int px = left + area / 10 + 4; px < left + area * 9 / 10 - 4; ++px)
            if (x.At(px, y + dy).Sum() > 600) ++lit;
        best = std::max(best, lit);
    }
    return static_cast<double>(best) / (area * 8 / 10 - 8);
}

class GameSettingsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(fs::is_directory(SettingsRunFolder() / "Sounds")) << "the run folder is not laid out";
        testsupport::LinkRunContent(m_Dir.Path());
        std::ofstream(m_Dir.Path() / "settings.json") << "{\"narration\": true}";
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }
    bool WaitForNth(const std::string& part, size_t n, int ms) {
        return testsupport::WaitForNthInLog(m_Dir.Path(), part, n, ms);
    }
    // Until the window shows what the first `part` brought: a frame begun after
    // it has been displayed (of `screen`, when given).
    bool WaitForShown(const std::string& part, const std::string& screen = "") {
        return testsupport::WaitForAfterNth(m_Dir.Path(), part, 1,
                                            screen.empty() ? "frame shown: " : "frame shown: " + screen + "\n", 20000);
    }
    void Keep(const std::string& display, const char* name) {
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/" + name + ".xwd").c_str());
    }

    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(GameSettingsEndToEnd, ThePopUpTheAccessibilityAndTheAudibleCuesOptions) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                              "SetCurrentScreen: SettingsScreen", SIGTERM, 150000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    auto keys = [&](const std::string& k) { return testsupport::XdoTap(display, k); };
    const std::string popUp =
        "narrator queueing up: game settings menu vertical menu with 7 items, selected GAME SPEED selection, "
        "selected: 100%, press left and right to change . [backbuttonterse] to go back. ";
    // Any opening, whatever speed it shows.
    const std::string anyPopUp = "narrator queueing up: game settings menu vertical menu with 7 items, ";
    testsupport::Onlooker onlooker(display);
    bool steps = WaitForLog(m_Dir.Path(), "loading thread done", 40000) &&
                 WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000) && keys("space") &&
                 WaitForLog(m_Dir.Path(), "SetCurrentScreen: TitleScreen", 15000) && keys("Down Return") &&
                 WaitForLog(m_Dir.Path(), "SetCurrentScreen: SongSelectionScreen", 15000);
    int width = 0, height = 0;
    double listBefore = 0.0, listAfter = 0.0, panel = 1000.0, accessibilityRule = 0.0, cuesRule = 0.0;
    const bool window = steps && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (window) {
        onlooker.MoveToCorner();
        // The list once its rows have glided in.
        steps = WaitForShown("arcade list: intro done\n");
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        // Left of the panel: the list's cards and texts.
        listBefore = SettingsMeanLight(onlooker, width, height, 0.05f, 0.1f, 0.4f, 0.9f);
    }
    steps = steps && keys("1") && WaitForLog(m_Dir.Path(), popUp, 10000) && WaitForShown(popUp);
    if (steps && window) {
        onlooker.Grab(width, height);
        Keep(display, "game-settings");
        listAfter = SettingsMeanLight(onlooker, width, height, 0.05f, 0.1f, 0.4f, 0.9f);
        // The panel right of its rows: black.
        panel = SettingsMeanLight(onlooker, width, height, 1.0f, 0.5f, 1.13f, 0.85f);
    }
    const size_t listAnnounces = SettingsCount(Log(), "narrator queueing up: ");
    steps = steps && keys("Right Right Right Right Right Right Right Right Right Right Escape") &&
            WaitForNth("narrator queueing up: ", listAnnounces + 11, 10000);
    const std::string accessibility =
        "narrator queueing up: Accessibility Options, vertical menu with 29 items, selected NARRATION checkbox, "
        "checked, ";
    steps = steps && keys("1") && WaitForNth(anyPopUp, 2, 10000) && keys("Down Down Down Down Down Down Return") &&
            WaitForLog(m_Dir.Path(), "SetCurrentScreen: AccessibilityScreen", 10000) &&
            WaitForLog(m_Dir.Path(), accessibility, 10000) && WaitForShown(accessibility, "AccessibilityScreen");
    if (steps && window) {
        onlooker.Grab(width, height);
        Keep(display, "accessibility");
        accessibilityRule = SettingsRuleShare(onlooker, width, height, 0.06175f);
    }
    steps = steps && keys("Escape") && WaitForNth("SetCurrentScreen: SongSelectionScreen", 2, 10000);
    // From the pop-up again, on to the audible cues options, then back twice: the options screen.
    const std::string cues =
        "narrator queueing up: AudioCues Options, vertical menu with 38 items, selected AUDIO CUES VOLUME, value 100, "
        ", press left and right to change";
    steps = steps && keys("1") && WaitForNth(anyPopUp, 3, 10000) && keys("Down Down Down Down Down Down Return") &&
            WaitForNth("SetCurrentScreen: AccessibilityScreen", 2, 10000) && keys("Down Down Down Down Return") &&
            WaitForLog(m_Dir.Path(), cues, 10000) && WaitForShown(cues, "AudioCuesScreen");
    if (steps && window) {
        onlooker.Grab(width, height);
        Keep(display, "audio-cues");
        cuesRule = SettingsRuleShare(onlooker, width, height, 0.0475f);
    }
    steps = steps && keys("Escape") && WaitForNth("SetCurrentScreen: AccessibilityScreen", 3, 10000) &&
            keys("Escape") && WaitForLog(m_Dir.Path(), "SetCurrentScreen: SettingsScreen", 10000);
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_TRUE(steps) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(window) << "the window was not found";
    // Alpha 119 over the list: what was lit keeps about 136/255 of its light.
    EXPECT_GT(listBefore, 20.0);
    EXPECT_NEAR(listAfter / listBefore, 136.0 / 255.0, 0.12) << listBefore << " " << listAfter;
    EXPECT_LT(panel, 15.0);
    EXPECT_GT(accessibilityRule, 0.9);
    EXPECT_GT(cuesRule, 0.9);
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    const std::string settings = testsupport::ReadFile(m_Dir.Path() / "settings.json");
    EXPECT_NE(settings.find("\"gameSpeed\":1.5"), std::string::npos) << settings;
}

// The title screen in the real game as a new player meets it: the narration
// prompt, the fullscreen hint and the device picture, credits, options and the
// arcade list; a second start without the hint goes through the first-run
// mission screens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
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

fs::path TitleRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

size_t TitleCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The window's pixels in a box of shares of its size that pass a test.
template <class F>
int TitlePixels(testsupport::Onlooker& x, int width, int height, float x0, float y0, float x1, float y1, F test) {
    int n = 0;
    for (int y = static_cast<int>(y0 * static_cast<float>(height)); y < static_cast<int>(y1 * static_cast<float>(height)); ++y)
        for (int px = static_cast<int>(x0 * static_cast<float>(width)); px < static_cast<int>(x1 * static_cast<float>(width)); ++px)
            if (test(x.At(px, y))) ++n;
    return n;
}

// The composite pass fringes thin glyphs, so yellow text reads as warm pixels
// with little blue; red and green stay level.
bool Yellow(const testsupport::Rgb& p) {
    return p.r > 60 && p.g > 60 && p.b * 2 < std::min(p.r, p.g) && std::abs(p.r - p.g) < 40;
}

// Yellow pixels of the hint's place at the lower left, less those of a box as
// large at the lower right (the visualiser behind both).
int TitleHintPixels(testsupport::Onlooker& x, int width, int height) {
    return TitlePixels(x, width, height, 0.05f, 0.95f, 0.3f, 0.995f, Yellow) -
           TitlePixels(x, width, height, 0.55f, 0.95f, 0.8f, 0.995f, Yellow);
}
bool Lit(const testsupport::Rgb& p) { return p.Sum() > 200; }

class TitleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(fs::is_directory(TitleRunFolder() / "Sounds")) << "the run folder is not laid out";
        testsupport::LinkRunContent(m_Dir.Path());
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }
    // Waits until the window shows the n-th coming of a screen.
    bool Shown(const std::string& screen, size_t n) {
        return testsupport::WaitForAfterNth(m_Dir.Path(), "SetCurrentScreen: " + screen, n,
                                            "frame shown: " + screen + "\n", 15000);
    }
    // Waits for the n-th appearance of a line part.
    bool WaitForNth(const std::string& part, size_t n, int ms) {
        return testsupport::WaitForNthInLog(m_Dir.Path(), part, n, ms);
    }

    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(TitleEndToEnd, ANewPlayerMeetsTheTitleAndEveryChoiceLeadsSomewhere) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                              "never printed", SIGTERM, 120000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::Onlooker onlooker(display);
    bool steps = WaitForLog(m_Dir.Path(), "loading thread done", 40000) &&
                 WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000);
    // In the corner before the keys: every frame shown after them covers the window whole.
    const bool window = steps && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (window) onlooker.MoveToCorner();
    steps = steps && testsupport::XdoTap(display, "space") && Shown("TitleScreen", 1);
    int width = 0, height = 0, yellow = 0, picture = 0, room = 0;
    if (steps && window) {
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        // The hint's text stands from 0.966 of the height downwards.
        yellow = TitleHintPixels(onlooker, width, height);
        picture = TitlePixels(onlooker, width, height, 0.0f, 0.88f, 0.5f, 0.95f, Lit);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/title.xwd").c_str());
    }
    // The room's screens type their lines one by one at 60 characters a second,
    // a line a frame at most: a starved software renderer takes long.
    steps = steps && testsupport::XdoTap(display, "Down Down Down Return") &&
            testsupport::WaitForAfterNth(m_Dir.Path(), "SetCurrentScreen: CreditsScreen", 1,
                                         "credits: every line typed\n", 60000) &&
            testsupport::WaitForAfterNth(m_Dir.Path(), "credits: every line typed", 1, "frame shown: CreditsScreen\n",
                                         10000);
    if (steps && window) {
        onlooker.Grab(width, height);
        room = TitlePixels(onlooker, width, height, 0.2f, 0.1f, 0.8f, 0.7f, Lit);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/credits.xwd").c_str());
    }
    const bool credits = steps;
    steps = steps && testsupport::XdoTap(display, "Escape") && WaitForNth("SetCurrentScreen: TitleScreen", 2, 10000);
    steps = steps && testsupport::XdoTap(display, "Up Return") &&
            WaitForLog(m_Dir.Path(), "SetCurrentScreen: SettingsScreen", 10000) && testsupport::XdoTap(display, "Escape") &&
            WaitForNth("SetCurrentScreen: TitleScreen", 3, 10000);
    steps = steps && testsupport::XdoTap(display, "Up Return") &&
            WaitForLog(m_Dir.Path(), "SetCurrentScreen: SongSelectionScreen", 10000);
    if (onlooker.Ok()) onlooker.RequestClose();
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_TRUE(credits) << log;
    EXPECT_TRUE(steps) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(log.find("narrator queueing up: Press F1 for narration. "), std::string::npos) << log;
    EXPECT_GT(yellow, 20) << "the fullscreen hint";
    EXPECT_GT(picture, 20) << "the keyboard picture";
    EXPECT_GT(room, 20) << "the room's screens";
    EXPECT_NE(log.find("saving settings"), std::string::npos);
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    const std::string settings = testsupport::ReadFile(m_Dir.Path() / "settings.json");
    EXPECT_NE(settings.find("\"narration\":false"), std::string::npos) << settings;

    // A second start: no hint; MISSION MODE, the campaign of the packs' choice
    // (the current one, "Default"), then STANDARD and the offered game mode. The first run's save
    // started the campaign, which would skip the question: its progress goes.
    // The first run's log goes too: until the new run opens its own, the waits
    // below would find the first run's lines and tap before the new window is there.
    // Narration on: the campaign choice is seen by its spoken title, and a
    // narrating player is asked for the game mode as well.
    fs::remove(m_Dir.Path() / "saves" / "progress.json");
    fs::remove(m_Dir.Path() / "logs" / "log.txt");
    nlohmann::json firstSettings = nlohmann::json::parse(testsupport::ReadFile(m_Dir.Path() / "settings.json"));
    firstSettings["narration"] = true;
    testsupport::WriteFile(m_Dir.Path() / "settings.json", firstSettings.dump());
    testsupport::RunResult second;
    // It ends by SIGTERM once the mission screen is current: full screen changed the window.
    std::thread again([&] {
        second = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                              "SetCurrentScreen: MissionScreen", SIGTERM, 120000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::Onlooker look(display);
    steps = WaitForLog(m_Dir.Path(), "loading thread done", 40000) && WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000);
    const bool window2 = steps && look.Ok() && look.FindWindow("KORVANE");
    if (window2) look.MoveToCorner();
    steps = steps && testsupport::XdoTap(display, "space") && Shown("TitleScreen", 1);
    int hint = -1000;
    if (steps && window2) {
        look.Size(width, height);
        look.Grab(width, height);
        hint = TitleHintPixels(look, width, height);
    }
    // F11 rebuilds the window in full screen; the title goes on in it.
    const bool toggled = steps && testsupport::XdoTap(display, "F11") &&
                         WaitForLog(m_Dir.Path(), "Changing video settings!", 10000) &&
                         WaitForNth("SetCurrentScreen: TitleScreen", 2, 15000);
    // Where the server sent the first key into the rebuilt window, should it go unanswered.
    std::string focusAtTap;
    if (toggled && look.Ok()) focusAtTap = "before the tap: " + look.FocusReport("KORVANE");
    const bool tapped = toggled && testsupport::XdoTap(display, "Return");
    if (tapped && look.Ok()) focusAtTap += "; after it: " + look.FocusReport("KORVANE");
    steps = tapped && WaitForLog(m_Dir.Path(), "narrator queueing up: SELECT A CAMPAIGN. ", 10000) &&
            testsupport::XdoTap(display, "Return") &&
            WaitForLog(m_Dir.Path(), "SetCurrentScreen: TimingDifficultyScreen", 10000) &&
            testsupport::XdoTap(display, "Return") && WaitForLog(m_Dir.Path(), "SetCurrentScreen: GameModeScreen", 10000) &&
            testsupport::XdoTap(display, "Return") && WaitForLog(m_Dir.Path(), "SetCurrentScreen: MissionScreen", 10000);
    // A step that failed without a wait in vain (a tap xdotool could not type)
    // ends the game now rather than at its give-up time.
    if (!steps) testsupport::AbandonRuns("the second start's steps");
    again.join();
    const std::string log2 = Log();
    EXPECT_TRUE(steps) << focusAtTap << "\n" << log2;
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_GT(hint, -1000) << "the window was not found";
    EXPECT_LT(hint, 10) << "no hint once a settings file exists";
    const std::string settings2 = testsupport::ReadFile(m_Dir.Path() / "settings.json");
    EXPECT_NE(settings2.find("\"timingDifficulty\":2"), std::string::npos) << settings2;
    EXPECT_TRUE(toggled) << log2;
    EXPECT_NE(settings2.find("\"fullscreen\":true"), std::string::npos) << settings2;
}

// A new track's spline edits driven by the track editor's keys, as a new user
// would: the first official snippet inserted at the start, the cursor spoken on
// its node (and mirrored), Ctrl+R and Ctrl+Shift+R undone; the window shows the
// opaque box of the edit at the cursor once the snippet is in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "support/NewTrackRun.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

// Opaque yellow (the edit at the cursor) in the middle third of the window.
int YellowInTheMiddle(testsupport::Onlooker& look, int width, int height) {
    look.Grab(width, height);
    int n = 0;
    for (int y = height / 3; y < 2 * height / 3; ++y)
        for (int x = width / 3; x < 2 * width / 3; ++x) {
            const testsupport::Rgb c = look.At(x, y);
            n += c.r > 220 && c.g > 220 && c.b < 60 ? 1 : 0;
        }
    return n;
}

}  // namespace

TEST(TrackEditorInputEndToEnd, SnippetInsertedSpokenMirroredAndTheTrackKeysUndone) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true, "bloom": false})");
    const std::string display = server.Display();
    const std::string last = "narrator queueing up: undo random track";

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt", last, SIGTERM,
                                              300000, {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    auto capture = [&](const char* name) {
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/" + name + ".xwd").c_str());
    };
    testsupport::Onlooker look(display);
    int width = 0, height = 0;
    int yellowBefore = -1, yellowAfter = -1;
    bool ok = testsupport::CreateTrackAndOpenSongEditor(steps, dir.Path(), "betrack");
    ok = ok && step("F6", "narrator queueing up: track editor");
    if (ok && look.Ok() && look.FindWindow("KORVANE")) {
        look.Size(width, height);
        // A few frames of the track editor's camera.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        yellowBefore = YellowInTheMiddle(look, width, height);
        capture("track-input-before");
    }
    // The first row of the Snippets drop-down is the first official snippet.
    ok = ok && step("alt+s", "narrator queueing up: Snippets menu. ") && step("Return", "narrator queueing up: inserted ");
    std::string snippet;
    if (ok) {
        const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
        std::smatch m;
        if (std::regex_search(log, m, std::regex("narrator queueing up: inserted (.+)  ")) && m.size() > 1) snippet = m[1];
        ok = !snippet.empty();
    }
    ok = ok && step("Home", "narrator queueing up: 0 on node " + snippet + "\n");
    if (ok && width > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do yellowAfter = YellowInTheMiddle(look, width, height);
        while (yellowAfter <= yellowBefore + 20 && std::chrono::steady_clock::now() < until);
        capture("track-input-after");
    }
    ok = ok && step("f", "narrator queueing up: mirrored horizontally. ") &&
         step("Home", "narrator queueing up: 0 on node " + snippet + " mirrored horizontally \n");
    ok = ok && step("ctrl+r", "track edit: reverse track") && step("ctrl+z", "narrator queueing up: undo reverse track");
    ok = ok && step("ctrl+shift+r", "track edit: random track") && step("ctrl+z", last);
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(ok) << log << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_GT(width, 0) << "no window";
    // Before the insertion no edit stands at the cursor; after it its box is opaque yellow.
    EXPECT_GT(yellowAfter, yellowBefore + 20) << yellowBefore << " " << yellowAfter;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos);
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

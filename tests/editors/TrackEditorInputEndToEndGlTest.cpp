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
    testsupport::NewTrackRun run;
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const std::string last = "narrator queueing up: undo random track";
    run.Launch(R"({"narration": true, "bloom": false})", last);
    auto step = [&](const char* keys, const std::string& want) { return run.Step(keys, want); };
    testsupport::Onlooker look(run.Display());
    int width = 0, height = 0;
    int yellowBefore = -1, yellowAfter = -1;
    bool ok = run.CreateTrack("betrack");
    ok = ok && step("F6", "narrator queueing up: track editor");
    if (ok && look.Ok() && look.FindWindow("KORVANE")) {
        look.Size(width, height);
        // A few frames of the track editor's camera.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        yellowBefore = YellowInTheMiddle(look, width, height);
        run.Capture("track-input-before");
    }
    // The first row of the Snippets drop-down is the first official snippet.
    ok = ok && step("alt+s", "narrator queueing up: Snippets menu. ") && step("Return", "narrator queueing up: inserted ");
    std::string snippet;
    if (ok) {
        const std::string log = testsupport::ReadFile(run.Dir() / "logs" / "log.txt");
        std::smatch m;
        if (std::regex_search(log, m, std::regex("narrator queueing up: inserted (.+)  ")) && m.size() > 1) snippet = m[1];
        ok = !snippet.empty();
    }
    ok = ok && step("Home", "narrator queueing up: 0 on node " + snippet + "\n");
    if (ok && width > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do yellowAfter = YellowInTheMiddle(look, width, height);
        while (yellowAfter <= yellowBefore + 20 && std::chrono::steady_clock::now() < until);
        run.Capture("track-input-after");
    }
    ok = ok && step("f", "narrator queueing up: mirrored horizontally. ") &&
         step("Home", "narrator queueing up: 0 on node " + snippet + " mirrored horizontally \n");
    ok = ok && step("ctrl+r", "track edit: reverse track") && step("ctrl+z", "narrator queueing up: undo reverse track");
    ok = ok && step("ctrl+shift+r", "track edit: random track") && step("ctrl+z", last);
    const std::string log = run.Finish();
    if (testsupport::NewTrackRun::NoGlWindow(log)) GTEST_SKIP() << "no OpenGL 3.3 window";
    run.ReportFailedSteps(log);
    ASSERT_TRUE(ok) << log << run.Result().output;
    EXPECT_EQ(run.Result().exitCode, 0) << run.Result().output;
    ASSERT_GT(width, 0) << "no window";
    // Before the insertion no edit stands at the cursor; after it its box is opaque yellow.
    EXPECT_GT(yellowAfter, yellowBefore + 20) << yellowBefore << " " << yellowAfter;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos);
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

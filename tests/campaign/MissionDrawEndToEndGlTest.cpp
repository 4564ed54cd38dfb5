// A new player reaches the mission grid in the real game and hears and sees it:
// the arrival narration, Mission1's ring at the focus with the bottom band, and
// the help on F1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "campaign/MissionScreenShots.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

// The last narrated line holding `text`, whole.
std::string SpokenLine(const std::string& log, const std::string& text) {
    // Stays empty when no line matches, which the callers' searches then turn into a failure.
    std::string found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("narrator queueing up: ") != std::string::npos && line.find(text) != std::string::npos)
            found = line;
    return found;
}

}  // namespace

// Runs the real game on a private X server in a second thread, while this one presses keys and
// waits for the log line each should cause. It then reads pixels off the window, asks for help
// with F1 and ends the game through the done file. The spoken lines are judged from the log once
// the game has stopped.
TEST(MissionDrawEndToEnd, TheGridIsHeardAndSeenOnArrival) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(fs::path(KORVANE_BINARY).parent_path() / "run" / "DLC")) << "no run folder";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    // The narrated lines searched for below depend on narration being on.
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true, "bloom": false})");
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    const std::string doneFile = "grid.done";
    testsupport::RunResult result;
    // RunProgramUntil blocks until the game ends, so it gets its own thread. That thread writes
    // result, which may be read only after the join.
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), doneFile, "done", SIGTERM, 180000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    const std::string said = "narrator queueing up: ";
    const std::string arrival =
        "Mission selection, a grid of missions, standard difficulty, selected First Light, a tutorial, not yet complete";
    // Each step needs the screen reached by the one before, so the chain stops at the first
    // failure. The outcome is kept in a flag instead of asserted here: returning early would
    // destroy a joinable thread, which terminates the test program.
    bool ok = testsupport::WaitForLog(dir.Path(), "loading thread done", 60000) &&
              testsupport::WaitForLog(dir.Path(), "GAINED FOCUS", 30000) &&
              steps.Step("space", "SetCurrentScreen: TitleScreen") &&
              steps.Step("Return", said + "SELECT A CAMPAIGN. ") &&
              steps.Step("Return", "SetCurrentScreen: TimingDifficultyScreen") &&
              steps.Step("Return", "SetCurrentScreen: GameModeScreen") && steps.Step("Up Return", said + arrival) &&
              steps.Step(nullptr, "frame shown: MissionScreen");
    // Mission1's ring of radius 0.065 H (outline 0.005 H outward) at (W/2, 0.4 H);
    // the band darkens from 0.6944 H down.
    testsupport::Onlooker onlooker(display);
    const bool seen = ok && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    // Keeps the pointer away from the points sampled below.
    if (seen) onlooker.MoveToCorner();
    int W = 0, H = 0;
    if (seen) onlooker.Size(W, H);
    // Declared outside the lambda so the last count can be reported if the drawing is never right.
    int ring = 0;
    const bool drawn = seen && testsupport::GrabUntil(onlooker, [&](testsupport::Onlooker& o) {
                           // At a height of 720 the centre is at y 288, the ring spans radius 46.8
                           // to 50.4 and is searched from 44 to 52. The points at 39 and 57 must
                           // be dark, which tells a ring from a filled disc.
                           const int cx = W / 2, cy = static_cast<int>(0.4f * static_cast<float>(H));
                           const int r0 = static_cast<int>(0.062f * static_cast<float>(H));
                           const int r1 = static_cast<int>(0.073f * static_cast<float>(H));
                           const int in = static_cast<int>(0.055f * static_cast<float>(H));
                           const int out = static_cast<int>(0.08f * static_cast<float>(H));
                           // The lambda runs once per attempt, so the count starts over each time.
                           ring = 0;
                           for (const auto& [dx, dy] : {std::pair{0, -1}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{1, 0}})
                               ring += testsupport::RingOn(o, cx, cy, dx, dy, r0, r1) ? 1 : 0;
                           // The band darkens what lies under it.
                           const int band = static_cast<int>(0.6944f * static_cast<float>(H));
                           return ring == 4 && !testsupport::Lit(o.At(cx - in, cy), 200) &&
                                  !testsupport::Lit(o.At(cx - out, cy), 200) &&
                                  o.At(W - 4, band + 3).Sum() < o.At(W - 4, band - 3).Sum();
                       });
    testsupport::Capture(display, "mission-grid");
    ok = ok && steps.Step("F1", said + "selected First Light, a tutorial, not yet complete, standard difficulty is "
                                       "0.00% complete. ");
    // Written even when a step failed, since this is what lets the runner stop the game and the
    // join return.
    testsupport::WriteFile(dir.Path() / doneFile, "done");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    // Comes before the assertion on the steps, because without a context they fail for a reason
    // that is not under test.
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    // An empty list of failed steps means that already one of the two waits before the first key
    // ran out.
    ASSERT_TRUE(ok) << (steps.m_Failed.empty() ? std::string("no loading") : steps.m_Failed.back()) << "\n" << log;
    // The game is ended with SIGTERM and still has to leave with code 0.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(drawn) << "ring points lit: " << ring << " in " << W << " x " << H;
    const std::string arrived = SpokenLine(log, arrival);
    // Also fails if the arrival was never spoken, as the line is then empty.
    EXPECT_NE(arrived.find(". "), std::string::npos) << arrived;
    EXPECT_EQ(arrived.find("nan"), std::string::npos);
    const std::string help = SpokenLine(log, "difficulty is 0.00% complete. ");
    EXPECT_NE(help.find(" bonus objectives. "), std::string::npos) << help;
    EXPECT_NE(help.find("press control f to search. "), std::string::npos) << help;
    EXPECT_EQ(log.find("MissionScreen: no Simdeck environment"), std::string::npos) << "the built-in one is there";
}

// The race frame end to end: korvane_smoke races Velkaron through the real
// song start, main loop and render thread (KORVANE_SMOKE_RACE=frame).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "contentgen/DemoNoteAssets.h"
#include "contentgen/DemoSongs.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

struct FrameRun {
    // Stays -1 when the setup gives up before the program is started, so the callers' check for 0
    // fails instead of passing on an empty log.
    int exitCode = -1;
    std::string log;
    std::string output;
};

FrameRun RunFrameSmoke(const std::vector<std::string>& extraEnv) {
    // The folder is the program's working directory and goes away when this function returns, so
    // the log is read into the result before that.
    testsupport::TempDir dir;
    FrameRun run;
    if (!contentgen::GenerateDemoContent(dir.Str())) return run;
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    // The link to the shaders is made inside Objects, so that folder has to exist first.
    fs::create_directories(dir.Path() / "Objects");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects" / "Shaders",
                                 dir.Path() / "Objects" / "Shaders");
    if (!contentgen::WriteNoteAssets(dir.Str())) return run;
    // A display of its own: on the shared one another test's new window takes
    // the focus for good, and the smoke waits for focus before the song starts.
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) return run;
    // DISPLAY is set to the nested server's, so the program does not open its window on the
    // caller's display. The caller's extra settings are added after these.
    std::vector<std::string> env = {"DISPLAY=" + server.Display(), "KORVANE_SMOKE_RACE=frame", "KORVANE_AUDIO=null"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const testsupport::RunResult result = testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true, env);
    run.exitCode = result.exitCode;
    run.output = result.output;
    run.log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    return run;
}

// Each text found after the one before it.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    // The search goes on behind the last match, so a text listed twice must occur twice: "a", "a"
    // is found in "ab a" but not in "ab". Other text may stand between the parts.
    size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

long FramesDrawn(const std::string& log) {
    std::smatch m;
    // A log without the line gives -1, which fails the callers' minimum of 10 frames just as too
    // few frames would.
    if (!std::regex_search(log, m, std::regex(R"(race smoke frame: race frames (\d+))"))) return -1;
    std::cout << m[0] << "\n";
    return std::stol(m[1]);
}

}  // namespace

TEST(RaceFrameSmoke, OnePlayerDrawsTheRaceFrameInOrder) {
    // Without a display the test counts as skipped, not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const FrameRun run = RunFrameSmoke({});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.log, {"\tcreate zig zag models", "\tcreate hold models", "\tcreate magic line models",
                                  "\tresume drawing the game"}))
        << run.log;
    EXPECT_GE(FramesDrawn(run.log), 10) << run.log;
    EXPECT_EQ(run.log.find("OPENGL ERROR"), std::string::npos) << run.log;
    // The step record of one frame: the race frame's labels in their order.
    const size_t steps = run.log.find("race smoke frame steps: ");
    ASSERT_NE(steps, std::string::npos) << run.log;
    // Cut down to this one line, so labels elsewhere in the log cannot fill a gap in the order. If
    // the log ends without a line break, substr stops at its end.
    const std::string record = run.log.substr(steps, run.log.find('\n', steps) - steps);
    EXPECT_TRUE(InOrder(record, {"calculate songtime", "draw for each player", "get ready to draw 3d",
                                 "now draw 3d stuff", "update health bar models", "start motion blur", "draw water",
                                 "draw world objects", "apply motion blur", "draw the track", "draw lane objects",
                                 "draw the editor", "update player car transform", "update zig zag particles",
                                 "draw entities", "draw target bar", "draw some particles", "done drawing particles",
                                 "draw time requirement marker", "draw 2d full screen effects", "draw hit flashes",
                                 "draw buttons", "draw more buttons", "draw zig zags",
                                 "clear out old on-hold particles", "draw the player car", "draw rival cars",
                                 "save training wheel button screen positions", "draw health and power bars",
                                 "PostDrawRender", "update mission dialog", "draw black tutorial reset"}))
        << record;
}

TEST(RaceFrameSmoke, TwoPlayersAndAnOlderSongFormat) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // Two separate runs, each with a single setting and its own folder and display, so a failure
    // points to one of them. The env text is printed with each check to say which.
    for (const std::string& env : {std::string("KORVANE_SMOKE_PLAYERS=2"), std::string("KORVANE_SMOKE_GAMEVERSION=1")}) {
        const FrameRun run = RunFrameSmoke({env});
        // EXPECT, not ASSERT, so a failure with two players does not keep the older format from
        // being tried.
        EXPECT_EQ(run.exitCode, 0) << env << run.output;
        EXPECT_GE(FramesDrawn(run.log), 10) << env;
        EXPECT_EQ(run.log.find("OPENGL ERROR"), std::string::npos) << env;
    }
}

// The main road of the real game as a new player with narration takes it, keyed
// from outside: the loading screen, ARCADE MODE on the title, a song, START, a
// race lost by playing no note, the results with the red FAILED, and Return back
// to the list with the raced song still selected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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

fs::path RoadRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

size_t RoadCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The text of the log line that holds `part`, from `part` to the line's end.
std::string RoadLineRest(const std::string& log, const std::string& part, size_t from = 0) {
    const size_t at = log.find(part, from);
    if (at == std::string::npos) return "";
    const size_t end = log.find('\n', at);
    return log.substr(at + part.size(), end == std::string::npos ? std::string::npos : end - at - part.size());
}

bool RoadRed(const testsupport::Rgb& p) { return p.r > 120 && p.g * 3 < p.r && p.b * 3 < p.r; }

}  // namespace

TEST(RaceRoadEndToEnd, TitleArcadeSongRaceFailedResultsAndBackToTheList) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(RoadRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    const std::string display = server.Display();
    const fs::path logPath = dir.Path() / "logs" / "log.txt";

    // The help of the list after the race is the last thing asked for: then SIGTERM.
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "press F2 to open editor options. ", SIGTERM, 240000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    testsupport::Onlooker onlooker(display);
    int red = -1, lit = -1;
    int64_t leftAfterMs = -1;
    bool road = WaitForLog(dir.Path(), "loading thread done", 60000) && WaitForLog(dir.Path(), "GAINED FOCUS", 20000);
    road = road && step("space", "SetCurrentScreen: TitleScreen") &&
           step("Down Return", "SetCurrentScreen: SongSelectionScreen");
    // The list's first frames shown; keys before them are dropped.
    road = road && testsupport::WaitForAfterNth(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 1,
                                                "frame shown: SongSelectionScreen\n", 15000);
    if (road) {
        road = step("Return", "narrator queueing up: race options.") &&
               step("Return", "SetCurrentScreen: SongLoadingScreen") && step(nullptr, "StartSong()", 60000) &&
               // No note is played: the misses wreck the rig and the results follow.
               step(nullptr, "SetCurrentScreen: ScoreScreen", 150000);
    }
    if (road && onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
        onlooker.MoveToCorner();
        // The texts fade in over the screen's first half second, which ends with
        // the keys line; once a frame begun after it is shown, the window holds them whole.
        road = testsupport::WaitForAfterNth(dir.Path(), "results: keys count from now", 1,
                                            "frame shown: ScoreScreen\n", 60000);
        int width = 0, height = 0;
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/road-results.xwd").c_str());
        // "FAILED", centred 0.2475 layout widths left of the middle, from 0.275 down.
        const float U = static_cast<float>(height) * 1.6f;
        const int middle = static_cast<int>(static_cast<float>(width) * 0.5f - 0.2475f * U);
        red = lit = 0;
        for (int y = static_cast<int>(0.27f * height); y < static_cast<int>(0.38f * height); ++y)
            for (int x = middle - static_cast<int>(0.15f * U); x < middle + static_cast<int>(0.15f * U); ++x) {
                if (x < 0 || x >= width) continue;
                const testsupport::Rgb p = onlooker.At(x, y);
                if (p.Sum() > 150) ++lit;
                if (RoadRed(p)) ++red;
            }
        // Keys count since the keys line: Return confirms, the list follows 500 ms on.
        const auto pressed = std::chrono::steady_clock::now();
        road = road && step("Return", "SetCurrentScreen: SongSelectionScreen", 15000);
        leftAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed)
                          .count();
        road = road && testsupport::WaitForAfterNth(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 2,
                                                    "frame shown: SongSelectionScreen\n", 15000);
        if (road) road = step("F1", "press F2 to open editor options. ", 15000);
    } else if (road) {
        steps.m_Failed.push_back("the window was not found");
    }
    runner.join();
    const std::string log = testsupport::ReadFile(logPath);
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(road) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The results: one play log of a failed race with the rig wrecked.
    const std::string start = "######################### PLAY LOG START #########################";
    const std::string end = "######################### PLAY LOG END #########################";
    EXPECT_EQ(RoadCount(log, start), 1u);
    EXPECT_EQ(RoadCount(log, end), 1u);
    const size_t blockAt = log.find(start);
    ASSERT_NE(blockAt, std::string::npos);
    const std::string block = log.substr(blockAt, log.find(end) - blockAt);
    EXPECT_NE(block.find("\tSong failed\n"), std::string::npos) << block;
    EXPECT_NE(block.find("\tDead: 1\n"), std::string::npos) << block;
    EXPECT_GT(red, 300) << "the red FAILED (" << lit << " lit pixels there)";
    EXPECT_GE(leftAfterMs, 450) << "the list comes 500 ms after the confirmation";
    // A failed race records nothing.
    const std::string scores = testsupport::ReadFile(dir.Path() / "saves" / "scores.json");
    EXPECT_NE(scores.find("\"version\":1"), std::string::npos) << scores;
    // "\tTrack: <name> <DIFFICULTY>" names the raced song.
    const std::string track = RoadLineRest(block, "\tTrack: ");
    const std::string name = track.substr(0, track.rfind(' '));
    ASSERT_FALSE(name.empty()) << block;
    EXPECT_EQ(scores.find(name), std::string::npos) << scores;
    // Back on the list the raced song is still the selected one.
    const size_t results = log.find("SetCurrentScreen: ScoreScreen");
    const std::string after = RoadLineRest(log, "narrator queueing up: selected ", results);
    EXPECT_EQ(after.substr(0, after.find(" by ")), name) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}

// The race clocks scenario of korvane_smoke on the real main and render threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "contentgen/DemoSongs.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

struct RaceSmokeRun {
    int exitCode = -1;
    std::string output;
    std::string log;
    // The summary line and its groups; empty when the log has no such line.
    std::vector<std::string> fields;
};

// Runs one race mode of korvane_smoke over the demo content with the null audio
// device and reads its summary line from the log.
RaceSmokeRun RunRaceSmoke(const std::string& mode, const char* summary, const std::string& settings = "") {
    testsupport::TempDir dir;
    RaceSmokeRun run;
    if (!contentgen::GenerateDemoContent(dir.Str())) {
        run.output = "the demo content was not generated";
        return run;
    }
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    if (!settings.empty()) testsupport::WriteFile(dir.Path() / "settings.json", settings);
    // A display of its own: on the shared one another test's new window can take
    // the keyboard focus for good, and the game waits for focus before the song starts.
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) {
        run.output = "no display of its own";
        return run;
    }
    const testsupport::RunResult result =
        testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true,
                                {"DISPLAY=" + server.Display(), "KORVANE_SMOKE_RACE=" + mode, "KORVANE_AUDIO=null"});
    run.exitCode = result.exitCode;
    run.output = result.output;
    run.log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    std::smatch m;
    if (std::regex_search(run.log, m, std::regex(summary)))
        for (const auto& group : m) run.fields.push_back(group.str());
    return run;
}

}  // namespace

TEST(RaceSmoke, ClocksHoldOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const RaceSmokeRun run = RunRaceSmoke("clocks",
        R"(race smoke clocks: ticks (\d+), render reads (\d+), mismatches (\d+), torn (\d+), entities left (\d+))");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(run.fields.empty()) << run.log;
    const std::vector<std::string>& m = run.fields;
    const std::string& log = run.log;
    std::cout << m[0] << "\n";
    EXPECT_GE(std::stol(m[1]), 600) << m[0];
    EXPECT_GT(std::stol(m[2]), 0) << m[0];
    EXPECT_EQ(std::stol(m[3]), 0) << m[0];
    EXPECT_EQ(std::stol(m[4]), 0) << m[0];
    EXPECT_EQ(std::stol(m[5]), 2) << m[0];
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

TEST(RaceSmoke, BoostRunsOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const RaceSmokeRun run = RunRaceSmoke("boost",
        R"(race smoke boost: ticks (\d+), hyper drifts (\d+), refused (\d+), collisions (\d+), lock mismatches (\d+), render reads (\d+))");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(run.fields.empty()) << run.log;
    const std::vector<std::string>& m = run.fields;
    const std::string& log = run.log;
    std::cout << m[0] << "\n";
    EXPECT_EQ(std::stol(m[1]), 1200) << m[0];
    EXPECT_GE(std::stol(m[2]), 1) << m[0];
    EXPECT_GE(std::stol(m[3]), 1) << m[0];
    EXPECT_GE(std::stol(m[4]), 1) << m[0];
    EXPECT_EQ(std::stol(m[5]), 0) << m[0];
    EXPECT_GT(std::stol(m[6]), 0) << m[0];
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

TEST(RaceSmoke, MovementRunsOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const RaceSmokeRun run = RunRaceSmoke("move",
        R"(race smoke move: ticks (\d+), off the track (\d+), barriers met (\d+) of (\d+), surface damage ([0-9.e+-]+), lateral mismatches (\d+))");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(run.fields.empty()) << run.log;
    const std::vector<std::string>& m = run.fields;
    const std::string& log = run.log;
    std::cout << m[0] << "\n";
    EXPECT_GT(std::stol(m[1]), 1800) << m[0];
    EXPECT_EQ(std::stol(m[2]), 0) << m[0];
    EXPECT_GE(std::stol(m[4]), 1) << m[0];
    EXPECT_EQ(std::stol(m[3]), std::stol(m[4])) << m[0];
    EXPECT_GT(std::stod(m[5]), 0.0) << m[0];
    EXPECT_EQ(std::stol(m[6]), 0) << m[0];
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos);
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

// Mirevane at difficulty 2 played on the real audio thread over the null device,
// judged by the main loop's own missed-note steps with autoplay on.
TEST(RaceSmoke, JudgementOfAWholeSongOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const RaceSmokeRun run = RunRaceSmoke("judgement",
        R"(race smoke judgement: notes (\d+), sync (\d+), great (\d+), good (\d+), bad (\d+), miss (\d+), kept (\d+), dropped (\d+), accuracy ([0-9.]+))");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(run.fields.empty()) << run.log;
    const std::vector<std::string>& m = run.fields;
    const std::string& log = run.log;
    std::cout << m[0] << "\n";
    const long notes = std::stol(m[1]);
    EXPECT_GT(notes, 0) << m[0];
    EXPECT_EQ(std::stol(m[2]) + std::stol(m[3]) + std::stol(m[4]), notes) << m[0];
    EXPECT_EQ(std::stol(m[5]), 0) << m[0];
    EXPECT_EQ(std::stol(m[6]), 0) << m[0];
    EXPECT_GE(std::stod(m[9]), 0.99) << m[0];
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

// The judgement scenario with five racing rivals: the main loop's own
// "60hz updates" move every rig, judge the rivals' notes and finish the race;
// every rival wears a look with a body.
TEST(RaceSmoke, RivalsRaceOnTheMainLoopsOwnTicks) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const RaceSmokeRun run = RunRaceSmoke("rivals", R"(race smoke rivals: ticks (\d+), player finished (\d+))");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(run.fields.empty()) << run.log;
    const std::vector<std::string>& m = run.fields;
    std::cout << m[0] << "\n";
    EXPECT_GT(std::stol(m[1]), 1000) << m[0];
    EXPECT_EQ(std::stol(m[2]), 1) << m[0];
    const std::regex rivalLine(R"(race smoke rival (\d+): judged (\d+), place (\d+))");
    int rivals = 0;
    for (std::sregex_iterator it(run.log.begin(), run.log.end(), rivalLine), end; it != end; ++it, ++rivals) {
        const std::smatch& r = *it;
        std::cout << r[0] << "\n";
        EXPECT_GT(std::stol(r[2]), 0) << r[0];
        EXPECT_GE(std::stol(r[3]), 1) << r[0];
    }
    EXPECT_EQ(rivals, 5) << run.log;
    EXPECT_EQ(run.log.find("rig without player -1 has no appearance"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("m_QuitGame is true"), std::string::npos);
}

TEST(RaceSmoke, ARaceStartsRestartsFinishesAndShowsItsResults) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const RaceSmokeRun run = RunRaceSmoke(
        "start", R"(race smoke start: notes (\d+), judged (\d+), miss (\d+), rivals (\d+), starts (\d+))");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(run.fields.empty()) << run.log;
    const std::vector<std::string>& m = run.fields;
    const std::string& log = run.log;
    std::cout << m[0] << "\n";
    EXPECT_GT(std::stol(m[1]), 0) << m[0];
    EXPECT_EQ(std::stol(m[2]), std::stol(m[1])) << m[0];
    EXPECT_EQ(std::stol(m[3]), 0) << m[0];
    EXPECT_EQ(std::stol(m[4]), 5) << m[0];
    EXPECT_EQ(std::stol(m[5]), 2) << m[0];
    size_t at = 0;
    for (const char* line : {"SETTING CURRENT SONG TO ", "StartSong()", "\tset up rival cars",
                             "\tresume drawing the game", "restartSong", "StartSong()", "song is finished",
                             "SetCurrentScreen: ScoreScreen"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(log.find("Audio event timed out!"), std::string::npos);
}

// Escape through the input thread and the main loop pauses: the song position
// holds and the output is silent; a second Escape changes nothing, the menu's
// RESUME goes on from the held position, and Shift+Escape does not pause.
TEST(RaceSmoke, EscapePausesTheMenuResumesAndShiftEscapeDoesNot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const RaceSmokeRun run = RunRaceSmoke(
        "pause", R"(race smoke pause: spread (-?\d+), loud (\d+), advanced (-?\d+), shift-escape (\d+))",
        R"({"narration": true, "bloom": false})");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.fields.size(), 5u) << run.log;
    EXPECT_EQ(run.fields[1], "0") << "the song time moved while paused";
    EXPECT_EQ(run.fields[2], "0") << "the output was heard while paused";
    EXPECT_GT(std::stoll(run.fields[3]), 0) << "the song did not go on after RESUME";
    EXPECT_EQ(run.fields[4], "0") << "Shift+Escape paused";
    EXPECT_NE(run.log.find("recorded speech: Pause Menu. "), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("a second Escape resumed"), std::string::npos);
    EXPECT_EQ(run.log.find("pause script finished early"), std::string::npos) << run.log;
}

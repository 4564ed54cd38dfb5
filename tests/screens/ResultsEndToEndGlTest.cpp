// A race finished in the real game's threads leads to the results screen: the
// play log, the FAILED word, the scores file, and Return back to the list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path ResultsRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

int ResultsXdoKey(const std::string& display, const char* key) { return testsupport::XdoTap(display, key) ? 0 : 1; }

// A fresh run folder: the laid-out content without settings, saves and logs, and
// narration on.
void ResultsRunIn(const fs::path& dir) {
    testsupport::LinkRunContent(dir);
    testsupport::WriteFile(dir / "settings.json", R"({"narration": true})");
}

// The smoke program in one of its results modes on a nested X of its own.
class ResultsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(fs::is_directory(ResultsRunFolder() / "Sounds")) << "the run folder is not laid out";
        m_Server = std::make_unique<testsupport::NestedXServer>(1280, 720);
        if (m_Server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        ResultsRunIn(m_Dir.Path());
    }
    void TearDown() override {
        if (m_Runner.joinable()) m_Runner.join();
    }
    void Start(const std::string& mode, int ms) {
        m_Runner = std::thread([this, mode, ms] {
            m_Result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), "logs/log.txt",
                                                    "never printed", SIGTERM, ms,
                                                    {"DISPLAY=" + Display(), "KORVANE_AUDIO=null",
                                                     "KORVANE_SMOKE_RACE=" + mode});
        });
    }
    std::string Display() const { return m_Server->Display(); }

    testsupport::TempDir m_Dir;
    std::unique_ptr<testsupport::NestedXServer> m_Server;
    testsupport::RunResult m_Result;
    std::thread m_Runner;
};

}  // namespace

TEST_F(ResultsEndToEnd, AWreckedRaceShowsFailedSavesScoresAndReturnGoesBackToTheList) {
    Start("resultsfail", 150000);
    const bool showing = WaitForLog(m_Dir.Path(), "race smoke results: showing", 120000);
    testsupport::Onlooker onlooker(Display());
    const bool window = showing && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (window) onlooker.MoveToCorner();
    // The texts fade in over the screen's first half second, which ends with the
    // keys line; once a frame begun after it is shown, the window holds them whole.
    const bool found = window && testsupport::WaitForAfterNth(m_Dir.Path(), "results: keys count from now", 1,
                                                              "frame shown: ScoreScreen\n", 60000);
    int lit = 0;
    if (found) {
        int width = 0, height = 0;
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        for (int y = 0; y < height / 2; y += 2)
            for (int x = 0; x < width / 2; x += 2) {
                const testsupport::Rgb c = onlooker.At(x, y);
                if (c.Sum() > 300) ++lit;
            }
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
            const std::string command = "DISPLAY=" + Display() + " xwd -root -silent > " + keep + "/results.xwd";
            std::system(command.c_str());
        }
    }
    // Return within the first half second would do nothing; by now it confirms.
    const bool keyed = found && ResultsXdoKey(Display(), "Return") == 0;
    const bool back = WaitForLog(m_Dir.Path(), "race smoke results: back to the list", 20000);
    m_Runner.join();
    const std::string log = testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(showing) << log;
    ASSERT_TRUE(found) << log;
    EXPECT_TRUE(keyed);
    EXPECT_TRUE(back) << log;
    EXPECT_EQ(m_Result.exitCode, 0) << m_Result.output;
    EXPECT_GT(lit, 50) << "the FAILED word, the table and the word mark";
    const size_t start = log.find("######################### PLAY LOG START #########################");
    const size_t end = log.find("######################### PLAY LOG END #########################");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(log.find("PLAY LOG START", end), std::string::npos) << "one block";
    const std::string block = log.substr(start, end - start);
    EXPECT_NE(block.find("\tSong failed\n"), std::string::npos) << block;
    EXPECT_NE(block.find("\tDead: 1\n"), std::string::npos) << block;
    const size_t results = log.find("SetCurrentScreen: ScoreScreen");
    ASSERT_NE(results, std::string::npos);
    EXPECT_NE(log.find("SetCurrentScreen: SongSelectionScreen", results), std::string::npos);
    const std::string scores = testsupport::ReadFile(m_Dir.Path() / "saves" / "scores.json");
    EXPECT_NE(scores.find("\"version\":1"), std::string::npos) << scores;
    EXPECT_EQ(scores.find("Mirevane"), std::string::npos) << "a failed race records nothing";
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos);
}

namespace {

// The number after `part` on the log line that holds it, from `from` on; -1 when absent.
double ResultsNumberAfter(const std::string& log, const std::string& part, size_t from = 0) {
    const size_t at = log.find(part, from);
    if (at == std::string::npos) return -1.0;
    return std::atof(log.c_str() + at + part.size());
}

}  // namespace

TEST_F(ResultsEndToEnd, AFullComboFadesTheSuccessMusicInAndRecordsTheScore) {
    Start("results", 200000);
    // The fade is followed for ten seconds from the music's request.
    const bool faded = WaitForLog(m_Dir.Path(), "race smoke results: music followed", 150000);
    testsupport::Onlooker onlooker(Display());
    const bool found = faded && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    const bool keyed = found && ResultsXdoKey(Display(), "Return") == 0;
    const bool back = WaitForLog(m_Dir.Path(), "race smoke results: back to the list", 20000);
    if (!back && onlooker.Ok() && onlooker.FindWindow("KORVANE")) onlooker.RequestClose();
    m_Runner.join();
    const std::string log = testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_TRUE(keyed);
    EXPECT_TRUE(back) << log;
    EXPECT_EQ(m_Result.exitCode, 0) << m_Result.output;
    EXPECT_NE(log.find("race smoke results: showing, new record 1"), std::string::npos) << log;
    // TweenPower(0, 1, asked, 10 s, 0.5): 1 - (1 - t / 10)^0.5, whole from 10 s.
    // Each line gives the span in which the screen set the volume it read.
    const auto fade = [](double ms) { return 1.0 - std::sqrt(1.0 - std::min(ms / 10000.0, 1.0)); };
    // The music starts silent as it is asked for.
    const size_t asked = log.find("race smoke results: voice 2 after ");
    ASSERT_NE(asked, std::string::npos) << log;
    EXPECT_LT(ResultsNumberAfter(log, " ms at ", asked), 0.02) << log.substr(asked, 100);
    const char* const marks[3] = {"voice 2 after 2", "voice 2 after 5", "voice 2 after 1"};
    const double expected[3] = {0.134, 0.293, 1.0};
    for (int i = 0; i < 3; ++i) {
        const size_t at = log.find(marks[i], log.find('\n', asked));
        ASSERT_NE(at, std::string::npos) << marks[i] << "\n" << log;
        const double from = ResultsNumberAfter(log, "voice 2 after ", at);
        const double to = ResultsNumberAfter(log, " to ", at);
        const double volume = ResultsNumberAfter(log, " ms at ", at);
        EXPECT_GE(volume, fade(from) - 0.0005) << marks[i];
        EXPECT_LE(volume, fade(to) + 0.0005) << marks[i];
        // A slow frame reaches the mark late; the value stays near the round figure.
        EXPECT_NEAR(volume, expected[i], i == 2 ? 0.0 : 0.02) << marks[i] << " after " << from << " ms";
    }
    // The music reaches the null device's output.
    const size_t lastPeak = log.rfind("output peak ", log.find("race smoke results: music followed"));
    EXPECT_GT(ResultsNumberAfter(log, "output peak ", lastPeak), 1000.0) << log;
    // The narrator's summary on arrival.
    EXPECT_NE(log.find("results. success. "), std::string::npos) << log;
    EXPECT_NE(log.find("% accuracy. [helpbutton] for more details. press [confirmbutton] to continue. "),
              std::string::npos)
        << log;
    // A full combo of Mirevane is in the scores file.
    const std::string scores = testsupport::ReadFile(m_Dir.Path() / "saves" / "scores.json");
    EXPECT_NE(scores.find("Mirevane"), std::string::npos) << scores;
    EXPECT_NE(scores.find("\"fullcombo\":true"), std::string::npos) << scores;
    EXPECT_NE(scores.find("\"score\":"), std::string::npos) << scores;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos);
}

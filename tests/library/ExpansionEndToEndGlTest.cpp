// The expansion packs and the ranked courses in the real programs, over the
// laid-out demo content, as a new player meets them: the start registers both
// packs and keeps the known seen times; "Trial Sequence 01" raced to its results
// records the course and the rank, and the next start reads the rank back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The content folder is expected beside the game binary, so it is derived from the binary's path
// and not from the current folder.
fs::path ExpansionRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// Each search starts where the previous match ended, so the parts must appear in this order, with
// other lines allowed between them. A part listed twice needs two occurrences. A failed ASSERT
// ends only this helper, and the calling test goes on.
void ExpectExpansionLogOrder(const std::string& log, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = log.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: [" << part << "]\n" << log;
        at = found + part.size();
    }
}

// Gives each test its own working folder and X display, so the log, settings and saves of one test
// never reach another. Within a test, several program runs share the folder, which is what lets a
// second start read the saves of the first.
class ExpansionEndToEnd : public ::testing::Test {
protected:
    // A machine without Xvfb skips the test, while a missing content folder fails it. In both
    // cases gtest does not run the test body, so the bodies can rely on m_Server being there.
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(fs::is_directory(ExpansionRunFolder() / "DLC")) << "the run folder is not laid out";
        // The working folder sees the run folder's content but keeps its own
        // log, settings and saves.
        testsupport::LinkRunContent(m_Dir.Path());
        // A display of its own: on the shared one another test's new window can
        // take the keyboard focus for good, and a race waits for focus.
        m_Server = std::make_unique<testsupport::NestedXServer>(1280, 720);
        ASSERT_FALSE(m_Server->Display().empty()) << "no display of its own";
    }
    // Reads the file afresh at each call, so a test must call it again after another run.
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }
    std::string Display() const { return "DISPLAY=" + m_Server->Display(); }
    // Members are destroyed in reverse order, so the display goes away before the working folder.
    testsupport::TempDir m_Dir;
    std::unique_ptr<testsupport::NestedXServer> m_Server;
};

}  // namespace

// Starts the game once, ends it as soon as loading has finished, and then checks the order of the
// scan in the log and the settings file left behind.
TEST_F(ExpansionEndToEnd, EveryStartRegistersBothPacksAndKeepsTheKnownSeenTimes) {
    // One seen time belongs to a product the game knows and one to a product it does not. Only the
    // first may still be in the file after the run.
    testsupport::WriteFile(m_Dir.Path() / "settings.json",
                           R"({"bloom": false, "ProductManager": {"Products": {)"
                           R"("VelmoraDive": {"UserSawUpdateTime": 1700000000}, "RetiredPack": {"UserSawUpdateTime": 5}}}})");
    // The wait ends at the last line the loading thread is expected to log, so the whole scan is
    // in the log before SIGTERM is sent. The signal must lead to an orderly exit with code 0.
    const auto result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                                     "loading thread done", SIGTERM, 90000,
                                                     {"KORVANE_AUDIO=null", Display()});
    const std::string log = Log();
    // Comes before the exit-code check, because a machine that cannot open the window should skip
    // the test, not fail it.
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Folders are scanned before archives, so VelmoraDive comes ahead of CorvellanTrackPackA.zip.
    // The "dlcinfo file loaded." and "dlc version 1" parts occur twice, and the second pair has to
    // follow the archive's own "found folder" line.
    ExpectExpansionLogOrder(log, {"dig up dlc list\n", "digging up dlc folders\n", "\tassetfolder .\\\n",
                                  "\tdlcsFolder .\\DLC\\\n", "\tfound folder .\\DLC\\VelmoraDive\n",
                                  "\tdlcinfo file loaded.  ", "\tdlc version 1\n", "\tadding owneddlc VelmoraDive\n",
                                  "\tadding installed dlc folder VelmoraDive\n",
                                  "\tfound folder .\\DLC\\CorvellanTrackPackA.zip\n", "\tdlcinfo file loaded.  ",
                                  "\tdlc version 1\n", "\tadding owneddlc CorvellanTrackPackA\n",
                                  "\tadding installed dlc folder CorvellanTrackPackA.zip\n", "dig up particles\n",
                                  "loading thread done\n"});
    EXPECT_EQ(log.find("Out-of-date DLC found"), std::string::npos);
    // The size follows "loaded." on the same line.
    const size_t loaded = log.find("\tdlcinfo file loaded.  ");
    ASSERT_NE(loaded, std::string::npos);
    // 23 is the length of the searched text, counting the tab and both trailing spaces; the rest
    // of the line up to the newline is the size. The ASSERT above matters here, since adding 23 to
    // npos would wrap around to a small offset.
    const std::string size = log.substr(loaded + 23, log.find('\n', loaded) - loaded - 23);
    // An empty text contains no non-digit either, so the digit check alone would let a missing
    // size pass.
    EXPECT_FALSE(size.empty());
    EXPECT_EQ(size.find_first_not_of("0123456789"), std::string::npos) << size;

    const json settings = json::parse(testsupport::ReadFile(m_Dir.Path() / "settings.json"));
    EXPECT_EQ(settings["ProductManager"],
              json::parse(R"({"Products": {"VelmoraDive": {"UserSawUpdateTime": 1700000000}}})"));
}

// Runs the smoke program twice in one folder. The first run races the course and must write
// records and rank; the second only has to report the rank it read at its start.
TEST_F(ExpansionEndToEnd, ARankedCourseRecordsItsRankAndTheNextStartReadsItBack) {
    testsupport::WriteFile(m_Dir.Path() / "settings.json", R"({"bloom": false, "motionBlur": false})");
    // The awaited text is not one the program is expected to log, so the run has to end by itself,
    // within the much longer time limit that four tracks need.
    const auto race = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), "logs/log.txt",
                                                   "never printed", SIGTERM, 400000,
                                                   {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=course", Display()});
    std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(race.exitCode, 0) << race.output;
    // The number after each track is its difficulty: Ostrevan at beginner, the other three at
    // easy. Ranked course 1 without a handicap gives rank 100, which beats the initial 0.
    ExpectExpansionLogOrder(log, {"race smoke course: ranks score 0 time 0\n",
                                  "race smoke course: track Ostrevan at 0\n", "race smoke course: track Lumarest at 1\n",
                                  "race smoke course: track Veskari at 1\n", "race smoke course: track Nathrelle at 1\n",
                                  "saving players course rank\n", "\tinteger new rank 100\n", "\tnew rank is bigger\n",
                                  "\tinteger old rank 0\n", "race smoke course: results screens 1\n"});
    // The order check tolerates extra lines, so these counts pin down exactly four tracks and a
    // single results screen for the whole course.
    EXPECT_EQ(testsupport::CountOf(log, "race smoke course: track "), 4);
    EXPECT_EQ(testsupport::CountOf(log, "SetCurrentScreen: ScoreScreen"), 1);

    const json scores = json::parse(testsupport::ReadFile(m_Dir.Path() / "saves" / "scores.json"));
    // Stops here if the record is missing, because the next line reads inside it and scores is
    // const, so the lookup cannot create the key.
    ASSERT_TRUE(scores["scores"].contains("course__RankedCourse1")) << scores.dump(1);
    EXPECT_TRUE(scores["scores"]["course__RankedCourse1"]["beginner"].contains("score")) << scores.dump(1);
    EXPECT_EQ(scores["PlayersRankedCourseScoreRank"], 100);
    // The race updates the score rank alone; the time rank is saved too, with its untouched 0.
    EXPECT_EQ(scores["PlayersRankedCourseTimeRank"], 0);
    const json progress = json::parse(testsupport::ReadFile(m_Dir.Path() / "saves" / "progress.json"));
    EXPECT_EQ(progress["unlocks"]["difficulty"], 3) << progress.dump(1);

    // Remembers where the first run's log ends, so that a failure message can show the second
    // run's lines. If the file has not grown past that point, the whole text is shown instead.
    const size_t before = log.size();
    const auto again = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), "logs/log.txt",
                                                    "never printed", SIGTERM, 90000,
                                                    {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=courseranks", Display()});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    log = Log();
    const std::string second = log.size() > before ? log.substr(before) : log;
    // The first run reported score 0 at its start, so a line with score 100 shows that the saved
    // rank was read back.
    EXPECT_NE(log.find("race smoke course: ranks score 100 time 0\n"), std::string::npos) << second;
}

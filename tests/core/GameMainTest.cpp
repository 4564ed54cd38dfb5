/*
 * Runs the built game as a separate process in a temporary folder and judges it by its exit code,
 * its output and the files it leaves there. Runs that end by themselves go through RunGame; those
 * that reach the main loop go through RunGameUntilSignal, which waits for a ready text before it
 * signals. The log tests start the game several times in one folder, because rotation and the
 * crash marker act on what the previous run left. One test instead checks the logger's crash flag
 * in a re-executed child of the test program.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

#include "core/GameMain.h"
#include "core/Logger.h"
#include "platform/SystemInfo.h"
#include "support/TestSupport.h"

using testsupport::Lines;
using testsupport::Unstamped;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunProgram;

namespace {

// For command words that make the game exit by itself; a normal start needs RunGameUntilSignal,
// since nothing here asks the game to quit. The arguments are taken by value, so putting the
// program's path in front leaves the caller's list alone.
testsupport::RunResult RunGame(const testsupport::TempDir& dir, std::vector<std::string> args = {}) {
    args.insert(args.begin(), testsupport::GameBinary());
    return RunProgram(args, dir.Str());
}

// Starts the game, lets it reach its main loop and asks it to quit with a signal.
testsupport::RunResult RunGameUntilSignal(const testsupport::TempDir& dir, std::vector<std::string> args = {},
                                          int signal = SIGTERM, const std::string& watchFile = "logs/log.txt",
                                          const std::string& readyText = "Game::Initialize()") {
    // The signal waits for the ready text to turn up in watchFile, so the game is not stopped
    // before it has started up. The defaults wait for the start-up line in the log; a caller can
    // name another text when no log file can be made.
    args.insert(args.begin(), testsupport::GameBinary());
    return testsupport::RunProgramUntil(args, dir.Str(), watchFile, readyText, signal);
}

}  // namespace

// Each word ends the run right after the banner, and itchbuild alone reports 1. The second
// argument is there to show how the command line is logged.
TEST(GameMainWords, VariantWordsExitWithTheirCodeAndWriteTheBanner) {
    struct Case {
        const char* word;
        int exitCode;
    };
    for (const Case& c : {Case{"itchbuild", 1}, Case{"devbuild", 0}, Case{"steambuild", 0}, Case{"demobuild", 0}}) {
        testsupport::TempDir dir;
        auto r = RunGame(dir, {c.word, "extra"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.word << r.output;
        auto lines = Lines(ReadFile(dir.Path() / "logs" / "log.txt"));
        // The eight lines are one empty line, three banner lines, then version, variant, build
        // date and command line. A line added to the banner shifts the indexes used below.
        ASSERT_EQ(lines.size(), 8u) << c.word;
        EXPECT_EQ(lines[0], "");
        const std::string hashes(54, '#');
        EXPECT_EQ(Unstamped(lines[1]), hashes);
        std::string title = Unstamped(lines[2]);
        // The title is filled up to the 54 characters of the plain rows, so the banner stays a
        // rectangle whatever the title holds. Its first 21 characters are 20 hashes and a space.
        EXPECT_EQ(title.size(), 54u);
        EXPECT_EQ(title.substr(0, 21), std::string(20, '#') + " ");
        EXPECT_NE(title.find(" KORVANE START "), std::string::npos);
        EXPECT_EQ(Unstamped(lines[3]), hashes);
        EXPECT_EQ(Unstamped(lines[4]), std::string("version: ") + VersionText());
        EXPECT_TRUE(std::regex_match(VersionText(), std::regex(R"(\d+\.\d+\.\d+\.\d+ .+)")));
        // The same variant line is expected for all four words: the word sets the exit code, not
        // this line.
        EXPECT_EQ(Unstamped(lines[5]), "ITCH");
        EXPECT_EQ(Unstamped(lines[6]), std::string("built on: ") + platform::BuildDate());
        // Arguments are logged with nothing between them, so "devbuild" and "extra" appear as
        // "devbuildextra" directly after the program's path.
        EXPECT_EQ(Unstamped(lines[7]), "command line: " + testsupport::GameBinary() + c.word + "extra");
        // No Windows line, no start-up.
        EXPECT_EQ(ReadFile(dir.Path() / "logs" / "log.txt").find("Game::Initialize()"), std::string::npos);
        EXPECT_EQ(ReadFile(dir.Path() / "logs" / "log.txt").find("windows"), std::string::npos);
    }
}

TEST(GameMainWords, WriteVersionOverwritesAndFailsLoudly) {
    testsupport::TempDir dir;
    // The old text is longer than the new one, so writing over it without truncating would leave
    // its tail behind and fail the comparison.
    testsupport::WriteFile(dir.Path() / "version.txt", "an older and much longer version text\n");
    auto r = RunGame(dir, {"writeversion"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(dir.Path() / "version.txt"), VersionText());

    testsupport::TempDir blocked;
    // A folder with the file's name makes opening it for writing fail, whatever rights the test
    // runs with.
    fs::create_directories(blocked.Path() / "version.txt");
    r = RunGame(blocked, {"writeversion"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(ReadFile(blocked.Path() / "logs" / "log.txt").find("could not write version.txt"), std::string::npos);
}

TEST(GameMainWords, NearMissWordsStartNormally) {
    // A command word counts only when it is the whole first argument in its exact letter case. The
    // cases break that in turn: upper case, an extra letter, a capital, and a real word in second
    // place.
    for (std::vector<std::string> args : {std::vector<std::string>{"SLEEP"}, {"sleepx"}, {"Itchbuild"},
                                          {"unknown", "itchbuild"}}) {
        testsupport::TempDir dir;
        auto r = RunGameUntilSignal(dir, args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_NE(ReadFile(dir.Path() / "logs" / "log.txt").find("Game::Initialize()"), std::string::npos) << args[0];
    }
}

TEST(GameMainStart, PlainStartLogsStartUpAndShutdownInOrder) {
    testsupport::TempDir dir;
    auto r = RunGameUntilSignal(dir);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_NE(log.find("command line: " + testsupport::GameBinary() + "\n"), std::string::npos);
    // These are the lines of a run without a display, where the screen set-up gives up the window
    // and the render thread is never started.
    const char* ordered[] = {"Game::Initialize()\n", "Asset Folder: .\\\n",
                             "SetUpScreen()\n", "\tno display: running without a window\n", "Loading fonts\n",
                             "StartRenderer()\n", "\tno window: the render thread is not started\n",
                             "m_QuitGame is true\n", "main loop exited - killing renderer\n", "KillRenderer()\n",
                             "tearing down audio\n", "saving settings\n"};
    size_t at = 0;
    for (const char* text : ordered) {
        // Each search starts where the previous text was found, so a line that is present but too
        // early fails just like one that is missing.
        size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << "\n" << log;
        at = found;
    }
    // A "not yet wired" line would mean that the call ended in a placeholder; its absence shows
    // that the audio steps are connected.
    EXPECT_EQ(log.find("not yet wired: Game::SetUpAudio()"), std::string::npos);
    EXPECT_EQ(log.find("not yet wired: Game::TearDownAudio()"), std::string::npos);
    // The audio thread starts before the window and has ended before the settings are saved.
    const char* audioOrder[] = {"SetUpAudio()\n", "creating audio thread\n", "##### AUDIO:\n",
                                "Audio: starting loop\n", "tearing down audio\n", "TearDownAudio()\n",
                                "audio preExit\n", "audio thread ending\n", "saving settings\n"};
    // The search goes back to the top because the audio lines begin before the end of the first
    // list. The two lists are checked apart from each other, so a separate comparison below ties
    // the audio start to the screen set-up.
    at = 0;
    for (const char* text : audioOrder) {
        size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << "\n" << log;
        at = found;
    }
    EXPECT_LT(log.find("SetUpAudio()\n"), log.find("SetUpScreen()\n"));
    EXPECT_EQ(log.find("not yet wired: Game::StartRenderer()"), std::string::npos);
    EXPECT_EQ(log.find("not yet wired: Game::SetUpScreen()"), std::string::npos);
    EXPECT_EQ(log.find("not yet wired: Game::KillRenderer()"), std::string::npos);
    // The input thread runs from start-up to the shutdown, which waits for it.
    EXPECT_EQ(log.find("not yet wired: Game::InputPollingThread()"), std::string::npos);
}

TEST(GameMainLog, RotationAcrossRunsAndTheOldLogIsDeleted) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path() / "log.txt", "old place");
    // The extra argument ends up in the logged command line, which makes the logs of the three
    // runs tell apart.
    ASSERT_EQ(RunGame(dir, {"devbuild", "run1"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "log.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "logs" / "lastlog1.txt"));
    std::string first = ReadFile(dir.Path() / "logs" / "log.txt");
    ASSERT_NE(first.find("run1"), std::string::npos);

    ASSERT_EQ(RunGame(dir, {"devbuild", "run2"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.Path() / "logs" / "lastlog1.txt"), first);
    EXPECT_FALSE(fs::exists(dir.Path() / "logs" / "lastlog2.txt"));

    ASSERT_EQ(RunGame(dir, {"devbuild", "run3"}).exitCode, 0);
    // Each run moves the older logs up by one place: after the third run, the first run's log has
    // gone from log.txt to lastlog1.txt and on to lastlog2.txt.
    EXPECT_EQ(ReadFile(dir.Path() / "logs" / "lastlog2.txt"), first);
}

TEST(GameMainLog, CrashMarkerKeepsTheCrashedLog) {
    testsupport::TempDir dir;
    ASSERT_EQ(RunGame(dir, {"devbuild", "crashed-run"}).exitCode, 0);
    std::string crashed = ReadFile(dir.Path() / "logs" / "log.txt");
    // An empty file is enough, because its presence is the marker. The next start uses it up and
    // keeps the previous log twice: as crash_log.txt and, through the normal rotation, as
    // lastlog1.txt.
    testsupport::WriteFile(dir.Path() / "crash", "");
    ASSERT_EQ(RunGame(dir, {"devbuild"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "crash"));
    EXPECT_EQ(ReadFile(dir.Path() / "logs" / "crash_log.txt"), crashed);
    EXPECT_EQ(ReadFile(dir.Path() / "logs" / "lastlog1.txt"), crashed);

    // A folder named crash is not the marker.
    fs::create_directories(dir.Path() / "crash");
    // The copy from the run before has to go first, or its presence would hide whether this run
    // wrote a new one.
    fs::remove(dir.Path() / "logs" / "crash_log.txt");
    ASSERT_EQ(RunGame(dir, {"devbuild"}).exitCode, 0);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "crash"));
    EXPECT_FALSE(fs::exists(dir.Path() / "logs" / "crash_log.txt"));
}

TEST(GameMainLog, CrashMarkerSetsTheFlag) {
    // In a child, so the flag and the log thread are fresh: re-executed, since a
    // forked child would inherit a logger that earlier tests already started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs this test again from the top, so it makes a folder
    // and a marker of its own before it reaches the statement below.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path() / "crash", "");
    fs::path here = fs::current_path();
    // The flag is set on the log thread some time after the first write, so the child polls for
    // it, at most 200 times 10 ms or two seconds. The child changes its own working folder, which
    // leaves the parent's where it was. _Exit ends it without running destructors while the log
    // thread is still alive.
    EXPECT_EXIT(
        {
            fs::current_path(dir.Path());
            Logger::Get() << "hello\n";
            for (int i = 0; i < 200 && !g_CrashDetected; ++i) usleep(10000);
            std::_Exit(g_CrashDetected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GameMainLog, BlockedLogFolderStillRunsAndExits) {
    testsupport::TempDir dir;
    // A plain file called logs stops the folder of that name from being created, so this run
    // cannot have a log file.
    testsupport::WriteFile(dir.Path() / "logs", "a file in the way");
    // With no log to watch, the file name is left empty and the ready text is looked for in the
    // program's own output, where the game names the path it could not use.
    auto r = RunGameUntilSignal(dir, {}, SIGTERM, "", "logs/log.txt");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("logs/log.txt"), std::string::npos);
}


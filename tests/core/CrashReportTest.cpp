/*
 * Checks what a crash leaves behind in the log and on disk. Some tests run a child program that
 * faults in a temporary folder, then read that folder's log and crash marker. The others write
 * watchdog states or catch a fault inside the test process and read its own log. Since several
 * threads write to one log, lines are compared with their stamp removed, and searches start from
 * the index of an earlier find to prove order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "core/CoreTestSupport.h"
#include "core/CrashReport.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "platform/CrashGuard.h"
#include "support/TestSupport.h"
#include "ui/RecordingNarrator.h"

using testsupport::Lines;
using testsupport::Unstamped;
namespace fs = std::filesystem;
using testsupport::ReadFile;

namespace {

// The whole line has to match, so "[123] " passes and "[123] text" does not. This is what a blank
// line of the report looks like in the log.
bool StampOnly(const std::string& line) { return std::regex_match(line, std::regex(R"(\[\d+\] )")); }

// Needs the whole text to be equal once the stamp is off, and counts `from` itself as a candidate.
// Callers must rule out npos before using the result as an index.
size_t FindLine(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (Unstamped(lines[i]) == text) return i;
    return std::string::npos;
}

// The log keeps other threads' texts beside the report's, and a line another
// thread had begun may end in one of the report's texts: a report line is found
// as the end of a line of the file.
size_t FindLineEnding(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string line = Unstamped(lines[i]);
        // The length test has to come first: for a line shorter than `text` the unsigned
        // subtraction would wrap, and compare() would throw on a position past the end.
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return i;
    }
    return std::string::npos;
}

// The watchdog state lines of the report between two lines of the file, in order.
std::vector<std::string> StatesBetween(const std::vector<std::string>& lines, size_t from, size_t to) {
    std::vector<std::string> states;
    // Both end lines are left out. The check against lines.size() keeps the loop inside the vector
    // even when `to` is npos.
    for (size_t i = from + 1; i < to && i < lines.size(); ++i) {
        const size_t at = lines[i].find("\tstate: ");
        // Cutting at the tab drops whatever stands before it, be it the stamp or another thread's
        // unfinished text.
        if (at != std::string::npos) states.push_back(lines[i].substr(at));
    }
    return states;
}

// Waits for the log thread to write `text` into this process's log.
std::string WaitForLog(const std::string& text) {
    Logger::Get();
    std::string log;
    // Gives up after 300 tries of 10 ms, about three seconds. The last text read is returned even
    // then, so the caller's check fails with the log at hand.
    for (int i = 0; i < 300; ++i) {
        log = ReadFile("logs/log.txt");
        if (log.find(text) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return log;
}

testsupport::RunResult RunCrashChild(const testsupport::TempDir& dir) {
    return testsupport::RunProgram({testsupport::CrashChildBinary()}, dir.Str());
}

}  // namespace

TEST(CrashReport, AFaultInTheMainLoopWritesTheWholeReport) {
    testsupport::TempDir dir;
    auto r = RunCrashChild(dir);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string log = ReadFile(dir.Path() / "logs" / "log.txt");
    auto lines = Lines(log);

    // The heading is one text with its blank lines; the line before them may be
    // another thread's, ended by the heading's first line break.
    size_t heading = FindLine(lines, "ERROR CRASH main thread Callstack:");
    ASSERT_NE(heading, std::string::npos) << log;
    // An assertion, since the next line indexes heading - 1, which would wrap for a heading at 0.
    ASSERT_GE(heading, 2u);
    EXPECT_TRUE(StampOnly(lines[heading - 1])) << lines[heading - 1];
    ASSERT_LT(heading + 1, lines.size());
    EXPECT_TRUE(StampOnly(lines[heading + 1])) << lines[heading + 1];

    size_t marker = FindLineEnding(lines, "Writing crash marker file", heading);
    ASSERT_NE(marker, std::string::npos) << log;
    std::string stack;
    // Starts at heading + 2 to skip the heading and its blank line; everything up to the marker
    // line is taken as the stack.
    for (size_t i = heading + 2; i < marker; ++i) stack += lines[i] + "\n";
    EXPECT_NE(stack.find("FaultingScreen::Update()"), std::string::npos) << stack;
    EXPECT_NE(stack.find("RunMainLoopIteration("), std::string::npos) << stack;
    EXPECT_NE(stack.find("GameMain("), std::string::npos) << stack;

    // All three searches start at the marker line, so a find also proves that the states come
    // after it; the comparisons below then fix the order render, main, audio.
    size_t render = FindLineEnding(lines, "render thread State:", marker);
    size_t main = FindLineEnding(lines, "main thread State:", marker);
    size_t audio = FindLineEnding(lines, "audio thread State:", marker);
    ASSERT_NE(render, std::string::npos) << log;
    ASSERT_NE(main, std::string::npos) << log;
    ASSERT_NE(audio, std::string::npos) << log;
    EXPECT_LT(render, main);
    EXPECT_LT(main, audio);
    EXPECT_EQ(StatesBetween(lines, render, main), std::vector<std::string>{"\tstate: 0: null state"}) << log;
    EXPECT_EQ(StatesBetween(lines, main, audio),
              (std::vector<std::string>{"\tstate: 1: faulting screen update", "\tstate: 0: update current screen"}))
        << log;
    // The orderly shutdown never ran.
    EXPECT_EQ(log.find("main loop exited - killing renderer"), std::string::npos);

    // The marker is an empty file: its presence alone carries the message to the next start.
    ASSERT_TRUE(fs::is_regular_file(dir.Path() / "crash"));
    EXPECT_EQ(fs::file_size(dir.Path() / "crash"), 0u);

    // The next start keeps the crashed log.
    auto next = testsupport::RunProgram({testsupport::GameBinary(), "devbuild"}, dir.Str());
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "crash"));
    // `log` was read before the second run, so this compares the kept copy with the crashed run's
    // text, whatever the second run wrote to logs/log.txt.
    EXPECT_EQ(ReadFile(dir.Path() / "logs" / "crash_log.txt"), log);
}

TEST(CrashReport, AFolderInTheMarkersWayStillLeavesTheReportInTheLog) {
    testsupport::TempDir dir;
    // A folder named "crash" takes the name the marker file needs. The thread states come after
    // the marker step, so finding them below shows that the report went on past it.
    fs::create_directories(dir.Path() / "crash");
    auto r = RunCrashChild(dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_NE(log.find("ERROR CRASH main thread Callstack:"), std::string::npos);
    EXPECT_NE(log.find("Writing crash marker file"), std::string::npos);
    EXPECT_NE(log.find("audio thread State:"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "crash"));
}

TEST(CrashReport, AReportThatNeverFinishesStillEndsTheProcess) {
    // The ender was started before the fault: nothing after it has to allocate.
    testsupport::TempDir dir;
    auto r = testsupport::RunProgramUntil({testsupport::CrashChildBinary()}, dir.Str(), "logs/log.txt",
                                          "ending after the crash report", 0, 60000,
                                          {"KORVANE_CRASH_CHILD_STUCK_REPORT=1"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = ReadFile(dir.Path() / "logs" / "log.txt");
    const size_t stuck = log.find("the report is stuck\n");
    ASSERT_NE(stuck, std::string::npos) << log;
    // Searching from `stuck` proves the order: the process is ended after the report hung, and the
    // missing shutdown line shows that it did not leave through the main loop.
    EXPECT_NE(log.find("ending after the crash report\n", stuck), std::string::npos) << log;
    EXPECT_EQ(log.find("main loop exited - killing renderer"), std::string::npos);
}

TEST(CrashReport, WatchdogStatesListNestedLabelsFirst) {
    LoopWatchdog watchdog("states test");
    watchdog.SetState("outer step");
    // SetState filled level 0 and each StateStack adds one above it, so the report counts down 2,
    // 1, 0. A null label still takes up its level and is written as "null state".
    StateStack first(watchdog, nullptr);
    StateStack second(watchdog, "innermost");
    LogWatchdogStates("states test", watchdog);
    // Written after the states by the same thread, so once this line is in the file the states can
    // be looked for as well.
    Logger::Get() << "states written\n";
    std::string log = WaitForLog("states written");
    auto lines = Lines(log);
    size_t at = FindLine(lines, "states test State:");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_LT(at + 3, lines.size());
    EXPECT_EQ(Unstamped(lines[at + 1]), "\tstate: 2: innermost");
    EXPECT_EQ(Unstamped(lines[at + 2]), "\tstate: 1: null state");
    EXPECT_EQ(Unstamped(lines[at + 3]), "\tstate: 0: outer step");
}

// Other threads log on while a report is written: each of its lines stays whole.
TEST(CrashReport, WatchdogStatesStayWholeWhileAnotherThreadLogs) {
    LoopWatchdog watchdog("busy test");
    watchdog.SetState("busy outer step");
    StateStack inner(watchdog, "busy inner step");
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop.load()) Logger::Get() << "another thread's line\n";
    });
    constexpr int kReports = 1000;
    for (int i = 0; i < kReports; ++i) LogWatchdogStates("busy test", watchdog);
    // Has to be set before join(), or the other thread would loop on and join() would never
    // return.
    stop = true;
    other.join();
    Logger::Get() << "busy states written\n";
    const std::string log = WaitForLog("busy states written");
    int headings = 0, inners = 0, outers = 0;
    for (const std::string& line : Lines(log)) {
        const std::string text = Unstamped(line);
        // Each comparison adds 0 or 1. Only a line equal to the whole text counts, so a report
        // line torn or joined with the other thread's text leaves a total short of kReports.
        headings += text == "busy test State:";
        inners += text == "\tstate: 1: busy inner step";
        outers += text == "\tstate: 0: busy outer step";
    }
    EXPECT_EQ(headings, kReports);
    EXPECT_EQ(inners, kReports);
    EXPECT_EQ(outers, kReports);
}

TEST(CrashReport, ARequestedCrashSpeaksLogsAndPostsBeforeItFaults) {
    // The handlers go in before the guarded call, which is meant to raise a real SIGSEGV and still
    // return to this test with false.
    platform::InstallCrashHandlers();
    ScopedGame game;
    RecordingNarrator narrator;
    game->m_Narration = 1;
    size_t messagesAtFault = 0;
    size_t narrationsAtFault = 0;
    bool finished = platform::RunGuarded(
        "test", [&] { game->ExecuteRequestedCrash(); },
        [&](const platform::CrashInfo& info) {
            EXPECT_EQ(info.signalNumber, SIGSEGV);
            // The counts are taken in the fault callback, because checking only after RunGuarded
            // could not tell output made before the fault from output made later.
            messagesAtFault = game->m_ScreenMessages.size_approx();
            narrationsAtFault = narrator.requests.size();
        });
    EXPECT_FALSE(finished);
    EXPECT_EQ(messagesAtFault, 1u);
    EXPECT_EQ(narrationsAtFault, 2u);
    EXPECT_EQ(narrator.requests, (std::vector<NarrationRequest>{{"...", true, false},
                                                                {"executing requested crash.\n", true, false}}));
    std::unique_ptr<ScreenMessage> message;
    ASSERT_TRUE(game->m_ScreenMessages.try_dequeue(message));
    EXPECT_EQ(message->text, "executing requested crash. ");
    EXPECT_NE(WaitForLog("executing requested crash.\n").find("executing requested crash.\n"), std::string::npos);
}

// How an end-to-end test runs its program: a step that waits in vain ends the
// run at once, naming what it waited for, rather than at the run's give-up time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "support/TestSupport.h"

TEST(EndToEndRun, AFailedStepEndsTheRunAtOnceWithTheLineItWaitedFor) {
    testsupport::TempDir dir;
    testsupport::RunResult result;
    const auto start = std::chrono::steady_clock::now();
    // A program that never prints what the runner waits for and never ends.
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({"/bin/sleep", "600"}, dir.Str(), "logs/log.txt", "never printed",
                                              SIGTERM, 60000);
    });
    EXPECT_FALSE(testsupport::WaitForLog(dir.Path(), "SetCurrentScreen: TitleScreen", 200));
    // A test's catch-all for the steps it skipped must not hide the wait that failed.
    testsupport::AbandonRuns("the steps after it");
    runner.join();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(result.exitCode, -3);
    EXPECT_NE(result.output.find("waited in vain for: SetCurrentScreen: TitleScreen"), std::string::npos)
        << result.output;

    // A run that starts after the failed step is not ended by it.
    result = testsupport::RunProgramUntil({"/bin/echo", "ready"}, dir.Str(), "", "ready", SIGTERM, 10000);
    EXPECT_NE(result.exitCode, -3) << result.output;
}

// ctest kills a test that runs out of time; the game it started must not live on
// (on the shared X server its window would take the focus of the next test's).
TEST(EndToEndRun, AStartedProgramEndsWithTheTestThatStartedIt) {
    testsupport::TempDir dir;
    const pid_t test = ::fork();
    if (test == 0) {
        testsupport::RunProgram({"/bin/sh", "-c", "echo $$ > started; exec sleep 600"}, dir.Str());
        ::_exit(0);
    }
    ASSERT_GT(test, 0);
    pid_t program = 0;
    for (int waited = 0; waited < 10000 && program == 0; waited += 20) {
        std::ifstream(dir.Path() / "started") >> program;
        if (program == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(test, SIGKILL);
    ::waitpid(test, nullptr, 0);
    ASSERT_GT(program, 0);
    // Gone, or a zombie waiting for its new parent to reap it.
    auto alive = [program] {
        std::string stat;
        std::getline(std::ifstream("/proc/" + std::to_string(program) + "/stat"), stat);
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    bool ended = false;
    for (int waited = 0; waited < 5000 && !ended; waited += 20) {
        ended = !alive();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) ::kill(program, SIGKILL);
    EXPECT_TRUE(ended);
}

// How an end-to-end test runs its program: a step that waits in vain ends the
// run at once, naming what it waited for, rather than at the run's give-up time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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

/*
 * Runs bodies that fault, throw or end normally under RunGuarded and checks what comes back.
 * RunGuarded returns true when the body ends by itself; otherwise it hands a CrashInfo to the
 * filter and returns false to the caller, with the rest of the body skipped. Recorder builds such
 * a filter and copies the facts into a Report. InstallCrashHandlers runs before the guards that
 * have to catch a signal. Cases in which the process itself has to die or exit run in the child
 * process of a death test.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/CrashGuard.h"
#include "platform/QuitSignal.h"

namespace {

// The start value -1 is neither a signal nor the 0 that an escaped exception reports, so a filter
// that did not run can be told apart.
struct Report {
    int calls = 0;
    int signalNumber = -1;
    std::string exceptionText;
    std::string frames;
};

// Holds the report by reference, so the report must outlive the guarded call. Calls and frames add
// up over several runs, the other fields keep the last.
platform::CrashFilter Recorder(Report& report) {
    return [&report](const platform::CrashInfo& info) {
        ++report.calls;
        report.signalNumber = info.signalNumber;
        report.exceptionText = info.exceptionText;
        for (const auto& line : platform::DescribeFrames(info)) report.frames += line + "\n";
    };
}

}  // namespace

// Not static, not inlined and no tail call, so the stack names it.
__attribute__((noinline)) void CrashGuardTestFaultingFunction() {
    platform::RaiseTestFault();
    asm volatile("" ::: "memory");
}

// Volatile, so the zero is read at run time and the compiler cannot work out the division
// beforehand.
volatile int g_CrashGuardTestZero = 0;
// A real SIGFPE for the guard, also where UBSan would stop at the division first.
__attribute__((noinline, no_sanitize("undefined"))) int CrashGuardTestDivide() {
    return 1000 / g_CrashGuardTestZero;
}

class CrashGuardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::InstallCrashHandlers(); }
};

TEST_F(CrashGuardTest, AFaultEndsTheBodyAndTheFilterGetsTheStack) {
    Report report;
    bool afterFault = false;
    bool finished = platform::RunGuarded(
        "test", [&] {
            CrashGuardTestFaultingFunction();
            afterFault = true;
        },
        Recorder(report));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(afterFault);
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(report.signalNumber, SIGSEGV);
    EXPECT_NE(report.frames.find("CrashGuardTestFaultingFunction()"), std::string::npos) << report.frames;
    EXPECT_NE(report.frames.find("platform::RaiseTestFault()"), std::string::npos) << report.frames;

    // The thread is guarded again afterwards: a second fault is caught as well.
    Report second;
    EXPECT_FALSE(platform::RunGuarded("test", [] { CrashGuardTestDivide(); }, Recorder(second)));
    EXPECT_EQ(second.signalNumber, SIGFPE);
}

TEST_F(CrashGuardTest, NormalEndsAndEscapingExceptions) {
    Report report;
    EXPECT_TRUE(platform::RunGuarded("test", [] {}, Recorder(report)));
    EXPECT_EQ(report.calls, 0);

    EXPECT_FALSE(platform::RunGuarded("test", [] { throw std::runtime_error("thread start failed"); },
                                      Recorder(report)));
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(report.signalNumber, 0);
    EXPECT_EQ(report.exceptionText, "thread start failed");
}

TEST_F(CrashGuardTest, GuardsNestAndTheInnermostCatches) {
    Report outer, inner;
    bool innerFinished = true;
    // The inner guard turns the fault into a return value, so the outer body runs to its end and
    // counts as finished.
    bool outerFinished = platform::RunGuarded(
        "outer",
        [&] { innerFinished = platform::RunGuarded("inner", [] { platform::RaiseTestFault(); }, Recorder(inner)); },
        Recorder(outer));
    EXPECT_TRUE(outerFinished);
    EXPECT_FALSE(innerFinished);
    EXPECT_EQ(inner.calls, 1);
    EXPECT_EQ(outer.calls, 0);
}

TEST_F(CrashGuardTest, OtherThreadsHaveTheirOwnGuard) {
    Report report;
    bool finished = true;
    std::thread worker([&] { finished = platform::RunGuarded("worker", [] { platform::RaiseTestFault(); }, Recorder(report)); });
    worker.join();
    EXPECT_FALSE(finished);
    EXPECT_EQ(report.calls, 1);
}

using CrashGuardDeathTest = CrashGuardTest;

// The filter faults in its turn. Were that fault caught too, the child would reach _Exit(0) and
// the expected SIGSEGV would be absent.
TEST_F(CrashGuardDeathTest, AFaultWhileReportingTakesTheDefaultAction) {
    EXPECT_EXIT(
        {
            platform::InstallCrashHandlers();
            platform::RunGuarded("main", [] { platform::RaiseTestFault(); },
                                 [](const platform::CrashInfo&) { platform::RaiseTestFault(); });
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(CrashGuardDeathTest, AFaultOnAnUnguardedThreadTakesTheDefaultAction) {
    EXPECT_EXIT(
        {
            platform::InstallCrashHandlers();
            std::thread([] { platform::RaiseTestFault(); }).join();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

// The default action of SIGTERM and SIGINT ends the process, so reaching _Exit shows that the
// handlers stood through all three signals. Code 3 stands for a flag that was down before and up
// after; otherwise the child exits with 1.
TEST(QuitSignalDeathTest, SignalsOnlyRaiseTheFlagHoweverOftenTheyCome) {
    EXPECT_EXIT(
        {
            platform::InstallQuitSignalHandlers();
            bool before = platform::QuitSignalReceived();
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::raise(SIGTERM);
            std::_Exit(!before && platform::QuitSignalReceived() ? 3 : 1);
        },
        ::testing::ExitedWithCode(3), "");
}

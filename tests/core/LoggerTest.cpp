#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "core/LogChange.h"
#include "core/LogWriter.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "platform/Time.h"

TEST(LogWriter, StampsLinesThatBeginAfterALineBreak) {
    LogWriter w;
    w.BeginPass(120);
    // The very first text of a run has no stamp.
    EXPECT_EQ(w.Format("\n"), "\n");
    // A text after one that ended in a line break gets one.
    EXPECT_EQ(w.Format("hello"), "[120] hello");
    EXPECT_EQ(w.Format(" world\n"), " world\n");
    // A two-line text after a line break: two stamped lines.
    w.BeginPass(220);
    EXPECT_EQ(w.Format("one\ntwo\n"), "[220] one\n[220] two\n");
    // An empty text at a line start still takes the stamp, and the line goes on.
    EXPECT_EQ(w.Format(""), "[220] ");
    EXPECT_EQ(w.Format("x"), "x");
}

TEST(LogWriter, OneStatementOfThreeValuesIsOneLine) {
    LogWriter w;
    w.BeginPass(5);
    std::string out = w.Format("\n");
    for (const std::string& t : {std::string("count: "), ToLogText(3LL), std::string("\n")}) out += w.Format(t);
    EXPECT_EQ(out, "\n[5] count: 3\n");
}

TEST(LoggerFormatting, ValueKinds) {
    EXPECT_EQ(ToLogText(true), "1");
    EXPECT_EQ(ToLogText(false), "0");
    EXPECT_EQ(ToLogText(3.14159265f), "3.14159");
    EXPECT_EQ(ToLogText(1.0e20f), "1e+20");
    EXPECT_EQ(ToLogText(-42LL), "-42");
    EXPECT_EQ(ToLogText(nlohmann::json{{"a", 1}, {"b", {1, 2}}}), "{\"a\":1,\"b\":[1,2]}");
}

TEST(LoggerFormatting, FloatToStringCutsDigits) {
    struct Case {
        float x;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {2.5f, 0, "2."}, {1.0f, 2, "1"}, {1234567.0f, 2, "1.23"}, {3.7f, 0, "3."}, {0.123456f, 3, "0.123"},
        {2.5f, 4, "2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToString(c.x, c.decimals), c.expected) << c.x;
}

TEST(LoopWatchdogReport, TimeoutAndExitedRules) {
    platform::FakeClock clock(1'000'000'000);
    platform::ScopedClockSource scoped(&clock);
    LoopWatchdog w("test loop");
    w.Tick();
    uint32_t t0 = platform::TickCount32();
    EXPECT_EQ(StuckLoopReport(w, t0 + 3000), "");
    std::string report = StuckLoopReport(w, t0 + 3001);
    EXPECT_EQ(report,
              "Loop seems stuck: test loop exited: 0 loop count: 1 ticks delta: 3001\n"
              "\tstate: 0: null state\n");
    w.MarkExited();
    EXPECT_EQ(StuckLoopReport(w, t0 + 100000), "");
}

TEST(LoopWatchdogReport, NestedLabelsFromTheTopDown) {
    platform::FakeClock clock(5'000'000);
    platform::ScopedClockSource scoped(&clock);
    LoopWatchdog w("nested");
    w.Tick();
    w.SetState("outer step");
    StateStack a(w, "scope one");
    StateStack b(w, nullptr);
    std::string report = StuckLoopReport(w, platform::TickCount32() + 4000);
    EXPECT_NE(report.find("loop count: 1 ticks delta: 4000\n"
                          "\tstate: 2: null state\n"
                          "\tstate: 1: scope one\n"
                          "\tstate: 0: outer step\n"),
              std::string::npos)
        << report;
    b.Pop();
    EXPECT_EQ(w.depth.load(), 1);
}

TEST(LoopWatchdogReport, DeltaSurvivesTheTickWrap) {
    platform::FakeClock clock((uint64_t(1) << 32) * 1000 - 1'000'000);  // 1 s before the wrap
    platform::ScopedClockSource scoped(&clock);
    LoopWatchdog w("wrap");
    w.Tick();
    clock.AdvanceMs(5000);
    uint32_t now = platform::TickCount32();
    EXPECT_LT(now, w.lastTick.load());
    EXPECT_NE(StuckLoopReport(w, now).find("ticks delta: 5000\n"), std::string::npos);
}

// Which silences make a report: only a loop that has ticked and then fell silent
// for longer than its timeout. Before its first tick a loop has not begun (a slow
// start-up is no stuck loop), and a tick a few ms "after" the check's clock read
// is a fresh one, not one 49 days old.
TEST(LoopWatchdogReport, OnlyALoopThatTickedAndFellSilentIsReported) {
    struct Case {
        const char* name;
        int ticks;
        bool resetAfterTicks;  // the thread (re)starts: Reset, as the render and audio threads do
        bool exited;
        int32_t nowAfterLastTickMs;  // negative: the check read the clock just before the tick
        bool reported;
    };
    const Case cases[] = {
        {"never ticked, a start-up of six seconds", 0, false, false, 6000, false},
        {"never ticked, an hour", 0, false, false, 3'600'000, false},
        {"reset at its thread's start, first pass not reached", 5, true, false, 6000, false},
        {"ticked, silent for its timeout", 1, false, false, 3000, false},
        {"ticked, silent past its timeout", 1, false, false, 3001, true},
        {"ticked often, then silent past its timeout", 40, false, false, 4000, true},
        {"ticked, then exited", 3, false, true, 60000, false},
        {"ticked just after the check read the clock", 1, false, false, -4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeClock clock(5'000'000);
        platform::ScopedClockSource scoped(&clock);
        LoopWatchdog w(c.name);
        for (int i = 0; i < c.ticks; ++i) {
            clock.AdvanceMs(16);
            w.Tick();
        }
        if (c.resetAfterTicks) w.Reset();
        if (c.exited) w.MarkExited();
        const uint32_t now = platform::TickCount32() + static_cast<uint32_t>(c.nowAfterLastTickMs);
        const std::string report = StuckLoopReport(w, now);
        EXPECT_EQ(!report.empty(), c.reported) << report;
        if (c.reported)
            EXPECT_NE(report.find("ticks delta: " + std::to_string(c.nowAfterLastTickMs) + "\n"), std::string::npos)
                << report;
    }
}

TEST(LoopWatchdogGlobals, RegisteredInConstructionOrder) {
    ASSERT_GE(g_LoopWatchdogs.size(), 3u);
    EXPECT_EQ(g_LoopWatchdogs[0], &g_MainThreadWatchdog);
    EXPECT_EQ(g_LoopWatchdogs[1], &g_AudioThreadWatchdog);
    EXPECT_EQ(g_LoopWatchdogs[2], &g_RenderThreadWatchdog);
    {
        LoopWatchdog extra("extra");
        EXPECT_EQ(g_LoopWatchdogs.back(), &extra);
    }
    EXPECT_NE(g_LoopWatchdogs.back()->name, std::string("extra"));
}

TEST(LoggerShutdown, NothingIsQueuedOnceShutdownIsSet) {
    EXPECT_EXIT(
        {
            Logger& log = Logger::Get();
            g_LoggerShutdown = true;
            size_t before = Logger::PendingTexts();
            for (int i = 0; i < 10; ++i) log << "dropped " << i << "\n";
            std::_Exit(Logger::PendingTexts() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A frame begun before a change is never noted as showing it, whichever thread
// logs the change.
TEST(LoggerChanges, ANoteIsRefusedOnceAChangeCameAfterItsReading) {
    const uint64_t before = LoggedChanges();
    Logger::Get().Log("not a change\n");
    EXPECT_EQ(LoggedChanges(), before);
    LogChange("a change\n");
    EXPECT_EQ(LoggedChanges(), before + 1);
    EXPECT_FALSE(LogUnlessChangedSince(before, "frame shown: stale\n"));
    EXPECT_TRUE(LogUnlessChangedSince(before + 1, "frame shown: fresh\n"));
}

TEST(LoggerFile, ATextAppendedStraightToTheFileOutlivesTheNextPass) {
    // What a crash report writes when the logger is blocked (CrashReport.cpp).
    Logger::Get() << "before the straight text\n";
    ASSERT_TRUE(Logger::Flush(5000));
    const std::string straight = "appended straight to the file\n";
    {
        std::ofstream out(Logger::FilePath(), std::ios::out | std::ios::app);
        out << straight;
    }
    Logger::Get() << "queued after it\n";
    ASSERT_TRUE(Logger::Flush(5000));
    std::ifstream in(Logger::FilePath());
    std::stringstream log;
    log << in.rdbuf();
    const size_t at = log.str().find(straight);
    ASSERT_NE(at, std::string::npos) << log.str();
    EXPECT_NE(log.str().find("queued after it\n", at), std::string::npos) << log.str();
}

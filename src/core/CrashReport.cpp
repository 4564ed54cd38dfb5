/*
 * Turns a caught fault on the main, render or audio thread into log text: a heading, the signal or
 * exception, one line per stack frame, and for the first two also the crash marker and the step
 * labels of three watched loops. The report lines go through one text function that tries the
 * logger first and, from the first failed attempt on, appends to the log file directly. The stack
 * goes out before the marker and the loop labels.
 */
#include "core/CrashReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/MessageChannel.h"
#include "ui/Narrator.h"

namespace {

// Once the logger has been found blocked (the faulting thread held its lock), the
// rest of the report goes straight into the log file.
std::atomic<bool> g_ReportBypassesLogger{false};

// The flag is never cleared, so one failed attempt sends this line and the later ones to the file,
// and no later line spends time on the logger again.
void ReportText(const std::string& text) {
    if (!g_ReportBypassesLogger.load() && Logger::Get().TryLog(text, 500)) return;
    g_ReportBypassesLogger.store(true);
    // O_APPEND puts each write at the end of the file, behind what others have written to it.
    int fd = ::open("logs/log.txt", O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

void ReportStack(const platform::CrashInfo& info) {
    char line[96];
    if (info.signalNumber != 0) {
        std::snprintf(line, sizeof line, "signal %d at %p\n", info.signalNumber, info.faultAddress);
        ReportText(line);
    } else {
        ReportText("exception: " + info.exceptionText + "\n");
    }
    for (const std::string& frame : platform::DescribeFrames(info)) ReportText(frame + "\n");
}

void ReportWatchdogStates() {
    LogWatchdogStates("render thread", g_RenderThreadWatchdog);
    LogWatchdogStates("main thread", g_MainThreadWatchdog);
    LogWatchdogStates("audio thread", g_AudioThreadWatchdog);
}

}  // namespace

int MainThreadCrashFilter(const platform::CrashInfo& info) {
    ReportText("\n\nERROR CRASH main thread Callstack:\n\n");
    ReportStack(info);
    WriteCrashMarker();
    ReportWatchdogStates();
    return 1;
}

int RenderThreadCrashFilter(const platform::CrashInfo& info) {
    ReportText("ERROR CRASH Render Thread Callstack:\n");
    ReportText("Callstack:\n");
    ReportStack(info);
    WriteCrashMarker();
    ReportWatchdogStates();
    return 1;
}

int AudioCrashFilter(const platform::CrashInfo& info) {
    ReportText("\n\nERROR CRASH Audio Thread Callstack:\n\n");
    ReportStack(info);
    g_AudioThreadWatchdog.MarkExited();
    if (Game* game = Game::Get()) game->m_AudioRunning.store(false);
    return 1;
}

void WriteCrashMarker() {
    ReportText("Writing crash marker file\n");
    int fd = ::open("crash", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::close(fd);
}

void LogWatchdogStates(const char* name, const LoopWatchdog& watchdog) {
    // A line is one text: other threads log on while the report is written, and a
    // line queued in pieces could take theirs in between.
    ReportText(std::string(name ? name : "") + " State:\n");
    // The watched thread may change the depth meanwhile, so it is read once and clamped into the
    // array before it serves as an index. A depth of 2 prints states 2, 1 and 0.
    int depth = std::clamp(watchdog.depth.load(std::memory_order_relaxed), 0, LoopWatchdog::kMaxStates - 1);
    for (int i = depth; i >= 0; --i) {
        const char* label = watchdog.states[i].load(std::memory_order_relaxed);
        ReportText("\tstate: " + std::to_string(i) + ": " + (label ? label : "null state") + "\n");
    }
}

void Game::ExecuteRequestedCrash() {
    InterruptNarration() << "executing requested crash.\n";
    Logger::Get() << "executing requested crash.\n";
    GetScreenChannel() << "executing requested crash. ";
    platform::RaiseTestFault();
}

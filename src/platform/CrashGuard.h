#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// What a guarded thread knew at the moment it faulted. Filled inside the signal
// handler with fixed storage only; read by the filter back in normal context.
struct CrashInfo {
    static constexpr int kMaxFrames = 64;

    const char* role = "";
    int signalNumber = 0;  // 0 when a C++ exception escaped instead
    void* faultAddress = nullptr;
    void* frames[kMaxFrames] = {};
    int frameCount = 0;
    std::string exceptionText;  // what() of an escaped exception
};

// Writes the report of one fault. Runs on the faulting thread after the jump back
// out of the signal handler, so it may log and allocate. A fault inside it takes
// the default action.
using CrashFilter = std::function<void(const CrashInfo&)>;

// Installs the fault handlers for SIGSEGV, SIGBUS, SIGFPE and SIGILL. Call once,
// early in main; a thread that faults outside RunGuarded gets the default action.
void InstallCrashHandlers();

// Runs `body` on the calling thread under the crash guard: a fault or an escaping
// exception ends the body, `filter` writes the report and the call returns false.
// True when the body returned normally. Guards may nest; the innermost catches.
bool RunGuarded(const char* role, const std::function<void()>& body, const CrashFilter& filter);

// The faulting stack, one text per frame: module, demangled function and offset.
std::vector<std::string> DescribeFrames(const CrashInfo& info);

// A write through a null pointer: the fault a test crash raises.
void RaiseTestFault();

}  // namespace platform

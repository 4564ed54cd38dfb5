#include "platform/CrashGuard.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <setjmp.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace platform {

namespace {

constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct Guard {
    sigjmp_buf jump;
    CrashInfo info;
    // Set once a fault was taken; a second fault then takes the default action.
    volatile sig_atomic_t reporting = 0;
};

// Constant-initialised, so the signal handler may read it.
thread_local Guard* t_Guard = nullptr;

void RestoreDefault(int signo) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
}

void FaultHandler(int signo, siginfo_t* info, void*) {
    Guard* guard = t_Guard;
    if (!guard || guard->reporting) {
        // Returning re-runs the faulting instruction, which now kills the process.
        RestoreDefault(signo);
        return;
    }
    guard->reporting = 1;
    guard->info.signalNumber = signo;
    guard->info.faultAddress = info ? info->si_addr : nullptr;
    guard->info.frameCount = backtrace(guard->info.frames, CrashInfo::kMaxFrames);
    siglongjmp(guard->jump, 1);
}

// A stack of its own for the handler, so a stack overflow can still be reported.
class AlternateStack {
public:
    AlternateStack() : m_Memory(static_cast<char*>(std::malloc(kAltStackSize))) {
        if (!m_Memory) return;
        stack_t stack;
        stack.ss_sp = m_Memory;
        stack.ss_size = kAltStackSize;
        stack.ss_flags = 0;
        m_Installed = sigaltstack(&stack, &m_Previous) == 0;
    }
    ~AlternateStack() {
        if (m_Installed) {
            // Leave the previous stack (or none) in place for whoever comes after.
            if (m_Previous.ss_flags & SS_DISABLE) {
                stack_t off;
                std::memset(&off, 0, sizeof off);
                off.ss_flags = SS_DISABLE;
                sigaltstack(&off, nullptr);
            } else {
                sigaltstack(&m_Previous, nullptr);
            }
        }
        std::free(m_Memory);
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    char* m_Memory;
    stack_t m_Previous{};
    bool m_Installed = false;
};

// Runs the body; an escaping exception is noted in the guard. False then.
bool RunBody(const std::function<void()>& body, Guard& guard) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        guard.info.exceptionText = e.what();
    } catch (...) {
        guard.info.exceptionText = "unknown exception";
    }
    guard.reporting = 1;
    guard.info.frameCount = backtrace(guard.info.frames, CrashInfo::kMaxFrames);
    return false;
}

std::string Demangle(const std::string& symbolLine) {
    // "module(mangled+0x12) [0xaddr]"
    size_t open = symbolLine.find('(');
    size_t plus = symbolLine.find('+', open == std::string::npos ? 0 : open);
    size_t close = symbolLine.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return symbolLine;
    if (plus == std::string::npos || plus > close) plus = close;
    std::string mangled = symbolLine.substr(open + 1, plus - open - 1);
    if (mangled.empty()) return symbolLine;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    if (status != 0 || !name) return symbolLine;
    return symbolLine.substr(0, open + 1) + name.get() + symbolLine.substr(plus);
}

}  // namespace

void InstallCrashHandlers() {
    // The first backtrace loads libgcc; the handler must not be the one to do it.
    void* frames[2];
    backtrace(frames, 2);
    for (int signo : kGuardedSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = FaultHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(signo, &action, nullptr);
    }
}

bool RunGuarded(const char* role, const std::function<void()>& body, const CrashFilter& filter) {
    AlternateStack altStack;
    Guard guard;
    guard.info.role = role;
    Guard* previous = t_Guard;
    t_Guard = &guard;

    volatile bool finished = false;
    if (sigsetjmp(guard.jump, 1) == 0) finished = RunBody(body, guard);
    // Here after a normal end, an exception, or the jump out of the handler; the
    // guard stays in "reporting" state while the filter runs.
    if (!finished && filter) filter(guard.info);
    t_Guard = previous;
    return finished;
}

std::vector<std::string> DescribeFrames(const CrashInfo& info) {
    std::vector<std::string> lines;
    if (info.frameCount <= 0) return lines;
    char** symbols = backtrace_symbols(info.frames, info.frameCount);
    for (int i = 0; i < info.frameCount; ++i) {
        std::string line = symbols ? Demangle(symbols[i]) : std::string("?");
        lines.push_back(line);
    }
    std::free(symbols);
    return lines;
}

// The fault must reach our crash handler as a real SIGSEGV, also in sanitized
// builds (UBSan would stop at the null store first).
__attribute__((no_sanitize("address", "undefined"))) void RaiseTestFault() {
    volatile int* target = nullptr;
    *target = 57005;
}

}  // namespace platform

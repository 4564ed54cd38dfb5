/*
 * Applies priorities and names to the calling thread through Linux calls. TimeCritical requests
 * real-time FIFO scheduling; the other levels set a nice value. Both paths report refusals through
 * one process-wide flag.
 */
#include "platform/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include "platform/PlatformLog.h"

namespace platform {

namespace {
std::atomic<bool> g_PriorityRefusalLogged{false};

void ReportRefusal(const char* what, int err) {
    // The atomic exchange lets just one thread log, even when several are refused at once.
    if (!g_PriorityRefusalLogged.exchange(true))
        Log(std::string("thread priority not changed (") + what + "): " + std::strerror(err) +
            "; running at normal priority\n");
}
}  // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) {
    if (priority == ThreadPriority::TimeCritical) {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        // The pthread call returns its error code, whereas setpriority below leaves it in errno.
        int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        if (err != 0) ReportRefusal("SCHED_FIFO", err);
        return true;
    }
    int nice = 0;
    switch (priority) {
        case ThreadPriority::BelowNormal: nice = 5; break;
        case ThreadPriority::Normal: nice = 0; break;
        case ThreadPriority::AboveNormal: nice = -5; break;
        case ThreadPriority::Highest: nice = -10; break;
        case ThreadPriority::TimeCritical: break;
    }
    // Linux keeps a nice value per thread, so passing the thread id leaves the others unchanged.
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0) ReportRefusal("nice", errno);
    return true;
}

void SetCurrentThreadName(const std::string& name) {
    // Linux allows 16 bytes with the terminator and refuses longer names, hence the cut.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace platform

/*
 * Passes log lines to a replaceable sink, or to stderr when none is set.
 */
#include "platform/PlatformLog.h"

#include <iostream>
#include <mutex>

namespace platform {

namespace {
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
}  // namespace

void SetLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}

void Log(const std::string& line) {
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        // Copied so the sink runs unlocked and may itself call Log or SetLogSink without deadlock.
        sink = Sink();
    }
    if (sink)
        sink(line);
    else
        std::cerr << line;
}

}  // namespace platform

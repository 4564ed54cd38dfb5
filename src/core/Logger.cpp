#include "core/Logger.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>
#include <readerwriterqueue.h>

#include "core/FileSystem.h"
#include "core/HeldLog.h"
#include "core/LogChange.h"
#include "core/LogWriter.h"
#include "core/LoopWatchdog.h"
#include "platform/Thread.h"
#include "platform/Time.h"

std::atomic<bool> g_LoggerShutdown{false};
std::atomic<bool> g_CrashDetected{false};

namespace {

// Write passes the log thread has finished.
std::atomic<uint64_t> g_WritePasses{0};
// Written once, before the log thread lets Get return.
std::string g_LogFilePath;
// Changes to what the window shows, counted under the producer mutex in the
// order their texts are queued.
std::atomic<uint64_t> g_Changes{0};

// Grows without limit; producers are serialised by the mutex in Logger::Log.
moodycamel::ReaderWriterQueue<std::string>& TextQueue() {
    static moodycamel::ReaderWriterQueue<std::string> queue(15);
    return queue;
}

std::mutex& ProducerMutex() {
    static std::mutex m;
    return m;
}

namespace fs = std::filesystem;

void CopyOver(const char* from, const char* to) {
    std::error_code ec;
    if (fs::is_regular_file(from, ec)) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

void RemoveFile(const char* path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

}  // namespace

Logger& Logger::Get() {
    static Logger logger;
    return logger;
}

Logger::Logger() {
    // Build the queue and the mutex first: statics die in reverse order, so they
    // outlive the logger whose destructor drains them.
    TextQueue();
    ProducerMutex();
    // Wait for the log thread's start-up (crash marker, rotation, opening the
    // file): a crash marker written before it looked would count as the previous
    // run's and be deleted.
    std::promise<void> started;
    std::future<void> startedFuture = started.get_future();
    m_Thread = new std::thread(&Logger::ThreadMain, &started);
    startedFuture.wait();
}

Logger::~Logger() {
    g_LoggerShutdown.store(true);
    if (m_Thread) {
        if (m_Thread->joinable()) m_Thread->join();
        delete m_Thread;
        m_Thread = nullptr;
    }
}

namespace {

// A text to the log thread, or to the thread's held log; a change counts once queued.
void QueueText(const std::string& text, bool change) {
    if (g_LoggerShutdown.load(std::memory_order_relaxed)) return;
    if (HeldLog* held = HeldLog::Current()) {
        held->Keep(text);
        return;
    }
    std::lock_guard<std::mutex> lock(ProducerMutex());
    TextQueue().enqueue(text);
    if (change) g_Changes.fetch_add(1, std::memory_order_release);
}

}  // namespace

void Logger::Log(const std::string& text) { QueueText(text, false); }

void LogChange(const std::string& text) { QueueText(text, true); }

uint64_t LoggedChanges() { return g_Changes.load(std::memory_order_acquire); }

bool LogUnlessChangedSince(uint64_t changes, const std::string& text) {
    if (g_LoggerShutdown.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> lock(ProducerMutex());
    if (g_Changes.load(std::memory_order_relaxed) != changes) return false;
    TextQueue().enqueue(text);
    return true;
}

void Logger::LogCString(const char* text) { Log(text ? std::string(text) : std::string()); }

bool Logger::TryLog(const std::string& text, uint32_t timeoutMs) {
    if (g_LoggerShutdown.load(std::memory_order_relaxed)) return true;
    std::mutex& mutex = ProducerMutex();
    const uint32_t start = platform::TickCount32();
    while (!mutex.try_lock()) {
        if (platform::TickCount32() - start >= timeoutMs) return false;
        platform::SleepMs(1);
    }
    TextQueue().enqueue(text);
    mutex.unlock();
    return true;
}

size_t Logger::PendingTexts() { return TextQueue().size_approx(); }

const std::string& Logger::FilePath() {
    Get();
    return g_LogFilePath;
}

bool Logger::Flush(uint32_t timeoutMs) {
    Get();
    // The pass under way may have begun before the last text: wait for the next one too.
    const uint64_t target = g_WritePasses.load() + 2;
    const uint32_t start = platform::TickCount32();
    while (g_WritePasses.load() < target) {
        if (g_LoggerShutdown.load() || platform::TickCount32() - start >= timeoutMs) return false;
        platform::SleepMs(5);
    }
    return true;
}

void Logger::ThreadMain(std::promise<void>* started) {
    platform::SetCurrentThreadName("log");
    platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);

    if (FileSystem::FileExists("crash")) {
        g_CrashDetected.store(true);
        RemoveFile("crash");
        RemoveFile("logs/crash_log.txt");
        CopyOver("logs/log.txt", "logs/crash_log.txt");
    }
    RemoveFile("log.txt");
    std::error_code ec;
    fs::create_directory("logs", ec);
    CopyOver("logs/lastlog1.txt", "logs/lastlog2.txt");
    CopyOver("logs/log.txt", "logs/lastlog1.txt");

    // The file itself, not a path through a linked folder that may go first;
    // worked out before opening, so that the two name the same file.
    const fs::path path = fs::weakly_canonical(fs::absolute("logs/log.txt", ec), ec);
    g_LogFilePath = path.empty() ? std::string("logs/log.txt") : path.string();
    // Emptied first, then appended to: a crash report that found the logger
    // blocked appends to the file itself, and a stream with a position of its
    // own would write its next pass over that report.
    { std::ofstream(g_LogFilePath, std::ios::out | std::ios::trunc); }
    std::ofstream file(g_LogFilePath, std::ios::out | std::ios::app);
    if (!file.is_open()) std::cerr << "korvane: cannot open logs/log.txt; the log goes nowhere\n";
    started->set_value();

    const uint32_t start = platform::TickCount32Guarded();
    uint32_t lastCheck = 0;
    LogWriter writer;
    auto& queue = TextQueue();
    for (;;) {
        // Always the real clock, and the ticks below through the guarded read: a
        // test's fake clock is freed when the test ends, while this thread runs on.
        platform::SystemClock().SleepMicroseconds(100'000);
        uint32_t now = platform::TickCount32Guarded();
        writer.BeginPass(now - start);
        std::string text;
        while (queue.try_dequeue(text)) {
            if (file.is_open()) {
                file << writer.Format(text);
                file.flush();
            }
        }
        g_WritePasses.fetch_add(1);
        if (now - lastCheck > 2000) {
            lastCheck = now;
            std::vector<std::string> reports;
            {
                std::lock_guard<std::mutex> lock(g_LoopWatchdogsMutex);
                for (LoopWatchdog* watchdog : g_LoopWatchdogs) reports.push_back(StuckLoopReport(*watchdog, now));
            }
            for (const std::string& report : reports)
                if (!report.empty() && !g_LoggerShutdown.load()) Logger::Get().Log(report);
        }
        if (g_LoggerShutdown.load()) {
            while (queue.try_dequeue(text)) {
            }
            break;
        }
    }
    file.close();
}

namespace {
template <typename T>
std::string Format(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename T>
Logger& StreamValue(Logger& logger, const T& value) {
    if (!g_LoggerShutdown.load(std::memory_order_relaxed)) logger.Log(ToLogText(value));
    return logger;
}
}  // namespace

std::string ToLogText(const void* value) { return Format(value); }
std::string ToLogText(long long value) { return Format(value); }
std::string ToLogText(unsigned long long value) { return Format(value); }
std::string ToLogText(double value) { return Format(value); }
std::string ToLogText(float value) { return Format(value); }
std::string ToLogText(bool value) { return value ? "1" : "0"; }
std::string ToLogText(const nlohmann::json& value) { return Format(value); }

Logger& operator<<(Logger& logger, const char* value) {
    if (!g_LoggerShutdown.load(std::memory_order_relaxed)) logger.LogCString(value);
    return logger;
}
Logger& operator<<(Logger& logger, const std::string& value) {
    if (!g_LoggerShutdown.load(std::memory_order_relaxed)) logger.Log(value);
    return logger;
}
Logger& operator<<(Logger& logger, const void* value) { return StreamValue(logger, value); }
Logger& operator<<(Logger& logger, int value) { return StreamValue(logger, static_cast<long long>(value)); }
Logger& operator<<(Logger& logger, unsigned int value) {
    return StreamValue(logger, static_cast<unsigned long long>(value));
}
Logger& operator<<(Logger& logger, long value) { return StreamValue(logger, static_cast<long long>(value)); }
Logger& operator<<(Logger& logger, long long value) { return StreamValue(logger, value); }
Logger& operator<<(Logger& logger, unsigned long value) {
    return StreamValue(logger, static_cast<unsigned long long>(value));
}
Logger& operator<<(Logger& logger, unsigned long long value) { return StreamValue(logger, value); }
Logger& operator<<(Logger& logger, float value) { return StreamValue(logger, value); }
Logger& operator<<(Logger& logger, double value) { return StreamValue(logger, value); }
Logger& operator<<(Logger& logger, bool value) { return StreamValue(logger, value); }
Logger& operator<<(Logger& logger, const nlohmann::json& value) { return StreamValue(logger, value); }

std::string FloatToString(float x, int decimals) {
    std::ostringstream out;
    out << x;
    std::string text = out.str();
    size_t point = text.find('.');
    if (point == std::string::npos) return text;
    size_t end = point + 1 + static_cast<size_t>(decimals < 0 ? 0 : decimals);
    if (end < text.size()) text.resize(end);
    return text;
}

#pragma once
#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include <nlohmann/json_fwd.hpp>

// Set when the logger is being destroyed; texts logged afterwards are dropped.
extern std::atomic<bool> g_LoggerShutdown;
// Set by the log thread when it found the previous run's crash marker.
extern std::atomic<bool> g_CrashDetected;

// The game's log. Any thread streams values into it; each value becomes one text
// that a queue carries to the log thread, which writes logs\log.txt every 100 ms
// and watches the loops of the main, render and audio threads.
class Logger {
public:
    static Logger& Get();
    virtual ~Logger();

    void Log(const std::string& text);
    void LogCString(const char* text);
    // Log for a crash report: gives up and returns false when the queue stays
    // locked for `timeoutMs` (the faulting thread may hold it).
    bool TryLog(const std::string& text, uint32_t timeoutMs);

    // Texts waiting for the log thread (tests).
    static size_t PendingTexts();
    // Waits until the log thread has written every text logged before the call,
    // at most timeoutMs. False on time-out (or when no log thread runs).
    static bool Flush(uint32_t timeoutMs);
    // The file the log thread writes, as it stood when the thread opened it: a
    // later change of working folder does not move the log.
    static const std::string& FilePath();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    Logger();
    static void ThreadMain(std::promise<void>* started);
    std::thread* m_Thread = nullptr;
};

Logger& operator<<(Logger& logger, const char* value);
Logger& operator<<(Logger& logger, const std::string& value);
Logger& operator<<(Logger& logger, const void* value);
Logger& operator<<(Logger& logger, int value);
Logger& operator<<(Logger& logger, unsigned int value);
Logger& operator<<(Logger& logger, long value);
Logger& operator<<(Logger& logger, long long value);
Logger& operator<<(Logger& logger, unsigned long value);
Logger& operator<<(Logger& logger, unsigned long long value);
Logger& operator<<(Logger& logger, float value);
Logger& operator<<(Logger& logger, double value);
Logger& operator<<(Logger& logger, bool value);
Logger& operator<<(Logger& logger, const nlohmann::json& value);

// The text one streamed value becomes (default stream settings; bool as 1 or 0,
// JSON compact).
std::string ToLogText(const void* value);
std::string ToLogText(long long value);
std::string ToLogText(unsigned long long value);
std::string ToLogText(double value);
std::string ToLogText(float value);
std::string ToLogText(bool value);
std::string ToLogText(const nlohmann::json& value);

// x with 6 significant digits, cut (not rounded) `decimals` places after the point.
std::string FloatToString(float x, int decimals);

/*
 * Turns an OpenGL error code into one log line with the place and text of the call, and falls
 * silent once that call site's counter reaches 100.
 */
#include "graphics/GlCheck.h"

#include <string>

#include "core/Logger.h"

void ReportGlError(std::atomic<int>& siteReports, unsigned int error, const char* file, int line,
                   const char* callText) {
    // Count first so concurrent reporters at one site never exceed the limit.
    int previous = siteReports.load(std::memory_order_relaxed);
    // A failed exchange reloads previous, so the limit is tested again before each retry.
    do {
        if (previous >= 100) return;
    } while (!siteReports.compare_exchange_weak(previous, previous + 1, std::memory_order_relaxed));
    std::string text = "OPENGL ERROR: " + std::to_string(error) + " file: " + file +
                       " line: " + std::to_string(line) + " code: " + callText + "\n";
    Logger::Get() << text;
}

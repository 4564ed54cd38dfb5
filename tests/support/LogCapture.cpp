/*
 * Cuts out the stretch of the log written during a capture. The constructor and Text() each log a
 * unique mark and poll the file until it appears, as another thread does the writing.
 */
#include "support/LogCapture.h"

#include <unistd.h>

#include <atomic>

#include "core/Logger.h"
#include "support/TestSupport.h"

namespace testsupport {

namespace {
// Process id plus counter keeps marks distinct across processes and captures.
std::string NewMark() {
    static std::atomic<int> counter{0};
    return "-- test log mark " + std::to_string(::getpid()) + "-" + std::to_string(++counter) + " --\n";
}

std::string WaitForMark(const std::string& mark) {
    // The log stays where the log thread opened it, whatever folder a test works in.
    const std::string& path = Logger::FilePath();
    const std::string file = path.empty() ? std::string("logs/log.txt") : path;
    std::string text;
    // At most 1000 tries 10 ms apart, roughly ten seconds; after that the last text read is
    // returned.
    for (int i = 0; i < 1000; ++i) {
        text = ReadFile(file);
        if (text.find(mark) != std::string::npos) break;
        ::usleep(10000);
    }
    return text;
}
}  // namespace

LogCapture::LogCapture() : m_StartMark(NewMark()) {
    Logger::Get() << m_StartMark;
    WaitForMark(m_StartMark);
}

std::string LogCapture::Text() {
    std::string endMark = NewMark();
    Logger::Get() << endMark;
    std::string text = WaitForMark(endMark);
    size_t start = text.find(m_StartMark);
    size_t end = text.find(endMark);
    // With either mark absent the whole text is returned.
    if (start == std::string::npos || end == std::string::npos) return text;
    start += m_StartMark.size();
    return text.substr(start, end - start);
}

int CountOf(const std::string& text, const std::string& needle) {
    int count = 0;
    // Matches do not overlap: "aa" counts twice in "aaaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

}  // namespace testsupport

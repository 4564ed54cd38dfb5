#pragma once
#include <string>

namespace testsupport {

// What this process logged between construction and Text(): both ends are marked
// in the log and Text() waits until the log thread has written the end mark.
class LogCapture {
public:
    LogCapture();
    std::string Text();

private:
    std::string m_StartMark;
};

// Occurrences of needle in text.
int CountOf(const std::string& text, const std::string& needle);

}  // namespace testsupport

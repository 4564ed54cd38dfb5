#pragma once
#include <cstdint>
#include <string>

// Turns queued texts into log-file text: each line that begins gets the pass's
// "[ms] " stamp, except the very first text of the run.
class LogWriter {
public:
    // The stamp every text of one pass shares.
    void BeginPass(uint32_t elapsedMs);
    // The text as it goes to the file.
    std::string Format(const std::string& text);

private:
    std::string m_Stamp;
    bool m_AtLineStart = false;
};

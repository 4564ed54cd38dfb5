/*
 * Stamps log lines, remembering between calls whether the last text ended its line, so a line
 * built from several texts is stamped once.
 */
#include "core/LogWriter.h"

void LogWriter::BeginPass(uint32_t elapsedMs) { m_Stamp = "[" + std::to_string(elapsedMs) + "] "; }

std::string LogWriter::Format(const std::string& text) {
    std::string out;
    out.reserve(text.size() + m_Stamp.size());
    if (m_AtLineStart) {
        out += m_Stamp;
        m_AtLineStart = false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // A newline at the very end leaves the stamp to the next text.
        if (text[i] == '\n' && i + 1 < text.size()) out += m_Stamp;
    }
    if (!text.empty()) m_AtLineStart = text.back() == '\n';
    return out;
}

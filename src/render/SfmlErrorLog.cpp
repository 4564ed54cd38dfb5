/*
 * Replaces the stream buffer behind sf::err() with one that gathers characters and passes each
 * finished line, newline included, to the logger.
 */
#include "render/SfmlErrorLog.h"

#include <SFML/System/Err.hpp>

#include <mutex>
#include <streambuf>
#include <string>

#include "core/Logger.h"

namespace {

class LogLineBuffer : public std::streambuf {
protected:
    // No put area is set, so each character arrives here; text without a newline waits in m_Line.
    int overflow(int c) override {
        if (c == traits_type::eof()) return 0;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Line.push_back(static_cast<char>(c));
        if (c == '\n') {
            Logger::Get() << "SFML: " + m_Line;
            m_Line.clear();
        }
        return c;
    }

private:
    std::mutex m_Mutex;
    std::string m_Line;
};

}  // namespace

void RouteSfmlErrorsToLog() {
    // The static initialiser swaps the buffer in on the first call; later calls change nothing.
    static LogLineBuffer* buffer = [] {
        auto* b = new LogLineBuffer();
        sf::err().rdbuf(b);
        return b;
    }();
    (void)buffer;
}

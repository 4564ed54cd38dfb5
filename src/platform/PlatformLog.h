#pragma once
#include <functional>
#include <string>

namespace platform {

// Where the platform layer reports what it could not do. The game points this at
// its logger at start-up; until then lines go to stderr.
using LogSink = std::function<void(const std::string&)>;
void SetLogSink(LogSink sink);
void Log(const std::string& line);

}  // namespace platform

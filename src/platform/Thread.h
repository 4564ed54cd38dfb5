#pragma once
#include <string>

namespace platform {

enum class ThreadPriority { BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

// Sets the calling thread's priority. Without the rights for it the game runs on
// at normal priority: the first refusal is logged once and success is reported.
bool SetCurrentThreadPriority(ThreadPriority priority);

// Names the calling thread as debuggers and top show it (at most 15 bytes).
void SetCurrentThreadName(const std::string& name);

}  // namespace platform

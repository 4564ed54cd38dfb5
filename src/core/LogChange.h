#pragma once
// Log texts that change what the window shows (a screen handed over, the spoken
// answer to a key). The render thread logs when frames begun after one are shown
// ("frame shown: <screen>"), so whoever reads the log knows when the window has
// the change.
#include <cstdint>
#include <string>

void LogChange(const std::string& text);
// Changes logged so far.
uint64_t LoggedChanges();
// Logs `text` unless a change was logged since `changes` was read; false then.
bool LogUnlessChangedSince(uint64_t changes, const std::string& text);

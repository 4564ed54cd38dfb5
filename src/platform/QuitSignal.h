#pragma once

namespace platform {

// SIGINT and SIGTERM ask the game to quit in order instead of killing it: the
// handler only raises a flag that the main loop polls. Later signals change nothing.
void InstallQuitSignalHandlers();

// True once SIGINT or SIGTERM arrived.
bool QuitSignalReceived();

// Raises the flag as a signal would; clears it with false (tests).
void SetQuitSignalReceived(bool received);

}  // namespace platform

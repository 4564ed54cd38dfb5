#pragma once
#include "platform/CrashGuard.h"

struct LoopWatchdog;

// The reports of a fault on the main and render threads: heading, call stack, the
// crash marker and the step labels of every watched loop. Both return 1: the
// guarded work ends.
int MainThreadCrashFilter(const platform::CrashInfo& info);
int RenderThreadCrashFilter(const platform::CrashInfo& info);
// A fault on the audio thread: heading and call stack, no marker. The audio
// thread's loop counts as exited and audio as stopped, so the game shuts down.
int AudioCrashFilter(const platform::CrashInfo& info);

// Creates the empty file "crash" that tells the next start this run crashed.
void WriteCrashMarker();

// The watchdog's labels from the innermost scope down to the loop's step.
void LogWatchdogStates(const char* name, const LoopWatchdog& watchdog);

#pragma once
#include <cstdint>
#include <functional>

class Game;
namespace platform {
struct CrashInfo;
}

// The game's main function: start-up, main loop, shutdown. Returns the exit code.
int GameMain(int argc, char** argv);
// The same, letting a harness change the game just before the main loop starts.
int GameMain(int argc, char** argv, const std::function<void(Game&)>& beforeLoop);

// What main runs: GameMain under the main thread's crash guard. A fault writes the
// crash report and the result is 0.
int RunGameMainGuarded(int argc, char** argv, const std::function<void(Game&)>& beforeLoop = {});
// Runs `body` as the main thread, under its crash guard. After a fault `report`
// writes the report; the process ends 3 s after the fault even when the report
// never finishes, and at once when it does (exit code 0 either way).
int RunMainThreadGuarded(const std::function<int()>& body,
                         const std::function<void(const platform::CrashInfo&)>& report);
// After a fault's report: waits for the log file to have it, then ends the
// process with exit code 0 at once (no destructors, nothing else written).
[[noreturn]] void EndAfterCrash();

// The version text written in the banner and into version.txt.
const char* VersionText();

// The shutdown that follows the main loop. `quitRequested` is true when the loop
// ended through m_QuitGame. Deletes the game unless the audio thread would not end.
void ShutdownGame(Game* game, bool quitRequested);

// Waits up to `timeoutMs` for the audio output thread to end and joins it.
// False when it is still running.
bool WaitForAudioThread(Game& game, uint32_t timeoutMs);

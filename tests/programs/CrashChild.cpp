// Runs the game as main does, with a current screen that faults on its third
// update inside a nested scope, so the crash report can be checked from outside.
// With KORVANE_CRASH_CHILD_AUDIO=1 the audio thread faults instead: its device
// hands out a buffer that cannot be written on the third pass, while a song is
// current on the main thread. With KORVANE_CRASH_CHILD_STUCK_REPORT=1 the main
// thread's report never finishes, as when the fault struck inside malloc and the
// report's first allocation waits for the lock the fault left held.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "platform/CrashGuard.h"
#include "platform/QuitSignal.h"
#include "platform/ScriptedAudioDevice.h"
#include "song/Song.h"
#include "ui/Screen.h"

class FaultingScreen : public Screen {
public:
    const char* GetName() const override { return "FaultingScreen"; }
    void Update() override {
        if (++m_Updates < 3) return;
        StateStack scope(g_MainThreadWatchdog, "faulting screen update");
        platform::RaiseTestFault();
    }

private:
    int m_Updates = 0;
};

int main(int argc, char** argv) {
    platform::InstallCrashHandlers();
    platform::InstallQuitSignalHandlers();
    const char* audio = std::getenv("KORVANE_CRASH_CHILD_AUDIO");
    if (audio && audio[0] == '1') {
        platform::SetAudioDeviceFactory([](bool exclusive) -> std::unique_ptr<platform::AudioDevice> {
            platform::ScriptedAudioDevice::Script script;
            script.exclusive = exclusive;
            script.faultingBuffer = 4;  // the buffer before the start, then the third pass
            return std::make_unique<platform::ScriptedAudioDevice>(script);
        });
        static Song song;
        // No screen: the main loop runs its race steps, which notice the audio thread's end.
        return RunGameMainGuarded(argc, argv, [](Game& game) {
            game.GoToScreen(nullptr);
            t_CurrentSong = &song;
        });
    }
    const char* stuck = std::getenv("KORVANE_CRASH_CHILD_STUCK_REPORT");
    if (stuck && stuck[0] == '1')
        return RunMainThreadGuarded(
            [&] { return GameMain(argc, argv, [](Game& game) { game.GoToScreen(std::make_unique<FaultingScreen>()); }); },
            [](const platform::CrashInfo&) {
                Logger::Get() << "the report is stuck\n";
                for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
            });
    // Through the screen switch: the render thread may be drawing the loading screen.
    return RunGameMainGuarded(argc, argv, [](Game& game) { game.GoToScreen(std::make_unique<FaultingScreen>()); });
}

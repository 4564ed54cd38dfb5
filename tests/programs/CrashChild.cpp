// Runs the game as main does, with a current screen that faults on its third
// update inside a nested scope, so the crash report can be checked from outside.
// With KORVANE_CRASH_CHILD_AUDIO=1 the audio thread faults instead: its device
// hands out a buffer that cannot be written on the third pass, while a song is
// current on the main thread.
#include <cstdlib>
#include <memory>

#include "core/Game.h"
#include "core/GameMain.h"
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
    // Through the screen switch: the render thread may be drawing the loading screen.
    return RunGameMainGuarded(argc, argv, [](Game& game) { game.GoToScreen(std::make_unique<FaultingScreen>()); });
}

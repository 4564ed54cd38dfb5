// Runs the game as main does, with a current screen that faults on its third
// update inside a nested scope, so the crash report can be checked from outside.
#include <memory>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/LoopWatchdog.h"
#include "platform/CrashGuard.h"
#include "platform/QuitSignal.h"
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
    return RunGameMainGuarded(argc, argv, [](Game& game) { game.m_CurrentScreen = std::make_unique<FaultingScreen>(); });
}

#include <X11/Xlib.h>

#include "core/GameMain.h"
#include "platform/CrashGuard.h"
#include "platform/QuitSignal.h"

int main(int argc, char** argv) {
    // SFML, the input thread and the render thread all talk to X.
    XInitThreads();
    platform::InstallCrashHandlers();
    // Ctrl+C and a polite kill end the game through its own shutdown.
    platform::InstallQuitSignalHandlers();
    return RunGameMainGuarded(argc, argv);
}

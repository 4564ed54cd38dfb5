#include <X11/Xlib.h>

#include "core/GameMain.h"
#include "platform/CrashGuard.h"
#include "platform/QuitSignal.h"
#include "platform/X11Connection.h"

int main(int argc, char** argv) {
    // SFML, the input thread and the render thread all talk to X.
    XInitThreads();
    platform::InstallCrashHandlers();
    // Xlib's default error handler ends the process; ours logs and carries on.
    platform::InstallXErrorHandler();
    // Ctrl+C and a polite kill end the game through its own shutdown.
    platform::InstallQuitSignalHandlers();
    return RunGameMainGuarded(argc, argv);
}

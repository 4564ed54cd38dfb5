#include <X11/Xlib.h>

#include "core/GameMain.h"
#include "platform/X11Connection.h"

int main(int argc, char** argv) {
    // SFML, the input thread and the render thread all talk to X.
    XInitThreads();
    // Xlib's default error handler ends the process; ours logs and carries on.
    platform::InstallXErrorHandler();
    return GameMain(argc, argv);
}

#include <X11/Xlib.h>

#include "core/GameMain.h"

int main(int argc, char** argv) {
    // SFML, the input thread and the render thread all talk to X.
    XInitThreads();
    return GameMain(argc, argv);
}

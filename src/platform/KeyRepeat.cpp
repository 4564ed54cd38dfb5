/*
 * Works out key repeat timing in two independent ways: by scaling control-panel settings, or by
 * asking the X server over a connection opened and closed for that one query.
 */
#include "platform/KeyRepeat.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/LocaleLock.h"

namespace platform {

int KeyRepeatDelayFromSetting(int delaySetting) {
    float d = std::clamp(static_cast<float>(delaySetting) / 3.0f, 0.0f, 1.0f);
    // Setting 1 gives 250 + 750 / 3 = 500 ms.
    return static_cast<int>(250.0f + 750.0f * d);
}

int KeyRepeatIntervalFromSetting(int speedSetting) {
    double s = std::clamp(static_cast<double>(speedSetting) / 31.0, 0.0, 1.0);
    // Higher settings shorten the interval: 0 gives 400 ms, 31 gives 32.26, cut to 32.
    return static_cast<int>(400.0 - 367.741935483871 * s);
}

KeyRepeatSettings QueryKeyRepeat() {
    KeyRepeatSettings result;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return result;
    Display* dpy = nullptr;
    {
        LocaleLock locale;
        dpy = XOpenDisplay(nullptr);
    }
    if (!dpy) return result;
    unsigned int delay = 0, interval = 0;
    if (XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval)) {
        result.delayMs = std::clamp(static_cast<int>(delay), 250, 1000);
        result.intervalMs = std::clamp(static_cast<int>(interval), 32, 400);
    }
    XCloseDisplay(dpy);
    return result;
}

}  // namespace platform

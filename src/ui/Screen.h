#pragma once
#include <cstdint>

// The base of every screen. The main loop runs the current screen's update once
// per iteration; replaced screens wait in the Game's list and are deleted through
// the virtual destructor on the main thread.
class Screen {
public:
    virtual ~Screen() = default;

    // Per-iteration work on the main thread.
    virtual void Update() {}
    // Once per rendered frame on the render thread, into the render targets.
    virtual void Draw() {}
    // The class name, for the log.
    virtual const char* GetName() const = 0;

    // Screens over a running race (the pause menu, the editors) let the race
    // steps of the main loop run under them.
    bool m_DrawsRaceBehind = false;
    // Set only by screens that want the input thread to poll without its 5 ms rest.
    int32_t m_FastInputPolling = 0;
};

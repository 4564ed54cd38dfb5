#pragma once
#include <atomic>
#include <cstdint>

// The base of every full-screen state outside a race. The Game owns the current
// screen alone; the main thread sets it up, updates and deletes it, the render
// thread only draws it. A replaced screen waits in the Game's m_ScreensToDelete
// until the next main-loop iteration deletes it through the virtual destructor.
class Screen {
public:
    virtual ~Screen() = default;

    // Main thread, before Announce and before the render thread sees the screen:
    // fonts, strings, buttons and worker threads go here, not in the constructor.
    virtual void SetUp() {}
    // Main thread, once per main-loop iteration while current. A screen may leave
    // itself from here through Game::GoToScreen; it is deleted next iteration.
    virtual void Update() {}
    // Render thread, once per frame. Shares display state with Update without a
    // lock: a value may be seen one frame late.
    virtual void Draw() {}
    // Would run after the race drawn behind the screen; no screen draws one.
    virtual void DrawAfterRace() {}
    // Tells the narrator what the screen is and offers.
    virtual void Announce() {}
    // The class name, for the log.
    virtual const char* GetName() const = 0;
    // A worker thread of the screen still runs: a replaced screen then waits in
    // the deletion queue until it ends, instead of blocking the main loop.
    virtual bool HasRunningThread() const { return false; }

    // The race goes on behind the screen. Every screen leaves it clear.
    bool m_DrawRaceBehind = false;
    // Set on the main thread once another screen (or none) has replaced this
    // one; its worker threads may read it.
    std::atomic<bool> m_Left{false};
    // While a screen whose flag is 0 is current, the input thread rests 5 ms per
    // poll. The input thread reads the Game's copy, never this field.
    int32_t m_FastInput = 0;
};

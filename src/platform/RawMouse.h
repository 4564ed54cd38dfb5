#pragma once
#include <deque>
#include <utility>

namespace platform {

// Unaccelerated mouse motion, also while the window is in the background.
class RawMouseSource {
public:
    virtual ~RawMouseSource() = default;
    // Starts listening; false when raw motion is not offered (the caller reports it).
    virtual bool Register() = 0;
    // Motion since the last call. False when there is no source of motion at all.
    virtual bool TakeMotion(int& dx, int& dy) = 0;
};

RawMouseSource& CurrentRawMouse();
// Replaces the source; nullptr restores the X one.
void SetRawMouseSource(RawMouseSource* source);

// Test source: replays scripted deltas, one per TakeMotion.
class ScriptedRawMouse : public RawMouseSource {
public:
    bool Register() override {
        ++registerCalls;
        return registerResult;
    }
    bool TakeMotion(int& dx, int& dy) override {
        dx = dy = 0;
        if (deltas.empty()) return true;
        dx = deltas.front().first;
        dy = deltas.front().second;
        deltas.pop_front();
        return true;
    }
    std::deque<std::pair<int, int>> deltas;
    bool registerResult = true;
    int registerCalls = 0;
};

struct PointerPosition {
    int rootX = 0, rootY = 0;      // on the screen
    int windowX = 0, windowY = 0;  // relative to the window asked about
};

// Where the pointer is, relative to the X window `window` (0: the root window).
// False without a display.
bool QueryPointer(unsigned long window, PointerPosition& position);

}  // namespace platform

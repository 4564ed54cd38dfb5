#pragma once

namespace platform {

// The mouse pointer's desktop position, read by the input thread.
class MousePositionSource {
public:
    virtual ~MousePositionSource() = default;
    // False when there is no pointer to ask (no display); x and y are then untouched.
    virtual bool GetPosition(int& x, int& y) = 0;
};

MousePositionSource& CurrentMousePosition();
// Replaces the source; nullptr restores the X one.
void SetMousePositionSource(MousePositionSource* source);

// Test source: a position the test sets.
class FakeMousePosition : public MousePositionSource {
public:
    bool GetPosition(int& px, int& py) override {
        ++reads;
        if (!available) return false;
        px = x;
        py = y;
        return true;
    }
    int x = 0, y = 0;
    bool available = true;
    int reads = 0;
};

}  // namespace platform

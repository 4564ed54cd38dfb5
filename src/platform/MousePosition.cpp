#include "platform/MousePosition.h"

#include <atomic>

#include "platform/RawMouse.h"

namespace platform {

namespace {

// Through the layer's own X connection: SFML's sf::Mouse aborts the process
// when there is no display, and a windowless run must go on.
class X11MousePosition : public MousePositionSource {
public:
    bool GetPosition(int& x, int& y) override {
        PointerPosition pointer;
        if (!QueryPointer(0, pointer)) return false;
        x = pointer.rootX;
        y = pointer.rootY;
        return true;
    }
};

std::atomic<MousePositionSource*> g_MousePosition{nullptr};

}  // namespace

MousePositionSource& CurrentMousePosition() {
    static X11MousePosition real;
    MousePositionSource* source = g_MousePosition.load(std::memory_order_acquire);
    return source ? *source : real;
}

void SetMousePositionSource(MousePositionSource* source) { g_MousePosition.store(source, std::memory_order_release); }

}  // namespace platform

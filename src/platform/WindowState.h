#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Minimise, maximise and the maximised state of a top-level window, by its X
// window id (sf::Window::getSystemHandle()). Without a window manager (Xvfb)
// nothing changes; without a display nothing happens at all.
class WindowStateControl {
public:
    virtual ~WindowStateControl() = default;
    virtual void Minimise(unsigned long window) = 0;
    virtual void Maximise(unsigned long window) = 0;
    // Empty when the state cannot be read: the caller keeps what it had.
    virtual std::optional<bool> IsMaximised(unsigned long window) = 0;
};

WindowStateControl& CurrentWindowState();
// Replaces the control; nullptr restores the X one.
void SetWindowStateControl(WindowStateControl* control);

// Test control: records requests and answers from `maximised`.
class WindowStateRecorder : public WindowStateControl {
public:
    void Minimise(unsigned long window) override { calls.push_back("minimise " + std::to_string(window)); }
    void Maximise(unsigned long window) override { calls.push_back("maximise " + std::to_string(window)); }
    std::optional<bool> IsMaximised(unsigned long) override { return maximised; }
    std::vector<std::string> calls;
    std::optional<bool> maximised;
};

}  // namespace platform

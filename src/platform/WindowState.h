#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A rectangle of the desktop, in root-window pixels.
struct DesktopArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// Minimise, maximise, the maximised state and the position of a top-level
// window, by its X window id (sf::Window::getSystemHandle()), and the desktop it
// lies on. Without a window manager (Xvfb) minimising and maximising change
// nothing; without a display nothing happens at all.
class WindowStateControl {
public:
    virtual ~WindowStateControl() = default;
    virtual void Minimise(unsigned long window) = 0;
    virtual void Maximise(unsigned long window) = 0;
    // Empty when the state cannot be read: the caller keeps what it had.
    virtual std::optional<bool> IsMaximised(unsigned long window) = 0;
    // The monitors the server lists; the whole X screen where it lists none.
    // Empty without a display.
    virtual std::vector<DesktopArea> Monitors() = 0;
    // A window manager runs: it decides where top-level windows go.
    virtual bool HasWindowManager() = 0;
    // Moves a top-level window's top-left corner; the server has done it when
    // this returns.
    virtual void Move(unsigned long window, int x, int y) = 0;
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
    std::vector<DesktopArea> Monitors() override { return monitors; }
    bool HasWindowManager() override { return windowManager; }
    void Move(unsigned long window, int x, int y) override {
        calls.push_back("move " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    std::vector<std::string> calls;
    std::optional<bool> maximised;
    std::vector<DesktopArea> monitors;
    bool windowManager = false;
};

}  // namespace platform

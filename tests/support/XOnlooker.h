#pragma once
// An X server of a test's own and a look at a program's window from outside, as
// a window manager or xwd would. Xlib stays out of this header: its names clash
// with the game's (Screen, None, Status).
#include <sys/types.h>

#include <string>

struct _XDisplay;
struct _XImage;

namespace testsupport {

// An Xvfb of the given size, found through -displayfd; gone with the object.
class NestedXServer {
public:
    NestedXServer(int width, int height);
    ~NestedXServer();
    NestedXServer(const NestedXServer&) = delete;
    NestedXServer& operator=(const NestedXServer&) = delete;
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
};

class Onlooker {
public:
    explicit Onlooker(const std::string& display);
    ~Onlooker();
    Onlooker(const Onlooker&) = delete;
    Onlooker& operator=(const Onlooker&) = delete;
    bool FindWindow(const char* title);
    // The game opens its window on the screen, but without a window manager
    // nothing keeps it there when a key grows it; a window reaching past the
    // screen's edge cannot be read back.
    void MoveToCorner();
    // 0 x 0 when the window is gone.
    void Size(int& width, int& height);
    void Grab(int width, int height);
    // Black outside the last grab or when it failed.
    Rgb At(int x, int y) const;
    // The close button: WM_DELETE_WINDOW, as a window manager sends it.
    void RequestClose();
    bool Ok() const { return m_Display != nullptr; }
    // Where the server sends keys now, said against the windows named `title`
    // (found anew: a rebuilt window is another one): for a failed step to say
    // whether a tap it typed could reach the program at all.
    std::string FocusReport(const char* title);

private:
    _XDisplay* m_Display;
    unsigned long m_Window = 0;
    _XImage* m_Image = nullptr;
};

}  // namespace testsupport

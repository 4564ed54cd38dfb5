/*
 * Starts a virtual X server for a test and inspects a program's window through a separate
 * connection. The server's display name comes back through a pipe and can be given to an Onlooker.
 * FindWindow stores the window that moving, measuring, grabbing and closing then work on, so it
 * has to succeed first, and Grab has to precede At for real pixels. FocusReport stands apart: it
 * searches by title again and leaves the stored window alone.
 */
#include "support/XOnlooker.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <vector>

namespace testsupport {

namespace {
// Xlib's default handler ends the process on any error, and the game's window
// can go away under the onlooker (a window recreated, a game that ended): a
// failed look must fail the test's check, not kill the test with its threads.
int NoteXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

NestedXServer::NestedXServer(int width, int height) {
    int fds[2];
    // Plain pipe descriptors survive exec, which the write end must do for the server to report
    // through it.
    if (::pipe(fds) != 0) return;
    m_Pid = ::fork();
    if (m_Pid == 0) {
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number and a newline. With the parent's write end closed, a
    // child that dies gives end of file, so the loop stops at once instead of waiting; otherwise
    // each byte may take up to 10 seconds.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    // "7" and a newline become ":7"; a failed start leaves the name empty.
    if (!number.empty()) m_Display = ":" + number;
}

NestedXServer::~NestedXServer() {
    // The pid stays -1 if the pipe or the fork failed, and kill(-1) would signal every process the
    // user may signal. Waiting afterwards reaps the child.
    if (m_Pid > 0) {
        ::kill(m_Pid, SIGTERM);
        ::waitpid(m_Pid, nullptr, 0);
    }
}

Onlooker::Onlooker(const std::string& display) : m_Display(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(&NoteXError);
}

Onlooker::~Onlooker() {
    if (m_Image) XDestroyImage(m_Image);
    if (m_Display) XCloseDisplay(m_Display);
}

bool Onlooker::FindWindow(const char* title) {
    Window root = DefaultRootWindow(m_Display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_Display, root, &root, &parent, &children, &count)) return false;
    // Only direct children of the root are searched, which is where windows sit when no window
    // manager reparents them. The title must match exactly. A window found earlier is kept, as the
    // loop then does not run.
    for (unsigned i = 0; i < count && !m_Window; ++i) {
        char* name = nullptr;
        if (XFetchName(m_Display, children[i], &name) && name) {
            if (std::string(name) == title) m_Window = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return m_Window != 0;
}

void Onlooker::MoveToCorner() {
    XMoveWindow(m_Display, m_Window, 0, 0);
    // Waits until the server has handled the move, so a grab that follows sees the new position.
    XSync(m_Display, False);
}

void Onlooker::Size(int& width, int& height) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_Display, m_Window, &attributes)) attributes.width = attributes.height = 0;
    width = attributes.width;
    height = attributes.height;
}

void Onlooker::Grab(int width, int height) {
    // The old image goes first, so a failed grab leaves no image rather than stale pixels.
    if (m_Image) XDestroyImage(m_Image);
    m_Image = nullptr;
    if (width <= 0 || height <= 0) return;
    m_Image = XGetImage(m_Display, m_Window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                        AllPlanes, ZPixmap);
}

Rgb Onlooker::At(int x, int y) const {
    // A failed grab reads as black.
    if (!m_Image || x < 0 || y < 0 || x >= m_Image->width || y >= m_Image->height) return {};
    // Takes pixels as 0xRRGGBB: 0x007FFF gives 0, 127, 255.
    const unsigned long p = XGetPixel(m_Image, x, y);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

std::string Onlooker::FocusReport(const char* title) {
    if (!m_Display) return "no connection to the X server";
    Window root = DefaultRootWindow(m_Display), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> named;
    if (XQueryTree(m_Display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(m_Display, children[i], &name) && name) {
                if (std::string(name) == title) named.push_back(children[i]);
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_Display, &focus, &revert);
    std::ostringstream report;
    // Hex stays in force for every window id until std::dec switches back for the pointer
    // coordinates.
    report << std::hex << "X focus ";
    if (focus == None)
        report << "none (keys are dropped)";
    else if (focus == PointerRoot)
        report << "follows the pointer";
    else if (focus == root)
        report << "on the root window";
    else
        report << "on 0x" << focus;
    report << "; windows named " << title << ":";
    if (named.empty()) report << " none";
    for (Window w : named) {
        XWindowAttributes attributes{};
        // A window can vanish between the tree query and this call. The result is tested before
        // map_state, since the zeroed struct would otherwise pass for an unmapped window.
        const bool known = XGetWindowAttributes(m_Display, w, &attributes) != 0;
        report << " 0x" << w << (w == focus ? " (focused," : " (")
               << (!known ? "gone" : attributes.map_state == IsViewable ? "viewable" : "not viewable") << ")";
    }
    Window pointerRoot = 0, pointerChild = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The pointer part is left out when the pointer is on another screen; a child of 0 means it is
    // over the bare root.
    if (XQueryPointer(m_Display, root, &pointerRoot, &pointerChild, &rx, &ry, &wx, &wy, &mask))
        report << "; pointer over 0x" << pointerChild << std::dec << " at " << rx << "," << ry;
    return report.str();
}

void Onlooker::RequestClose() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_Window;
    event.xclient.message_type = XInternAtom(m_Display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_Display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever that client has selected.
    XSendEvent(m_Display, m_Window, False, NoEventMask, &event);
    XFlush(m_Display);
}

}  // namespace testsupport

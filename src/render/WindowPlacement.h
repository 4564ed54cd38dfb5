#pragma once
// Where the windowed game window goes on the desktop: wholly on one monitor.
#include <vector>

#include "platform/WindowState.h"

struct WindowRectangle {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

enum class WindowPlacementChange {
    None,            // the rectangle lies wholly on a monitor
    MovedOnto,       // it reached past a monitor's edge and was moved in
    OffEveryScreen,  // it touched no monitor: the default rectangle
    TooLarge,        // no monitor can hold it: the default rectangle
};

struct WindowPlacement {
    WindowRectangle rectangle;
    WindowPlacementChange change = WindowPlacementChange::None;
};

// The rectangle a settings file without one gets: the middle 80% of the desktop.
WindowRectangle DefaultWindowArea(unsigned desktopWidth, unsigned desktopHeight);

// Keeps `wanted` wholly on one of `monitors`: as it is when it fits, moved onto
// the monitor it overlaps most when it reaches past an edge, and replaced by
// `fallback` (itself kept on a monitor) when it touches none or is larger than
// every monitor. Without monitors nothing is known and `wanted` stays.
WindowPlacement PlaceWindowOnDesktop(const WindowRectangle& wanted, const WindowRectangle& fallback,
                                     const std::vector<platform::DesktopArea>& monitors);

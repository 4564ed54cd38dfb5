#include "render/WindowPlacement.h"

#include <algorithm>

namespace {

using platform::DesktopArea;

bool Holds(const DesktopArea& m, const WindowRectangle& r) { return r.width <= m.width && r.height <= m.height; }

bool Contains(const DesktopArea& m, const WindowRectangle& r) {
    return r.x >= m.x && r.y >= m.y && r.x + r.width <= static_cast<float>(m.x) + m.width &&
           r.y + r.height <= static_cast<float>(m.y) + m.height;
}

// Settings hold any whole number, so the sums are taken in double.
double Overlap(const DesktopArea& m, const WindowRectangle& r) {
    const double w = std::min<double>(r.x + static_cast<double>(r.width), static_cast<double>(m.x) + m.width) -
                     std::max<double>(r.x, m.x);
    const double h = std::min<double>(r.y + static_cast<double>(r.height), static_cast<double>(m.y) + m.height) -
                     std::max<double>(r.y, m.y);
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

// The monitor big enough for `r` that it overlaps most; null when it overlaps none.
const DesktopArea* BestMonitor(const std::vector<DesktopArea>& monitors, const WindowRectangle& r) {
    const DesktopArea* best = nullptr;
    double most = 0.0;
    for (const DesktopArea& m : monitors) {
        const double overlap = Overlap(m, r);
        if (Holds(m, r) && overlap > most) {
            best = &m;
            most = overlap;
        }
    }
    return best;
}

// Moved the least way onto `m`; a rectangle larger than `m` keeps its top-left
// corner (title and menus) on it.
WindowRectangle MoveOnto(const DesktopArea& m, WindowRectangle r) {
    r.x = std::max(static_cast<float>(m.x), std::min(r.x, static_cast<float>(m.x) + m.width - r.width));
    r.y = std::max(static_cast<float>(m.y), std::min(r.y, static_cast<float>(m.y) + m.height - r.height));
    return r;
}

// `r` kept wholly on a monitor where any can hold it: on the one it overlaps
// most, else on the first big enough; else at the first monitor's corner.
WindowRectangle Settle(const std::vector<DesktopArea>& monitors, const WindowRectangle& r) {
    for (const DesktopArea& m : monitors)
        if (Contains(m, r)) return r;
    if (const DesktopArea* m = BestMonitor(monitors, r)) return MoveOnto(*m, r);
    for (const DesktopArea& m : monitors)
        if (Holds(m, r)) return MoveOnto(m, r);
    return MoveOnto(monitors.front(), r);
}

}  // namespace

WindowRectangle DefaultWindowArea(unsigned desktopWidth, unsigned desktopHeight) {
    const float w = static_cast<float>(desktopWidth), h = static_cast<float>(desktopHeight);
    return {0.1f * w, 0.1f * h, 0.8f * w, 0.8f * h};
}

WindowPlacement PlaceWindowOnDesktop(const WindowRectangle& wanted, const WindowRectangle& fallback,
                                     const std::vector<DesktopArea>& monitors) {
    if (monitors.empty()) return {wanted, WindowPlacementChange::None};
    if (std::none_of(monitors.begin(), monitors.end(), [&](const DesktopArea& m) { return Holds(m, wanted); }))
        return {Settle(monitors, fallback), WindowPlacementChange::TooLarge};
    for (const DesktopArea& m : monitors)
        if (Contains(m, wanted)) return {wanted, WindowPlacementChange::None};
    if (std::any_of(monitors.begin(), monitors.end(), [&](const DesktopArea& m) { return Overlap(m, wanted) > 0.0; }))
        return {Settle(monitors, wanted), WindowPlacementChange::MovedOnto};
    return {Settle(monitors, fallback), WindowPlacementChange::OffEveryScreen};
}

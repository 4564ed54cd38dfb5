#pragma once
// Reading the mission grid off the screen in end-to-end runs: lit and gold
// pixels of a grab, grabs until a frame shows what it should, and xwd pictures
// kept where KORVANE_CAPTURE_DIR says.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "support/XOnlooker.h"

namespace testsupport {

// White text and lines, and (with a lower sum) the faded orange of optional nodes.
inline bool Lit(const testsupport::Rgb& p, int sum = 450) { return p.Sum() > sum; }

// Lit pixels in a window rectangle of the last grab.
inline int LitIn(const testsupport::Onlooker& o, int x0, int y0, int x1, int y1, int sum = 450) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += Lit(o.At(x, y), sum) ? 1 : 0;
    return count;
}

// A ring's outline crosses the ray from (x, y) along (dx, dy) between radii r0
// and r1 (pixels).
inline bool RingOn(const testsupport::Onlooker& o, int x, int y, int dx, int dy, int r0, int r1, int sum = 200) {
    // A hairline outline may miss the ray's own pixel: one either side counts.
    for (int r = r0; r <= r1; ++r)
        for (int k = -1; k <= 1; ++k)
            if (Lit(o.At(x + dx * r + dy * k, y + dy * r + dx * k), sum)) return true;
    return false;
}

// Coloured metal: the medal model's lit and glowing faces, unlike the white
// text, the grey lines and the dark background.
inline int MetalIn(const testsupport::Onlooker& o, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const testsupport::Rgb p = o.At(x, y);
            const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
            count += high >= 60 && high - low >= 25 ? 1 : 0;
        }
    return count;
}

// Gold pixels: red and green well over blue.
inline int GoldIn(const testsupport::Onlooker& o, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const testsupport::Rgb p = o.At(x, y);
            count += p.r > 120 && p.g > 80 && p.b < p.g * 3 / 4 ? 1 : 0;
        }
    return count;
}

// Grabs the window until what a frame should show is there (20 s at most).
template <class Test>
inline bool GrabUntil(testsupport::Onlooker& o, Test test) {
    int W = 0, H = 0;
    o.Size(W, H);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        o.Grab(W, H);
        if (test(o)) return true;
    }
    return false;
}

// Keeps a picture of the screen where KORVANE_CAPTURE_DIR says.
inline void Capture(const std::string& display, const std::string& name) {
    if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
        std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/" + name + ".xwd").c_str());
}

}  // namespace testsupport

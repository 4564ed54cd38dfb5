// The windowed rectangle is kept wholly on one monitor.
#include <gtest/gtest.h>

#include <vector>

#include "render/WindowPlacement.h"

namespace {

using Change = WindowPlacementChange;
using platform::DesktopArea;

// Checks the placement arithmetic on plain rectangles, with no window or display involved. A
// wanted rectangle that fits one monitor stays, one that overlaps a monitor able to hold it is
// moved with its size kept, and one that touches none or is too large for all gives way to the
// fallback. The reported change is checked along with the rectangle, since it tells these outcomes
// apart. The monitor lists here are shared by the tests and stay constant.
const std::vector<DesktopArea> kOneScreen{{0, 0, 1280, 720}};
// A small monitor left of a large one, their tops level: the gap below the small one is no monitor.
const std::vector<DesktopArea> kTwoMonitors{{0, 0, 1280, 720}, {1280, 0, 1920, 1080}};

}  // namespace

TEST(WindowPlacement, KeptWhollyOnOneMonitor) {
    const WindowRectangle fallback{128, 72, 1024, 576};
    struct Case {
        const char* what;
        std::vector<DesktopArea> monitors;
        // With two monitors the larger share decides: x 1000 to 1800 has 280 columns on the first
        // and 520 on the second, so it moves right to 1280. From 600 to 1400 the shares are 680
        // and 120, so it moves left to 1280 - 800 = 480.
        WindowRectangle wanted;
        WindowRectangle placed;
        // Size outranks the share: 1600 x 900 at 100, 100 lies mostly on the first monitor, but
        // only the second can hold it. An x of 1280 on a screen 1280 wide shares no column with it
        // and counts as off every screen; with no monitors known, the wanted rectangle is kept as
        // it is.
        Change change;
    };
    const Case cases[] = {
        {"the default rectangle", kOneScreen, fallback, fallback, Change::None},
        {"a stored position that fits", kOneScreen, {200, 100, 800, 600}, {200, 100, 800, 600}, Change::None},
        {"exactly the screen", kOneScreen, {0, 0, 1280, 720}, {0, 0, 1280, 720}, Change::None},
        {"the foot past the bottom", kOneScreen, {128, 352, 1024, 576}, {128, 144, 1024, 576}, Change::MovedOnto},
        {"the corner above and left", kOneScreen, {-50, -20, 640, 480}, {0, 0, 640, 480}, Change::MovedOnto},
        {"right of the screen", kOneScreen, {1280, 0, 640, 480}, fallback, Change::OffEveryScreen},
        {"far off", kOneScreen, {-2000000000, 2000000000, 640, 480}, fallback, Change::OffEveryScreen},
        {"wider than the screen", kOneScreen, {0, 0, 1600, 600}, fallback, Change::TooLarge},
        {"on the second monitor", kTwoMonitors, {1500, 300, 1600, 700}, {1500, 300, 1600, 700}, Change::None},
        {"across both, mostly on the second", kTwoMonitors, {1000, 100, 800, 600}, {1280, 100, 800, 600},
         Change::MovedOnto},
        {"across both, mostly on the first", kTwoMonitors, {600, 100, 800, 600}, {480, 100, 800, 600},
         Change::MovedOnto},
        {"below the small monitor, in no monitor", kTwoMonitors, {100, 800, 640, 200}, fallback,
         Change::OffEveryScreen},
        {"too large for the first, held by the second", kTwoMonitors, {100, 100, 1600, 900}, {1280, 100, 1600, 900},
         Change::MovedOnto},
        {"no monitors known", {}, {5000, 5000, 640, 480}, {5000, 5000, 640, 480}, Change::None},
    };
    for (const Case& c : cases) {
        // The same fallback serves both desktops; it fits the 1280 x 720 monitor, so where it is
        // used it comes back unmoved.
        const WindowPlacement p = PlaceWindowOnDesktop(c.wanted, fallback, c.monitors);
        EXPECT_EQ(p.change, c.change) << c.what;
        EXPECT_EQ(p.rectangle.x, c.placed.x) << c.what;
        EXPECT_EQ(p.rectangle.y, c.placed.y) << c.what;
        EXPECT_EQ(p.rectangle.width, c.placed.width) << c.what;
        EXPECT_EQ(p.rectangle.height, c.placed.height) << c.what;
    }
}

// The default rectangle of a desktop spanning two monitors can be larger than
// either: its top-left corner then goes to the first monitor's.
TEST(WindowPlacement, FallbackLargerThanEveryMonitorKeepsItsCornerOnOne) {
    // A tenth in from each side of the joint 3200 x 1080 desktop: 320 and 108, leaving 2560 x 864.
    // That is wider than the 1920 of the larger monitor.
    const WindowRectangle spanning{320, 108, 2560, 864};
    const WindowPlacement p = PlaceWindowOnDesktop({9000, 0, 640, 480}, spanning, kTwoMonitors);
    // The reason stays that of the wanted rectangle, whose x of 9000 is past 3200, although the
    // fallback was then moved as well.
    EXPECT_EQ(p.change, Change::OffEveryScreen);
    EXPECT_EQ(p.rectangle.x, 0.0f);
    EXPECT_EQ(p.rectangle.y, 0.0f);
    // Only the corner is moved; the fallback is not shrunk to the monitor.
    EXPECT_EQ(p.rectangle.width, 2560.0f);
}

// A tenth of the desktop is left free on each side: 1280 gives x 128 and width 1024, 720 gives y
// 72 and height 576.
TEST(WindowPlacement, DefaultAreaIsTheMiddleOfTheDesktop) {
    const WindowRectangle area = DefaultWindowArea(1280, 720);
    EXPECT_EQ(area.x, 128.0f);
    EXPECT_EQ(area.y, 72.0f);
    EXPECT_EQ(area.width, 1024.0f);
    EXPECT_EQ(area.height, 576.0f);
}

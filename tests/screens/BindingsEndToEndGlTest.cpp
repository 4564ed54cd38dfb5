// The binding pages in the running game. korvane_smoke's bindings mode drives the
// gamepad page with a scripted pad and the arcade-controller page with keys and
// scripted raw mouse motion, stopping where the window is read from outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

fs::path BindingsRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// The window as read at one moment, with the 16:10 area's metrics.
struct Shot {
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    float Area() const { return std::min(static_cast<float>(width), static_cast<float>(height) * 1.6f); }
    float Left() const { return static_cast<float>(static_cast<int>(static_cast<float>(width) / 2.0f - Area() / 2.0f)); }
    const testsupport::Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // Mode 1: x in widths of the area; mode 2: x in window heights from its left edge.
    int X1(float x) const { return static_cast<int>(Left() + x * Area()); }
    int X2(float x) const { return static_cast<int>(Left() + x * static_cast<float>(height)); }
    int Y(float y) const { return static_cast<int>(y * static_cast<float>(height)); }
    // The brightest channel in a pixel box, and the mean of the channel sums.
    int MaxIn(int x0, int y0, int x1, int y1) const {
        int most = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                most = std::max({most, At(x, y).r, At(x, y).g, At(x, y).b});
        return most;
    }
    double MeanIn(int x0, int y0, int x1, int y1) const {
        double sum = 0.0;
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x, ++n) sum += At(x, y).Sum();
        return n ? sum / n : 0.0;
    }
    // The share of columns in [x0, x1) with a white pixel within two rows of y.
    double RuleShare(int x0, int x1, int y) const {
        int lit = 0;
        for (int x = x0; x < x1; ++x) {
            bool white = false;
            for (int dy = -2; dy <= 2 && !white; ++dy)
                if (y + dy >= 0 && y + dy < height) white = At(x, y + dy).r > 180 && At(x, y + dy).g > 180 && At(x, y + dy).b > 180;
            if (white) ++lit;
        }
        return x1 > x0 ? static_cast<double>(lit) / (x1 - x0) : 0.0;
    }
};

Shot Take(testsupport::Onlooker& look, const std::string& display, const char* name) {
    Shot shot;
    look.Size(shot.width, shot.height);
    look.Grab(shot.width, shot.height);
    shot.pixels.reserve(static_cast<size_t>(shot.width * shot.height));
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(look.At(x, y));
    if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
        std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/" + name + ".xwd").c_str());
    return shot;
}

}  // namespace

TEST(BindingsEndToEnd, GamepadAndArcadeControllerPagesInTheRunningGame) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(BindingsRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    const fs::path holds = dir.Path() / "holds";
    fs::create_directory(holds);
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt",
                                              "bindings smoke finished", SIGTERM, 180000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=bindings",
                                               "KORVANE_SMOKE_HOLD_DIR=" + holds.string()});
    });
    testsupport::Onlooker look(display);
    // In the corner before the first hold: the script holds once the window has had focus a while.
    const bool found = testsupport::WaitForLog(dir.Path(), "GAINED FOCUS", 60000) && look.Ok() && look.FindWindow("KORVANE");
    if (found) look.MoveToCorner();
    // Captures the window at a hold once it shows the held state, runs `then`, and lets the script go on.
    auto atHold = [&](const char* name, const std::function<void()>& then = {}) {
        Shot shot;
        if (!testsupport::WaitForAfterNth(dir.Path(), std::string("bindings smoke hold: ") + name, 1, "frame shown: ",
                                          60000))
            return shot;
        if (found) shot = Take(look, display, name);
        if (then) then();
        testsupport::WriteFile(holds / name, "");
        return shot;
    };
    const Shot gamepad = atHold("gamepad");
    const Shot area = atHold("mouse-area");
    const Shot up = atHold("mouse-up");
    const Shot off = atHold("mouse-off");
    const Shot popup = atHold("popup");
    const Shot capture = atHold("capture", [&] {
        // Away from every row, so the pointer selects nothing afterwards; then the right button.
        std::system(("DISPLAY=" + display + " xdotool mousemove " + std::to_string(std::max(1, area.width - 20)) + " " +
                     std::to_string(area.height / 2) + " sleep 0.2 click 3 >/dev/null 2>&1")
                        .c_str());
    });
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(log.find("bindings smoke finished early"), std::string::npos) << log;
    EXPECT_NE(log.find("bindings smoke finished\n"), std::string::npos) << log;

    // The spoken and logged steps, in order.
    const std::vector<std::string> steps = {
        "recorded speech: controller settings, vertical menu with 32 items, selected USE DEFAULTS button",
        "recorded speech: Press the new button, or the back button to cancel",
        "WIDE NOTES button mapping, bound to B,",
        "recorded speech: Press the new button, or the back button to cancel",
        "WIDE NOTES button mapping, bound to B,",
        "COLUMN 0 button mapping, not bound",
        "bindings smoke: game mouse axis 0, steer left 2 -1, pad wide 3, pad column 0 24",
        "recorded speech: arcade-style controller settings, vertical menu with 22 items, selected ENABLE MOUSE AXIS "
        "INPUT checkbox, not checked, ",
        "bindings smoke: up held",
        "bindings smoke: STEER LEFT shows Move Up",
        "recorded speech: Click the new mouse button, or press escape to cancel",
        "bindings smoke: STEER LEFT shows Mouse Button 2",
        "recorded speech: Click the new mouse button, or press escape to cancel",
        "selected STEER LEFT",
        "bindings smoke: STEER LEFT shows Not Set",
        "bindings smoke: game mouse axis 0, steer left 4 -1, pad wide 3, pad column 0 24",
        "SetCurrentScreen: TitleScreen",
    };
    size_t at = 0;
    for (const std::string& step : steps) {
        const size_t where = log.find(step, at);
        ASSERT_NE(where, std::string::npos) << "missing after " << at << ": " << step << "\n" << log;
        at = where + 1;
    }
    // Every slot is offered without pads or joysticks.
    EXPECT_NE(log.find("bindings smoke: devices 0: No Joystick|1: No Joystick|2: No Joystick|3: No Joystick|"
                       "4: No Joystick|5: No Joystick|6: No Joystick|7: No Joystick|"),
              std::string::npos);
    const std::string settings = testsupport::ReadFile(dir.Path() / "settings.json");
    EXPECT_NE(settings.find("\"ControllerButton4\":3"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"ControllerButton0\":24"), std::string::npos) << settings;

    ASSERT_TRUE(found) << "the window was never found";
    // The white rule of the gamepad page at 0.083 of the height, over 0.1 to 0.9 of the area.
    EXPECT_GT(gamepad.RuleShare(gamepad.X1(0.1f) + 4, gamepad.X1(0.9f) - 4, gamepad.Y(0.083f)), 0.95);
    EXPECT_LT(gamepad.RuleShare(gamepad.X1(0.92f), gamepad.X1(0.98f), gamepad.Y(0.083f)), 0.2);
    // The arcade page's rule at 0.145.
    EXPECT_GT(area.RuleShare(area.X1(0.1f) + 4, area.X1(0.9f) - 4, area.Y(0.145f)), 0.95);
    // The warning line, centred at 0.956 of the height: as much of it left of the middle as right.
    const int warnLeft = area.MaxIn(area.width / 2 - area.width / 5, area.Y(0.945f), area.width / 2 - 10, area.Y(0.99f));
    const int warnRight = area.MaxIn(area.width / 2 + 10, area.Y(0.945f), area.width / 2 + area.width / 5, area.Y(0.99f));
    EXPECT_GT(warnLeft, 150);
    EXPECT_GT(warnRight, 150);
    // The four arrows: faint at rest, the up one full while up is held; gone with the option.
    struct Box {
        float x, y;
    };
    const Box arrows[4] = {{1.05f, 0.5f}, {1.05f, 0.6f}, {1.0f, 0.55f}, {1.1f, 0.55f}};
    auto arrowMean = [](const Shot& s, const Box& b) {
        return s.MeanIn(s.X2(b.x), s.Y(b.y), s.X2(b.x + 0.05f), s.Y(b.y + 0.05f));
    };
    for (const Box& b : arrows) {
        EXPECT_GT(arrowMean(area, b), arrowMean(off, b) + 10.0) << b.x << ", " << b.y;
    }
    EXPECT_GT(arrowMean(up, arrows[0]), arrowMean(area, arrows[0]) * 1.8) << "the up arrow lights";
    EXPECT_LT(std::abs(arrowMean(up, arrows[1]) - arrowMean(area, arrows[1])), arrowMean(area, arrows[1]) * 0.3);
    // "TEST:" above the cross.
    EXPECT_GT(area.MaxIn(area.X2(1.0f), area.Y(0.46f), area.X2(1.07f), area.Y(0.485f)), 150);
    EXPECT_LT(off.MaxIn(off.X2(1.0f), off.Y(0.46f), off.X2(1.07f), off.Y(0.485f)), 150);
    // The pop-up's veil darkens the header; the capture box the rows under it.
    const int headerX0 = off.X1(0.1f), headerX1 = off.X1(0.4f), headerY0 = off.Y(0.095f), headerY1 = off.Y(0.125f);
    EXPECT_GT(off.MaxIn(headerX0, headerY0, headerX1, headerY1), 200);
    EXPECT_LT(popup.MaxIn(headerX0, headerY0, headerX1, headerY1), 80);
    const int rowsX0 = off.X1(0.13f), rowsX1 = off.X1(0.3f), rowsY0 = off.Y(0.3f), rowsY1 = off.Y(0.42f);
    EXPECT_GT(off.MaxIn(rowsX0, rowsY0, rowsX1, rowsY1), 100);
    EXPECT_LT(capture.MaxIn(rowsX0, rowsY0, rowsX1, rowsY1), 60);
    EXPECT_GT(capture.MaxIn(capture.X1(0.3f), capture.Y(0.47f), capture.X1(0.7f), capture.Y(0.5f)), 200)
        << "the capture prompt";
}

namespace {

// The text of the last "narrator queueing up: " line of a log.
std::string LastQueued(const std::string& log) {
    const std::string mark = "narrator queueing up: ";
    const size_t at = log.rfind(mark);
    if (at == std::string::npos) return "";
    const size_t end = log.find('\n', at);
    return log.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
}

}  // namespace

// The keyboard page and the arcade page as a new player reaches them: the title,
// OPTIONS, KEYBOARD..., a capture, back, ARCADE STYLE CONTROLLERS..., back, and
// the options screen's save.
TEST(BindingsEndToEnd, ANewPlayerRebindsAKeyAndSwitchesOnMouseAxes) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(BindingsRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    auto log = [&] { return testsupport::ReadFile(dir.Path() / "logs" / "log.txt"); };
    auto waitFor = [&](const std::string& text, int ms = 10000) { return testsupport::WaitForLog(dir.Path(), text, ms); };
    auto waitForNth = [&](const std::string& text, size_t n) {
        for (int waited = 0; waited < 10000; waited += 50) {
            const std::string now = log();
            size_t count = 0;
            for (size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) ++count;
            if (count >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // Taps keys, then waits until the log has grown by a queued narration.
    auto tap = [&](const std::string& keys) {
        const size_t before = log().size();
        if (!testsupport::XdoTap(display, keys)) return false;
        for (int waited = 0; waited < 5000; waited += 50) {
            const std::string now = log();
            if (now.size() > before && now.find("narrator queueing up: ", before) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // Down until the narration names the row. A screen's announcement comes before
    // the switch to it.
    auto selectRow = [&](const std::string& label) {
        for (int i = 0; i < 40; ++i) {
            if (LastQueued(log()).find("selected " + label) != std::string::npos) return true;
            if (!tap("Down")) return false;
        }
        return false;
    };
    // The window shows what the n-th `part` brought.
    auto shown = [&](const std::string& part, size_t n = 1) {
        return testsupport::WaitForAfterNth(dir.Path(), part, n, "frame shown: ButtonMappingScreen\n", 10000);
    };
    testsupport::RunResult result;
    std::thread runner([&] {
        // SIGTERM once the options screen has saved on its way back.
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "saving settings", SIGTERM, 180000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::Onlooker look(display);
    Shot page, capture;
    std::string stuck;
    auto step = [&](bool ok, const char* what) {
        if (!ok && stuck.empty()) stuck = what;
        return ok;
    };
    bool ok = step(waitFor("loading thread done", 40000) && waitFor("GAINED FOCUS", 20000), "start");
    // In the corner before the keys: every frame shown after them covers the window whole.
    const bool window = ok && look.Ok() && look.FindWindow("KORVANE");
    if (window) look.MoveToCorner();
    // "press any button" on the loading screen brings the title once its music plays.
    ok = ok && step(testsupport::XdoTap(display, "space") && waitFor("SetCurrentScreen: TitleScreen", 15000), "title") &&
         step(selectRow("OPTIONS"), "OPTIONS row") &&
         step(tap("Return") && waitFor("SetCurrentScreen: SettingsScreen"), "options screen") &&
         step(selectRow("KEYBOARD"), "KEYBOARD row") &&
         step(tap("Return") && shown("SetCurrentScreen: ButtonMappingScreen"), "keyboard page");
    if (ok && window) page = Take(look, display, "keyboard");
    ok = ok && step(tap("Down") && tap("Return"), "capture") &&
         step(shown("narrator queueing up: Press the new button, or the delete key to cancel"), "capture narration");
    if (ok && page.width) capture = Take(look, display, "keyboard-capture");
    ok = ok && step(tap("Escape") && waitFor("WIDE NOTES key mapping, bound to Escape"), "Escape binds") &&
         step(tap("Escape") && waitForNth("SetCurrentScreen: SettingsScreen", 2), "back") &&
         step(selectRow("KEYBOARD"), "back on KEYBOARD") &&
         step(tap("Down") && tap("Down") && tap("Return") && waitFor("SetCurrentScreen: MouseScreen"), "arcade page") &&
         step(tap("space") && waitFor("narrator queueing up: checked"), "check box") &&
         step(testsupport::XdoTap(display, "Escape") && waitForNth("SetCurrentScreen: SettingsScreen", 3), "back 2");
    // The options screen's own way back saves; the run then gets SIGTERM.
    ok = ok && step(testsupport::XdoTap(display, "Escape"), "options back");
    runner.join();
    const std::string text = log();
    if (text.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_TRUE(ok) << "stuck at " << stuck << "\n" << text;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The announcements come just before the screens' own log lines.
    const std::vector<std::string> spoken = {
        "narrator queueing up: keyboard settings, vertical menu with 34 items, selected USE DEFAULTS button, press "
        "[confirmbutton] to activate",
        "narrator queueing up: Press the new button, or the delete key to cancel",
        "WIDE NOTES key mapping, bound to Escape",
        "narrator queueing up: arcade-style controller settings, vertical menu with 22 items, selected ENABLE MOUSE "
        "AXIS INPUT checkbox, not checked, ",
        "SetCurrentScreen: MouseScreen",
        "saving settings",
    };
    size_t at = 0;
    for (const std::string& line : spoken) {
        const size_t where = text.find(line, at);
        ASSERT_NE(where, std::string::npos) << "missing after " << at << ": " << line << "\n" << text;
        at = where + 1;
    }
    const std::string settings = testsupport::ReadFile(dir.Path() / "settings.json");
    EXPECT_NE(settings.find("\"Button4\":{\"key\":36}"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"EnableMouseDirectionalInput\":true"), std::string::npos) << settings;

    ASSERT_GT(page.width, 0) << "the window was never read";
    // The keyboard page's rule at 0.059 of the height over 0.1 to 0.9 of the area.
    EXPECT_GT(page.RuleShare(page.X1(0.1f) + 4, page.X1(0.9f) - 4, page.Y(0.059f)), 0.95);
    EXPECT_LT(page.RuleShare(page.X1(0.92f), page.X1(0.98f), page.Y(0.059f)), 0.2);
    // The capture box (black at 0xCC) over 0.125 to 0.875 of the area and a quarter to three quarters
    // of the height: the rows under it fade, the prompt shows at its middle, rows outside stay.
    const int x0 = page.X1(0.13f), x1 = page.X1(0.3f), y0 = page.Y(0.3f), y1 = page.Y(0.45f);
    EXPECT_GT(page.MaxIn(x0, y0, x1, y1), 100);
    EXPECT_LT(capture.MaxIn(x0, y0, x1, y1), 60);
    EXPECT_GT(capture.MaxIn(capture.X1(0.3f), capture.Y(0.47f), capture.X1(0.7f), capture.Y(0.5f)), 200);
    // The rows below it keep the grey they had on the page (the background behind them is far darker).
    const int belowX0 = page.X1(0.1f), belowX1 = page.X1(0.12f), belowY0 = page.Y(0.8f), belowY1 = page.Y(0.95f);
    EXPECT_GT(page.MaxIn(belowX0, belowY0, belowX1, belowY1), 60);
    EXPECT_GE(capture.MaxIn(belowX0, belowY0, belowX1, belowY1), page.MaxIn(belowX0, belowY0, belowX1, belowY1) - 8)
        << "rows below the box stay";
}

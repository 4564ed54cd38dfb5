// The gizmo turning the demo user track's control points in the running game
// (korvane_smoke's trackdrag mode: the real main loop and render thread, the
// X server's mouse and keys): a click near a point selects it and moves the
// gizmo there; Q, R and a left drag from the y handle 50 pixels right turn every
// following point by one radian about it; the release files "rotate control
// point"; Ctrl+Z says "undo rotate control point" and puts the points back.
// A grab during the drag shows the markers, links, axes, handles and "Slide Mode".
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path DragRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

template <typename Test>
int CountIn(const testsupport::Onlooker& look, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(look.At(x, y)) ? 1 : 0;
    return n;
}

// The match and its groups as strings of their own (empty without a match): a
// match's views would point into the log text, which is often a temporary.
std::vector<std::string> Find(const std::string& log, const std::string& pattern) {
    std::smatch m;
    std::regex_search(log, m, std::regex(pattern));
    return std::vector<std::string>(m.begin(), m.end());
}

}  // namespace

TEST(TrackEditorDragInGame, AClickSelectsAndTheGizmoTurnsTheFollowingPointsWithUndo) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(DragRunFolder() / "Tracks" / "DemoUserTrack")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json",
                           R"({"narration": true, "bloom": false, "motionBlur": false, "windowx": 0, "windowy": 0, "windoww": 1280, "windowh": 720})");
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt",
                                              "race smoke trackdrag: restored", SIGTERM, 240000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=trackdrag"});
    });
    auto log = [&] { return testsupport::ReadFile(dir.Path() / "logs" / "log.txt"); };
    auto xdo = [&](const std::string& command) {
        return std::system(("DISPLAY=" + display + " xdotool " + command).c_str()) == 0;
    };
    const std::string number = "(-?[0-9.e+-]+)";
    bool ok = WaitForLog(dir.Path(), "race smoke trackdrag: ready", 120000);
    testsupport::Onlooker look(display);
    ok = ok && look.Ok() && look.FindWindow("KORVANE");
    int width = 0, height = 0;
    if (ok) look.Size(width, height);
    ok = ok && width == 1280 && height == 720;
    int point = -1;
    float px = 0.0f, py = 0.0f;
    if (ok) {
        const std::vector<std::string> m = Find(log(), "race smoke trackdrag: ready, point ([0-9]+) at " + number + " " + number);
        ok = m.size() == 4;
        if (ok) {
            point = std::stoi(m[1]);
            px = std::stof(m[2]);
            py = std::stof(m[3]);
        }
    }
    // The pointer away first, then, while the game stalls, a move onto the point and
    // a click a few pixels off its projection: they reach the editor together.
    ok = ok && xdo("mousemove " + std::to_string(width - 5) + " " + std::to_string(height - 5)) &&
         WaitForLog(dir.Path(), "race smoke trackdrag: pointer away", 20000);
    ok = ok && xdo("mousemove " + std::to_string(int(px) + 3) + " " + std::to_string(int(py) + 2) + " click 1");
    testsupport::WriteFile(dir.Path() / "trackdrag-clicked", "clicked");
    ok = ok && WaitForLog(dir.Path(), "race smoke trackdrag: selected " + std::to_string(point) + ",", 20000);
    float handles[3][2] = {};
    if (ok) {
        const std::vector<std::string> m = Find(log(), "selected [0-9]+, handles " + number + " " + number + " " + number + " " +
                                              number + " " + number + " " + number);
        ok = m.size() == 7;
        for (int i = 0; ok && i < 3; ++i) {
            handles[i][0] = std::stof(m[1 + 2 * i]);
            handles[i][1] = std::stof(m[2 + 2 * i]);
        }
    }
    ok = ok && testsupport::XdoTap(display, "q r") &&
         WaitForLog(dir.Path(), "race smoke trackdrag: slide on", 10000) &&
         WaitForLog(dir.Path(), "race smoke trackdrag: rotate mode", 10000);
    const int hx = int(handles[1][0]), hy = int(handles[1][1]);
    ok = ok && xdo("mousemove " + std::to_string(hx) + " " + std::to_string(hy) + " mousedown 1 sleep 0.3 mousemove " +
                   std::to_string(hx + 50) + " " + std::to_string(hy)) &&
         WaitForLog(dir.Path(), "race smoke trackdrag: dragging", 20000);
    int yellow = 0, links = 0, axes[3] = {0, 0, 0}, slide = 0;
    if (ok) {
        look.Grab(width, height);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/track-drag.xwd").c_str());
        yellow = CountIn(look, 0, 0, width, height, [](const testsupport::Rgb& c) { return c.r > 200 && c.g > 200 && c.b < 60; });
        links = CountIn(look, 0, 0, width, height,
                        [](const testsupport::Rgb& c) { return c.g > 200 && c.r > 140 && c.r < 215 && c.b > 140 && c.b < 215; });
        for (int i = 0; i < 3; ++i)
            axes[i] = CountIn(look, int(handles[i][0]) - 6, int(handles[i][1]) - 6, int(handles[i][0]) + 7,
                              int(handles[i][1]) + 7, [i](const testsupport::Rgb& c) {
                                  const int v[3] = {c.r, c.g, c.b};
                                  for (int k = 0; k < 3; ++k)
                                      if (k == i ? v[k] < 200 : v[k] > 60) return false;
                                  return true;
                              });
        slide = CountIn(look, 640, 648, 760, 664, [](const testsupport::Rgb& c) { return c.Sum() > 450; });
    }
    ok = ok && xdo("mouseup 1") && WaitForLog(dir.Path(), "race smoke trackdrag: turned", 20000);
    ok = ok && testsupport::XdoTap(display, "ctrl+z") &&
         WaitForLog(dir.Path(), "narrator queueing up: undo rotate control point", 10000);
    runner.join();
    const std::string text = log();
    if (text.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(ok) << text << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(text.find("track edit: rotate control point"), std::string::npos);
    const std::vector<std::string> turned = Find(text, "trackdrag: turned, error " + number);
    ASSERT_EQ(turned.size(), 2u) << text;
    EXPECT_LT(std::stof(turned[1]), 0.05f) << "every following point turned by one radian about the selected one";
    const std::vector<std::string> restored = Find(text, "trackdrag: restored, error " + number);
    ASSERT_EQ(restored.size(), 2u) << text;
    EXPECT_LT(std::stof(restored[1]), 1e-4f);
    EXPECT_GT(yellow, 20) << "yellow markers";
    EXPECT_GT(links, 20) << "green links";
    // The squares overlap where the axes meet on the screen (z is drawn over y here).
    for (int i = 0; i < 3; ++i) EXPECT_GT(axes[i], 20) << "the handle of axis " << i;
    EXPECT_GT(slide, 20) << "Slide Mode";
    EXPECT_EQ(text.find("OPENGL ERROR"), std::string::npos);
}

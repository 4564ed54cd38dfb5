// The transform gizmo in the running game: korvane_smoke's gizmo mode pauses a
// Velkaron race, makes the track editor current and stands a gizmo above the
// track point its camera orbits; the window then shows the three axis lines, the
// handle squares at their ends and the mode label.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path GizmoRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

struct Spot {
    float x = 0.0f, y = 0.0f;
};

// Pixels of the square of side 2r + 1 around (x, y) that pass the test.
template <typename Test>
int CountAround(const testsupport::Onlooker& look, Spot at, int r, Test test) {
    int n = 0;
    for (int y = static_cast<int>(at.y) - r; y <= static_cast<int>(at.y) + r; ++y)
        for (int x = static_cast<int>(at.x) - r; x <= static_cast<int>(at.x) + r; ++x) n += test(look.At(x, y)) ? 1 : 0;
    return n;
}

// Pure axis colours: one channel lit, the other two dark.
bool AxisColour(const testsupport::Rgb& c, int axis) {
    const int v[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (i == axis ? v[i] < 200 : v[i] > 60) return false;
    return true;
}

// The small label's glyphs: light grey to white.
bool LabelLit(const testsupport::Rgb& c) { return c.r > 120 && c.g > 120 && c.b > 120; }

}  // namespace

TEST(GizmoEndToEnd, TheTrackEditorsCameraShowsTheGizmoOverTheRace) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(GizmoRunFolder() / "Songs" / "Velkaron")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"bloom": false, "motionBlur": false, "windowx": 0, "windowy": 0, "windoww": 1280, "windowh": 720})");
    const fs::path release = dir.Path() / "release-gizmo";
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil(
            {testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "never printed", SIGTERM, 240000,
            {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=gizmo",
             "KORVANE_SMOKE_GIZMO_RELEASE=" + release.string()});
    });
    const bool shown = WaitForLog(dir.Path(), "race smoke gizmo: shown", 120000);
    // Where the game says it drew the gizmo, in window pixels.
    Spot centre, handles[3];
    float eyeDistance = 0.0f, eyeHeight = 0.0f;
    bool parsed = false;
    if (shown) {
        const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
        const std::string number = "(-?[0-9.e+-]+)";
        const std::regex line("race smoke gizmo: shown, centre " + number + " " + number + ", handles " + number + " " +
                              number + " " + number + " " + number + " " + number + " " + number + ", eye distance " +
                              number + ", eye height " + number);
        std::smatch m;
        if (std::regex_search(log, m, line)) {
            parsed = true;
            centre = {std::stof(m[1]), std::stof(m[2])};
            for (int i = 0; i < 3; ++i) handles[i] = {std::stof(m[3 + 2 * i]), std::stof(m[4 + 2 * i])};
            eyeDistance = std::stof(m[9]);
            eyeHeight = std::stof(m[10]);
        }
    }
    testsupport::Onlooker look(display);
    const bool found = parsed && look.Ok() && look.FindWindow("KORVANE");
    int width = 0, height = 0;
    bool seen = false;
    if (found) {
        look.MoveToCorner();
        look.Size(width, height);
        // The moved window shows again at its next frame: look until the x handle is there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!seen && std::chrono::steady_clock::now() < until) {
            look.Grab(width, height);
            seen = CountAround(look, handles[0], 3, [](const testsupport::Rgb& c) { return AxisColour(c, 0); }) > 40;
        }
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/gizmo.xwd").c_str());
    }
    // The checks read the grab taken above; the game may go now.
    testsupport::WriteFile(release, "go");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(shown) << log;
    ASSERT_TRUE(parsed) << log;
    ASSERT_TRUE(found) << "no window";
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    EXPECT_TRUE(seen) << "no red handle at " << handles[0].x << " " << handles[0].y;
    // The editor camera of the track editor: its zoom (150) from the point it orbits.
    EXPECT_NEAR(eyeDistance, 150.0f, 0.5f);
    EXPECT_GT(eyeHeight, 50.0f) << "the orbited camera looks down on the track";
    EXPECT_NE(log.find("race smoke gizmo: done"), std::string::npos) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto axis = [i](const testsupport::Rgb& c) { return AxisColour(c, i); };
        // The handle: a square of 0.015 H (10.8 pixels) in the axis colour at the line's end.
        EXPECT_GE(CountAround(look, handles[i], 4, axis), 75);
        // The axis line: its colour two thirds of the way from the centre to the handle.
        const Spot on{centre.x + (handles[i].x - centre.x) * 2.0f / 3.0f,
                      centre.y + (handles[i].y - centre.y) * 2.0f / 3.0f};
        EXPECT_GE(CountAround(look, on, 1, axis), 1) << "no line at " << on.x << " " << on.y;
    }
    // "Translation" 0.04 H below the handles' mean.
    const Spot label{(handles[0].x + handles[1].x + handles[2].x) / 3.0f,
                     (handles[0].y + handles[1].y + handles[2].y) / 3.0f + 0.04f * static_cast<float>(height)};
    int lit = 0;
    for (int y = static_cast<int>(label.y); y < static_cast<int>(label.y) + 12; ++y)
        for (int x = static_cast<int>(label.x); x < static_cast<int>(label.x) + 60; ++x) lit += LabelLit(look.At(x, y)) ? 1 : 0;
    EXPECT_GE(lit, 20) << "no label at " << label.x << " " << label.y;
}

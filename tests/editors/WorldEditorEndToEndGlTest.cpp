// A new user track's scenery built as a new user would: the world editor,
// set pieces chosen in its list with the mouse and inserted with Enter, undone
// and redone, grouped, copied to the X clipboard and saved with the track; the
// window shows the selection.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/NewTrackRun.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

// A left click at a point of the game's window, as a player clicks.
bool ClickInWindow(const std::string& display, int x, int y) {
    const std::string command = "DISPLAY=" + display + " xdotool search --name KORVANE mousemove --window %1 " +
                                std::to_string(x) + " " + std::to_string(y) +
                                " sleep 0.1 mousedown 1 sleep 0.05 mouseup 1 sleep 0.13 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool SelectedBoxColour(const testsupport::Rgb& c) { return c.r > 235 && c.g > 235 && c.b > 100 && c.b < 155; }

}  // namespace

TEST(WorldEditorEndToEnd, ANewTracksSceneryIsInsertedGroupedCopiedAndSaved) {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xclip";
    testsupport::NewTrackRun run;
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const std::string say = "narrator queueing up: ";
    const std::string last = say + "editor exited";
    run.Launch(R"({"narration": true})", last);
    const std::string display = run.Display();
    auto step = [&](const char* keys, const std::string& want) { return run.Step(keys, want); };
    const fs::path file = run.Dir() / "Tracks" / "bitrack" / "track.json";
    bool ok = run.CreateTrack("bitrack");
    ok = ok && step("F7", say + "world editor");

    // The window as the game made it: the list's first row lies at the right,
    // 0.025 to 0.04 of the height down (in the centred 16:10 area).
    testsupport::Onlooker look(display);
    int width = 0, height = 0;
    if (ok && look.Ok() && look.FindWindow("KORVANE")) look.Size(width, height);
    ok = ok && width > 0 && height > 0;
    const int areaWidth = static_cast<int>(1.6 * height);
    const int listLeft = static_cast<int>(areaWidth * 0.85) + static_cast<int>(width * 0.5 - areaWidth * 0.5);
    const int firstRowY = static_cast<int>(height * 0.0325);
    ok = ok && ClickInWindow(display, listLeft + 20, firstRowY);
    // The insert says nothing: its undo and redo show it was filed.
    ok = ok && testsupport::XdoTap(display, "Return") && step("ctrl+z", say + "undo insert new object") &&
         step("ctrl+y", say + "redo insert new object");
    // A new track's road is a world object of its own (its track model), which
    // Ctrl+A would take in too: the two inserted pieces are of one type.
    ok = ok && testsupport::XdoTap(display, "Up Return") && step("ctrl+alt+a shift+ctrl+g", say + "grouped\n");
    ok = ok && step("ctrl+c", say + "Copied");
    std::string clipboard;
    if (ok) clipboard = testsupport::CommandOutput("DISPLAY=" + display + " xclip -o -selection clipboard 2>/dev/null");
    ok = ok && step("ctrl+s", say + "Saved");
    nlohmann::json saved;
    if (ok) saved = nlohmann::json::parse(testsupport::ReadFile(file), nullptr, false);

    // The selection as drawn: the selected object's box, the other's, and the label.
    int boxPixels = 0, labelPixels = 0;
    const int labelX = static_cast<int>(0.555 * height) + static_cast<int>(width * 0.5 - areaWidth * 0.5);
    const int labelY = static_cast<int>(0.82 * height);
    if (ok) {
        look.Grab(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) boxPixels += SelectedBoxColour(look.At(x, y)) ? 1 : 0;
        for (int y = labelY; y < labelY + static_cast<int>(0.03 * height); ++y)
            for (int x = labelX; x < labelX + static_cast<int>(0.15 * height); ++x) {
                const testsupport::Rgb c = look.At(x, y);
                labelPixels += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
            }
        run.Capture("world-editor");
    }
    ok = ok && step("Escape", last);
    const std::string log = run.Finish();
    if (testsupport::NewTrackRun::NoGlWindow(log)) GTEST_SKIP() << "no OpenGL 3.3 window";
    run.ReportFailedSteps(log);
    ASSERT_TRUE(ok) << log << run.Result().output;
    EXPECT_EQ(run.Result().exitCode, 0) << run.Result().output;
    EXPECT_EQ(log.find("Exception"), std::string::npos);

    // The X clipboard: a compact array of the two objects, both of group 0.
    EXPECT_EQ(clipboard.find('\n'), std::string::npos) << clipboard;
    const nlohmann::json copied = nlohmann::json::parse(clipboard, nullptr, false);
    ASSERT_TRUE(copied.is_array()) << clipboard;
    ASSERT_EQ(copied.size(), 2u) << clipboard;
    for (const auto& object : copied) EXPECT_EQ(object["Groups"], nlohmann::json::array({0})) << object.dump();

    // The track file: the same two objects, grouped, beside the track's road.
    ASSERT_TRUE(saved.is_object()) << "track.json does not parse";
    const nlohmann::json& world = saved["world"];
    nlohmann::json indices = nlohmann::json::array();
    std::vector<nlohmann::json> pieces;
    for (size_t i = 0; i < world["objects"].size(); ++i) {
        if (world["objects"][i].value("typename", "") == "Modular Track Combo 1 (testing)") continue;
        indices.push_back(i);
        pieces.push_back(world["objects"][i]);
    }
    ASSERT_EQ(pieces.size(), 2u) << world.dump();
    EXPECT_EQ(world["Groups"], nlohmann::json::array({{{"Indices", indices}}})) << world.dump();
    for (int i = 0; i < 2; ++i) {
        nlohmann::json written = copied[i];
        written.erase("Groups");
        EXPECT_EQ(written, pieces[static_cast<size_t>(i)]);
    }

    EXPECT_GT(boxPixels, 20) << "no selected box drawn";
    EXPECT_GT(labelPixels, 10) << "no \"selected: \" label at " << labelX << " " << labelY;
}

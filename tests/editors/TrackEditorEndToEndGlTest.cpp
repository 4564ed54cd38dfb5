// A new user track's spline edited as a new user would: the track editor's
// menus, the advanced editor switched on, a point inserted, undone and redone,
// a range mirrored and put back, saved, and the track opened again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/NewTrackRun.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

nlohmann::json ReadTrack(const fs::path& file) {
    return nlohmann::json::parse(testsupport::ReadFile(file), nullptr, false);
}

size_t SplinePoints(const nlohmann::json& j) {
    if (!j.is_object() || !j.contains("track") || !j["track"].contains("splinePoints")) return 0;
    return j["track"]["splinePoints"].size();
}

}  // namespace

TEST(TrackEditorEndToEnd, ANewTracksSplineIsEditedUndoneMirroredSavedAndReopened) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true})");
    const std::string display = server.Display();
    // The run ends once the reopened track shows the mode as saved (the drop-down
    // opens on the row it was left on).
    const std::string last = "selected Advanced Editor checkbox, checked";

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt", last, SIGTERM,
                                              300000, {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    auto capture = [&](const char* name) {
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/" + name + ".xwd").c_str());
    };
    const fs::path file = dir.Path() / "Tracks" / "bctrack" / "track.json";
    bool ok = testsupport::CreateTrackAndOpenSongEditor(steps, dir.Path(), "bctrack");
    ok = ok && step("F6", "narrator queueing up: track editor") &&
         step("Alt_L", "narrator queueing up: horizontal menu with ") && step("Alt_L", "exited menu");
    // A new track has the advanced editor off: the second row turns it on. Its
    // generated track would be made again at the next load: the first row turns
    // that off, so the hand-made points stay.
    ok = ok && step("alt+e", "narrator queueing up: Edit Track menu. ") &&
         step("Return", "narrator queueing up: not checked") &&
         step("Down", "selected Advanced Editor checkbox, not checked") &&
         step("Return", "narrator queueing up: checked");
    if (ok) capture("track-editor-menu");
    ok = ok && step("Escape", "narrator queueing up: horizontal menu with 6 items, selected Edit Track") &&
         step("Escape", "narrator queueing up: exited menu");
    ok = ok && step("ctrl+s", "narrator queueing up: Saved");
    nlohmann::json first;
    if (ok) first = ReadTrack(file);
    ok = ok && step("e", "track edit: insert control point (5 control points)") &&
         step("ctrl+z", "narrator queueing up: undo insert control point") &&
         step("ctrl+y", "narrator queueing up: redo insert control point") &&
         step("m", "narrator queueing up: select a range first") &&
         step("shift+j m", "track edit: mirror (5 control points)") && step("m", "track edit: mirror (5 control points)");
    if (ok) capture("track-editor-mirrored");
    ok = ok && step("ctrl+s", "narrator queueing up: Saved");
    nlohmann::json second;
    if (ok) second = ReadTrack(file);
    // Out to the track list and into the track again.
    ok = ok && step("Escape", "narrator queueing up: editor exited") && step(nullptr, "frame shown: race") &&
         step("Down Down Return", "SetCurrentScreen: SongSelectionScreen") &&
         step(nullptr, "frame shown: SongSelectionScreen") && step("Return", "narrator queueing up: race options.") && step("Return", "SetCurrentScreen: SongLoadingScreen") &&
         step(nullptr, "StartSong()", 60000) && step(nullptr, "narrator queueing up: song editor", 30000) &&
         step("ctrl+s", "narrator queueing up: Saved");
    nlohmann::json third;
    if (ok) third = ReadTrack(file);
    ok = ok && step("F6", "narrator queueing up: track editor") && step("alt+e", last);
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(ok) << log << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    // The bar: File, View, Play and the editor's three; no "Track Parameters".
    const std::string sixItems = "narrator queueing up: horizontal menu with 6 items";
    const size_t bar = log.find("narrator queueing up: horizontal menu with ");
    EXPECT_EQ(log.compare(bar, sixItems.size(), sixItems), 0) << log.substr(bar, 120);
    EXPECT_NE(log.find("Edit Track menu. vertical menu with 33 items"), std::string::npos);

    ASSERT_TRUE(first.is_object());
    ASSERT_TRUE(second.is_object());
    ASSERT_TRUE(third.is_object());
    EXPECT_EQ(SplinePoints(first), 4u);
    EXPECT_EQ(first.value("AdvancedSplineEditor", false), true);
    EXPECT_EQ(SplinePoints(second), 5u);
    EXPECT_EQ(second.value("AdvancedSplineEditor", false), true);
    EXPECT_EQ(second.value("TrackSplineAutogen", true), false);
    // Mirrored and mirrored back: the inserted point sits on the straight track.
    for (const auto& point : second["track"]["splinePoints"]) EXPECT_NEAR(point.value("x", 1.0), 0.0, 1e-3) << point.dump();
    // Saved again after the reload: the same points and the same mode.
    EXPECT_EQ(third["track"]["splinePoints"], second["track"]["splinePoints"]);
    EXPECT_EQ(third.value("AdvancedSplineEditor", false), true);
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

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
    testsupport::NewTrackRun run;
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    // The run ends once the reopened track shows the mode as saved (the drop-down
    // opens on the row it was left on).
    const std::string last = "selected Advanced Editor checkbox, checked";
    run.Launch(R"({"narration": true})", last);
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return run.Step(keys, want, ms); };
    const fs::path file = run.Dir() / "Tracks" / "bctrack" / "track.json";
    bool ok = run.CreateTrack("bctrack");
    ok = ok && step("F6", "narrator queueing up: track editor") &&
         step("Alt_L", "narrator queueing up: horizontal menu with ") && step("Alt_L", "exited menu");
    // A new track has the advanced editor off: the second row turns it on. Its
    // generated track would be made again at the next load: the first row turns
    // that off, so the hand-made points stay.
    ok = ok && step("alt+e", "narrator queueing up: Edit Track menu. ") &&
         step("Return", "narrator queueing up: not checked") &&
         step("Down", "selected Advanced Editor checkbox, not checked") &&
         step("Return", "narrator queueing up: checked");
    if (ok) run.Capture("track-editor-menu");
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
    if (ok) run.Capture("track-editor-mirrored");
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
    const std::string log = run.Finish();
    if (testsupport::NewTrackRun::NoGlWindow(log)) GTEST_SKIP() << "no OpenGL 3.3 window";
    run.ReportFailedSteps(log);
    ASSERT_TRUE(ok) << log << run.Result().output;
    EXPECT_EQ(run.Result().exitCode, 0) << run.Result().output;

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

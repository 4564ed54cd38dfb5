// The world editor's menus in the real game, as a new user finds them: a new
// track, the world editor, the Groups menu by its Alt key, over to Edit World,
// down to Toggle Water, on to the Environment menu's first entry, then a save
// that writes both into the track's world block.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "support/NewTrackRun.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(WorldEditorMenusEndToEnd, MenusAreReachedByKeysAndTheirChoicesSaved) {
    testsupport::NewTrackRun run;
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const std::string last = "narrator queueing up: Snippets menu. ";
    run.Launch(R"({"narration": true})", last);
    auto step = [&](const char* keys, const std::string& want) { return run.Step(keys, want); };
    const fs::path file = run.Dir() / "Tracks" / "wmtrack" / "track.json";
    bool ok = run.CreateTrack("wmtrack");
    ok = ok && step("F7", "narrator queueing up: world editor") &&
         step("alt+g", "narrator queueing up: Groups menu. vertical menu with 3 items") &&
         step("Left", "narrator queueing up: Edit World menu. vertical menu with 18 items");
    if (ok) run.Capture("world-edit-menu");
    // Toggle Water is the fourteenth row.
    ok = ok && step("Down Down Down Down Down Down Down Down Down Down Down Down Down", "Toggle Water button") &&
         step("Return", "narrator queueing up: water on");
    ok = ok && step("alt+g", "narrator queueing up: Groups menu. ") &&
         step("Right", "narrator queueing up: Track Objects menu. vertical menu with 19 items") &&
         step("Right", "narrator queueing up: Color menu. ");
    if (ok) run.Capture("world-color-menu");
    ok = ok && step("Right", "narrator queueing up: Material menu. ") &&
         step("Right", "narrator queueing up: Environment menu. ");
    ok = ok && step("Return ctrl+s", "narrator queueing up: Saved") && step("alt+s", last);
    const std::string log = run.Finish();
    if (testsupport::NewTrackRun::NoGlWindow(log)) GTEST_SKIP() << "no OpenGL 3.3 window";
    run.ReportFailedSteps(log);
    ASSERT_TRUE(ok) << log << run.Result().output;
    EXPECT_EQ(run.Result().exitCode, 0) << run.Result().output;

    const nlohmann::json track = nlohmann::json::parse(testsupport::ReadFile(file), nullptr, false);
    ASSERT_TRUE(track.is_object());
    const nlohmann::json& world = track["world"];
    EXPECT_EQ(world.value("ShowWater", false), true) << world.dump();
    // The environments in name order: the first is the game's first by name.
    EXPECT_EQ(world.value("EnvironmentName", ""), "Cinderfall") << world.dump();
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

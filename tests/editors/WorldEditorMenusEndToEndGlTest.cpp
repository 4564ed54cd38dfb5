// The world editor's menus in the real game, as a new user finds them: a new
// track, the world editor, the Groups menu by its Alt key, over to Edit World,
// down to Toggle Water, on to the Environment menu's first entry, then a save
// that writes both into the track's world block.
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

TEST(WorldEditorMenusEndToEnd, MenusAreReachedByKeysAndTheirChoicesSaved) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true})");
    const std::string display = server.Display();
    const std::string last = "narrator queueing up: Snippets menu. ";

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
    const fs::path file = dir.Path() / "Tracks" / "wmtrack" / "track.json";
    bool ok = testsupport::CreateTrackAndOpenSongEditor(steps, dir.Path(), "wmtrack");
    ok = ok && step("F7", "narrator queueing up: world editor") &&
         step("alt+g", "narrator queueing up: Groups menu. vertical menu with 3 items") &&
         step("Left", "narrator queueing up: Edit World menu. vertical menu with 18 items");
    if (ok) capture("world-edit-menu");
    // Toggle Water is the fourteenth row.
    ok = ok && step("Down Down Down Down Down Down Down Down Down Down Down Down Down", "Toggle Water button") &&
         step("Return", "narrator queueing up: water on");
    ok = ok && step("alt+g", "narrator queueing up: Groups menu. ") &&
         step("Right", "narrator queueing up: Track Objects menu. vertical menu with 19 items") &&
         step("Right", "narrator queueing up: Color menu. ");
    if (ok) capture("world-color-menu");
    ok = ok && step("Right", "narrator queueing up: Material menu. ") &&
         step("Right", "narrator queueing up: Environment menu. ");
    ok = ok && step("Return ctrl+s", "narrator queueing up: Saved") && step("alt+s", last);
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(ok) << log << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    const nlohmann::json track = nlohmann::json::parse(testsupport::ReadFile(file), nullptr, false);
    ASSERT_TRUE(track.is_object());
    const nlohmann::json& world = track["world"];
    EXPECT_EQ(world.value("ShowWater", false), true) << world.dump();
    // The environments in name order: the first is the game's first by name.
    EXPECT_EQ(world.value("EnvironmentName", ""), "Cinderfall") << world.dump();
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

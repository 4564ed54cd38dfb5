// World edits in the running game: korvane_smoke's worldedit mode pauses the
// demo user track, makes the world editor current and inserts, groups, moves,
// keys, deletes, undoes and redoes world objects while the world is drawn, then
// saves the track and reads its world back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

// A copy of the laid-out run folder (the run saves a track into it), less its
// logs, saves and settings.
void CopyRunFolder(const fs::path& dir) {
    const fs::path run = fs::path(KORVANE_BINARY).parent_path() / "run";
    for (const fs::directory_entry& entry : fs::directory_iterator(run)) {
        const std::string name = entry.path().filename().string();
        if (name == "logs" || name == "saves" || name == "settings.json") continue;
        if (name == "Tracks")
            fs::copy(entry.path(), dir / name, fs::copy_options::recursive);
        else
            fs::create_symlink(entry.path(), dir / name);
    }
}

}  // namespace

TEST(WorldEditEndToEnd, ObjectsAreInsertedGroupedKeyedDeletedUndoneSavedAndReadBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir dir;
    CopyRunFolder(dir.Path());
    ASSERT_TRUE(fs::is_directory(dir.Path() / "Tracks" / "DemoUserTrack")) << "the run folder is not laid out";
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    const fs::path file = dir.Path() / "Tracks" / "DemoUserTrack" / "track.json";
    const std::string before = testsupport::ReadFile(file);
    // A display of its own: on the shared one another test's new window can take
    // the keyboard focus for good, and the game waits for focus before the song starts.
    testsupport::NestedXServer server(1280, 720);
    ASSERT_FALSE(server.Display().empty()) << "no display of its own";
    std::vector<std::string> env = {"DISPLAY=" + server.Display(), "KORVANE_SMOKE_RACE=worldedit", "KORVANE_AUDIO=null"};
    if (const char* hold = std::getenv("KORVANE_SMOKE_HOLD_MS")) env.push_back(std::string("KORVANE_SMOKE_HOLD_MS=") + hold);
    const testsupport::RunResult result = testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true, env);
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(log.find("world edit smoke: "), std::string::npos) << log;
    EXPECT_NE(log.find("race smoke world edit: added 2, group 2, reload equal 1"), std::string::npos) << log;
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // What the editor said, in order.
    const std::string missing = testsupport::FirstMissingInOrder(
        log, {"narrator queueing up: world editor", "narrator queueing up: grouped",
              "narrator queueing up: undo delete object", "narrator queueing up: redo delete object",
              "narrator queueing up: undo delete object"});
    EXPECT_EQ(missing, "") << log;

    // The saved world: the two inserted objects, keyed at beat 8, in one group.
    const nlohmann::json track = nlohmann::json::parse(testsupport::ReadFile(file), nullptr, false);
    ASSERT_TRUE(track.is_object()) << "track.json does not parse";
    EXPECT_NE(testsupport::ReadFile(file), before);
    const nlohmann::json& world = track["world"];
    ASSERT_TRUE(world["Groups"].is_array());
    ASSERT_EQ(world["Groups"].size(), 1u) << world["Groups"].dump();
    const nlohmann::json& indices = world["Groups"][0]["Indices"];
    ASSERT_EQ(indices.size(), 2u);
    for (const auto& index : indices) {
        const nlohmann::json& object = world["objects"][index.get<size_t>()];
        EXPECT_NE(object["position"].dump().find("8"), std::string::npos) << object.dump();
    }
}

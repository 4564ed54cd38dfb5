// A new player's track in the real game: its world block chooses an
// environment, the world editor shows its bar and world parameters, a typed
// colour key lands in the saved block.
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
using nlohmann::json;
using testsupport::WaitForLog;

namespace {

// Reads the block from disk at the time of the call. Unreadable JSON or a missing block gives a
// text value instead of an exception, so the contains() checks fail and print that text.
json TrackWorldBlock(const fs::path& dir) {
    const json track = json::parse(testsupport::ReadFile(dir / "Tracks" / "batrack" / "track.json"), nullptr, false);
    return track.is_object() && track.contains("world") ? track["world"] : json("no world block");
}


}  // namespace

TEST(WorldBlockEndToEnd, ANewTracksWorldTakesATypedColourKey) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const fs::path run = testsupport::GameRunFolder();
    ASSERT_TRUE(fs::is_regular_file(run / "Objects" / "SetPieces.json")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true})");
    const std::string display = server.Display();

    testsupport::RunResult result;
    // The game runs on its own thread until the log reports the save, or for five minutes at most.
    // No assertion or early return may come between here and the join: destroying a std::thread
    // that is still joinable ends the whole test program. That is why failures are gathered in
    // `ok`.
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "narrator queueing up: Saved", SIGTERM, 300000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    // Sends the keys and waits for `want` in the log; null keys only wait.
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    const std::string say = "narrator queueing up: ";

    // From here each step runs only if the ones before it succeeded, so no keys go to a screen
    // that never came up. The window needs the focus before it can receive any.
    bool ok = WaitForLog(dir.Path(), "loading thread done", 60000) && WaitForLog(dir.Path(), "GAINED FOCUS", 20000);
    ok = ok && step("space", "SetCurrentScreen: TitleScreen") &&
         step("Down Return", "SetCurrentScreen: SongSelectionScreen") &&
         testsupport::WaitForAfterNth(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 1,
                                      "frame shown: SongSelectionScreen\n", 15000);
    // The name typed here fixes the folder, Tracks/batrack, that TrackWorldBlock reads.
    ok = ok && step("F2", say + "editor menu.") && step("Return", say + "ENTER A NAME FOR THE NEW TRACK") &&
         step("b a t r a c k Return", say + "set to batrack") && step("Return", say + "race options.");
    json created;
    // Read before the editor opens, because the save at the end rewrites the same file and the two
    // blocks are compared.
    if (ok) created = TrackWorldBlock(dir.Path());
    ok = ok && step("Return", "SetCurrentScreen: SongLoadingScreen") && step(nullptr, "StartSong()", 60000) &&
         step(nullptr, say + "song editor", 30000);

    ok = ok && step("F7", say + "world editor");
    // The bar: the editors' four menus and the world's eight, walked through.
    ok = ok && step("Alt_L", say + "horizontal menu with 12 items, selected File, Alt F.");
    // File is already selected when the bar opens, so eleven presses of Right visit the remaining
    // items of the twelve.
    for (const char* label : {"View, Alt V", "Play, Alt P", "Track Parameters, Alt T", "Edit World", "Groups, Alt G",
                              "Track Objects", "Color", "Material", "Environment", "Skybox", "Snippets, Alt S"})
        ok = ok && step("Right", say + "horizontal menu with 12 items, selected " + label);
    ok = ok && step("Alt_L", "frame shown: ");
    ok = ok && step("Home Tab Right Right Right", say + "parameter 3 World Color Override value ");
    ok = ok && step("Up Up Up Up Up Up Up Up Return", say + "INSERT NEW World Color Override VALUE");
    // A screenshot is taken only when the variable names a folder. It has no influence on the
    // result of the test.
    if (ok)
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/world-editor-prompt.xwd").c_str());
    // Eight BackSpaces are enough to clear a colour of eight hex digits. The new text ff000080
    // means red 1, green 0, blue 0 and alpha 128 / 255, the values checked in the saved key.
    ok = ok && step("BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace "
                    "f f 0 0 0 0 8 0 Return",
                    "frame shown: ");
    if (ok)
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/world-editor.xwd").c_str());
    // This message also ends the game, as the runner sends SIGTERM once it appears, so no step can
    // follow.
    ok = ok && step("ctrl+s", say + "Saved");
    // `result` belongs to the runner thread until this returns, and the log is complete only after
    // the game has ended.
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    // Comes before the failures are reported: without a window the steps fail too, and that should
    // count as a skip.
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    ASSERT_TRUE(created.contains("EnvironmentName")) << created.dump();
    const std::string environment = created["EnvironmentName"];
    // Neither of these two built-in environments may come out of the random choice for a new
    // track.
    EXPECT_NE(environment, "Simdeck");
    EXPECT_NE(environment, "Dark");
    const json saved = TrackWorldBlock(dir.Path());
    EXPECT_EQ(saved.value("EnvironmentName", ""), environment) << saved.dump();
    ASSERT_TRUE(saved.contains("WorldReplaceColor")) << saved.dump();
    const json& keys = saved["WorldReplaceColor"];
    ASSERT_EQ(keys.size(), 1u) << keys.dump();
    EXPECT_DOUBLE_EQ(keys[0]["p"].get<double>(), 4.0);
    const json& v = keys[0]["v"];
    ASSERT_EQ(v.size(), 4u);
    EXPECT_DOUBLE_EQ(v[0].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(v[1].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(v[2].get<double>(), 0.0);
    EXPECT_NEAR(v[3].get<double>(), 128.0 / 255.0, 1e-4);
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

// A modder's set pieces in the real game: a new track gets a world chosen over
// what is loaded (nothing to choose from at first), a SetPieces.json put in its
// folder comes with it when it loads, the next new track's world is chosen
// over those set pieces as another process chooses it, and loading that track
// lets the first one's set pieces go.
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
#include "world/WorldTestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::WaitForLog;

namespace {

// Three environments and three skyboxes: both draws of a random world happen.
constexpr const char* kModderSetPieces =
    R"({"SetPieces": [{"Name": "Dune Arch"}, {"Name": "Dune Sky", "IsSkybox": true},)"
    R"( {"Name": "Dusk Sky", "IsSkybox": true}, {"Name": "Storm Sky", "IsSkybox": true}],)"
    R"( "Environments": [{"Name": "Dunes"}, {"Name": "Mesa"}, {"Name": "Reef"}]})";

// The world a new track of that name gets over the game's own set pieces and,
// when given, one track's file: worked out here, in another process than the game's.
json ExpectedWorld(const std::string& name, const fs::path& trackSetPieces) {
    WorldFixture world(true);
    LoadSetPiecesJson((testsupport::GameRunFolder() / "Objects" / "SetPieces.json").string(), "");
    if (!trackSetPieces.empty()) LoadSetPiecesJson(trackSetPieces.string(), "track");
    return WorldEditor::RandomWorldJson(name);
}

json TrackWorld(const fs::path& dir, const std::string& name) {
    const json track = json::parse(testsupport::ReadFile(dir / "Tracks" / name / "track.json"), nullptr, false);
    return track.is_object() && track.contains("world") ? track["world"] : json("no world block");
}


}  // namespace

TEST(WorldRegistryEndToEnd, ATracksSetPiecesChooseTheNextNewWorldAndGoWithTheNextLoad) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true})");
    const std::string display = server.Display();

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "narrator queueing up: Saved", SIGTERM, 300000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    auto newTrack = [&](const std::string& name) {
        std::string typed;
        for (char c : name) typed += std::string(1, c) + " ";
        return step("F2", "narrator queueing up: editor menu.") &&
               step("Return", "narrator queueing up: ENTER A NAME FOR THE NEW TRACK") &&
               step((typed + "Return").c_str(), "narrator queueing up: set to " + name) &&
               step("Return", "narrator queueing up: race options.");
    };
    auto openIt = [&] {
        return step("Return", "SetCurrentScreen: SongLoadingScreen") && step(nullptr, "StartSong()", 60000) &&
               step(nullptr, "narrator queueing up: song editor", 30000);
    };
    bool ok = WaitForLog(dir.Path(), "loading thread done", 60000) && WaitForLog(dir.Path(), "GAINED FOCUS", 20000);
    ok = ok && step("space", "SetCurrentScreen: TitleScreen") &&
         step("Down Return", "SetCurrentScreen: SongSelectionScreen") &&
         testsupport::WaitForAfterNth(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 1,
                                      "frame shown: SongSelectionScreen\n", 15000);
    // The first track: its world is chosen before its set pieces exist.
    ok = ok && newTrack("bxtrack");
    json firstWorld;
    const fs::path modderFile = dir.Path() / "Tracks" / "bxtrack" / "SetPieces.json";
    if (ok) {
        firstWorld = TrackWorld(dir.Path(), "bxtrack");
        testsupport::WriteFile(modderFile, kModderSetPieces);
    }
    ok = ok && openIt();
    // Out of the editor and the race, back to the list.
    ok = ok && step("Escape", "narrator queueing up: editor exited");
    bool onQuit = false;
    for (int i = 0; ok && i < 3 && !onQuit; ++i) onQuit = step("Down", "selected ", 5000) &&
                                                         testsupport::LogHasAfter(dir.Path(), 0, "selected QUIT", 0);
    ok = ok && onQuit && step("Return", "quitting song") &&
         step(nullptr, "SetCurrentScreen: SongSelectionScreen", 15000);
    // The second track chooses over the first one's set pieces.
    ok = ok && newTrack("cxtrack");
    json secondWorld;
    if (ok) secondWorld = TrackWorld(dir.Path(), "cxtrack");
    ok = ok && openIt();
    // For a person to look at (not checked): the second track open in its editor.
    if (ok)
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/second-track.xwd").c_str());
    ok = ok && step("ctrl+s", "narrator queueing up: Saved");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    // The game's own output too: a sanitizer's report that stopped it is there.
    ASSERT_TRUE(ok) << log << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    EXPECT_EQ(firstWorld, ExpectedWorld("bxtrack", {}));
    const json expected = ExpectedWorld("cxtrack", modderFile);
    ASSERT_TRUE(expected.contains("EnvironmentName") && expected.contains("skybox")) << expected.dump();
    EXPECT_EQ(secondWorld, expected);
    EXPECT_NE(log.find("loaded 4 set pieces and 3 environments from .\\Tracks\\bxtrack\\SetPieces.json"),
              std::string::npos);
    // Loading the second track let the first one's four go, and its save keeps its world.
    // The loading thread may log the unload before the switch to the loading
    // screen is logged: the second load is whatever follows the return to the list.
    const size_t backAtList = log.rfind("SetCurrentScreen: SongSelectionScreen");
    ASSERT_NE(backAtList, std::string::npos) << log;
    EXPECT_NE(log.find("unloaded 4 set pieces of other tracks", backAtList), std::string::npos) << log;
    const json saved = TrackWorld(dir.Path(), "cxtrack");
    EXPECT_EQ(saved.value("EnvironmentName", json()), expected["EnvironmentName"]) << saved.dump();
    EXPECT_EQ(saved.value("skybox", json()), expected["skybox"]) << saved.dump();
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

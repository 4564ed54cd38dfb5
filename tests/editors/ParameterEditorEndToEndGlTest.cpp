// A new user track edited as a new user would: created from the arcade list's
// editor menu, opened paused in the song editor, a Camera Height node typed in
// with the parameter editor, raised a step, saved; then the track editor's bar.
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

TEST(ParameterEditorEndToEnd, ANewTrackGetsACameraHeightNodeFromTheKeys) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    ASSERT_TRUE(fs::exists(testsupport::GameRunFolder() / "Images" / "InterpolationIcon4.png"));
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true})");
    const std::string display = server.Display();

    // The bar's narration in the track editor is the last thing asked for: then SIGTERM.
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "narrator queueing up: horizontal menu with ", SIGTERM, 240000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    bool ok = testsupport::CreateTrackAndOpenSongEditor(steps, dir.Path(), "axtrack");
    ok = ok && step("Tab", "narrator queueing up: parameter editor") &&
         step("Right Right Right Right Right Right Right Right Right Right",
              "narrator queueing up: parameter 10 Camera Height value ") &&
         // The Up keys say nothing here: Return comes after them, so its prompt
         // finds the cursor where they left it.
         step("Up Up Up Up Up Up Up Up Return", "narrator queueing up: INSERT NEW Camera Height VALUE");
    // For a person to look at (not checked): the prompt over the paused race.
    if (ok)
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/parameter-prompt.xwd").c_str());
    ok = ok && step("BackSpace 1 2 Return", "narrator queueing up: set to 12") &&
         step("ctrl+Right ctrl+s", "narrator queueing up: Saved");
    std::string trackFile;
    if (ok) trackFile = testsupport::ReadFile(dir.Path() / "Tracks" / "axtrack" / "track.json");
    ok = ok && step("Tab", "narrator queueing up: exited parameter editor") &&
         step("F6", "narrator queueing up: track editor") &&
         step("Alt_L", "narrator queueing up: horizontal menu with ");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    // The program's own output holds a sanitizer's report, should one have ended it.
    ASSERT_TRUE(ok) << log << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    // The Right keys before the tenth said the columns on the way.
    EXPECT_NE(log.find("narrator queueing up: parameter 9 Camera Pitch value "), std::string::npos);
    const nlohmann::json track = nlohmann::json::parse(trackFile, nullptr, false);
    ASSERT_TRUE(track.is_object()) << trackFile;
    const nlohmann::json& height = track["track"]["cameraHeight"];
    ASSERT_TRUE(height.is_array()) << height.dump();
    int nodesAt4 = 0;
    for (const nlohmann::json& node : height) {
        if (node.value("p", -1.0) != 4.0) continue;
        ++nodesAt4;
        EXPECT_EQ(node.value("v", 0.0), 13.0) << height.dump();
    }
    EXPECT_EQ(nodesAt4, 1) << height.dump();
    // The track editor's bar: File, View, Play, its three, and no "Track Parameters".
    const size_t bar = log.rfind("narrator queueing up: horizontal menu with ");
    const std::string sixItems = "narrator queueing up: horizontal menu with 6 items";
    EXPECT_EQ(log.compare(bar, sixItems.size(), sixItems), 0) << log.substr(bar, 120);
    EXPECT_EQ(log.find("Track Parameters", bar), std::string::npos);
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

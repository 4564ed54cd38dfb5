// A mission's story in the real programs: the prolog's story screen types and
// speaks its lines and loads the race, a race line is spoken, the results lead
// to the epilog, and the epilog back to the mission screen. The window is read
// in the 3-D room (prolog) and in the flat view (epilog): the dialog box black
// under its white top edge, and lit monitors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

fs::path StoryRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// The run folder's content with a "Default" mission on Mission1's song whose
// standard list is empty (a medal at the finish), and Mission1's story copied to it.
void LinkRunContentWithStoryMission(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(StoryRunFolder())) {
        const std::string name = entry.path().filename().string();
        if (name == "logs" || name == "saves" || name == "settings.json" || name == "Songs") continue;
        fs::create_symlink(entry.path(), dir / name);
    }
    fs::create_directories(dir / "Songs");
    for (const fs::directory_entry& entry : fs::directory_iterator(StoryRunFolder() / "Songs")) {
        const std::string name = entry.path().filename().string();
        if (name != "missions.json" && name != "dialog.json") fs::create_symlink(entry.path(), dir / "Songs" / name);
    }
    json missions = json::parse(testsupport::ReadFile(StoryRunFolder() / "Songs" / "missions.json"));
    std::string song = "Tutorial";
    for (const json& mission : missions["missions"])
        if (mission.value("name", "") == "Mission1") song = mission.value("song", song);
    missions["missions"].push_back({{"name", "StorySmoke"},
                                    {"title", "Story Smoke"},
                                    {"song", song},
                                    {"numrivals", 0},
                                    {"coordinates", {44, 0}},
                                    {"standardrequirements", json::array()}});
    testsupport::WriteFile(dir / "Songs" / "missions.json", missions.dump(1));
    json dialog = json::parse(testsupport::ReadFile(StoryRunFolder() / "Songs" / "dialog.json"));
    for (const json& entry : json(dialog["missions"]))
        if (entry.value("name", "") == "Mission1") {
            json copy = entry;
            copy["name"] = "StorySmoke";
            dialog["missions"].push_back(copy);
        }
    testsupport::WriteFile(dir / "Songs" / "dialog.json", dialog.dump(1));
}

struct Capture {
    bool grabbed = false;
    int width = 0, height = 0;
    // Row of the box's white top edge as a share of the height; -1 without one.
    float edge = -1.0f;
    // Share of dark pixels in the box below its edge.
    float boxDark = 0.0f;
    // Bright pixels above the box: the monitors' texts and frames.
    int litAbove = 0;
    // Pixels of the room photo's warm floor, left of the box.
    int floor = 0;
};

// The window as it is, read back; the xwd kept under KORVANE_CAPTURE_DIR.
Capture Look(const std::string& display, const char* name) {
    Capture capture;
    testsupport::Onlooker onlooker(display);
    if (!onlooker.Ok() || !onlooker.FindWindow("KORVANE")) return capture;
    onlooker.MoveToCorner();
    int& W = capture.width;
    int& H = capture.height;
    onlooker.Size(W, H);
    if (W < 320 || H < 200) return capture;
    onlooker.Grab(W, H);
    capture.grabbed = true;
    if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
        const std::string command =
            "DISPLAY=" + display + " xwd -root -silent > " + std::string(keep) + "/" + name + ".xwd";
        (void)std::system(command.c_str());
    }
    // The box spans 0.175 to 1.425 heights across the centred 16:10 area; its
    // edge stands near 0.74 of the height, moved a little by the pop-in.
    const int left = (W - H * 16 / 10) / 2;
    const int boxLeft = left + H * 175 / 1000, boxRight = left + H * 1425 / 1000;
    const int step = std::max(1, (boxRight - boxLeft) / 200);
    for (int y = H * 68 / 100; y < H * 80 / 100 && capture.edge < 0.0f; ++y) {
        int white = 0, all = 0;
        for (int x = boxLeft + 20; x < boxRight - 20; x += step, ++all) white += onlooker.At(x, y).Sum() > 600;
        if (white * 10 > all * 8) capture.edge = static_cast<float>(y) / static_cast<float>(H);
    }
    if (capture.edge >= 0.0f) {
        int dark = 0, all = 0;
        for (int y = static_cast<int>(capture.edge * static_cast<float>(H)) + 4; y < H - 10; y += 3)
            for (int x = boxLeft + 10; x < boxRight - 10; x += 5, ++all) dark += onlooker.At(x, y).Sum() < 120;
        capture.boxDark = all ? static_cast<float>(dark) / static_cast<float>(all) : 0.0f;
    }
    for (int y = 0; y < H * 2 / 3; y += 2)
        for (int x = 0; x < W; x += 2) capture.litAbove += onlooker.At(x, y).Sum() > 450;
    for (int y = H * 86 / 100; y < H; y += 2)
        for (int x = 0; x < std::max(0, boxLeft - 40); x += 2) {
            const testsupport::Rgb c = onlooker.At(x, y);
            capture.floor += c.r > c.b + 4 && c.Sum() > 30;
        }
    return capture;
}

}  // namespace

TEST(StoryEndToEnd, PrologRaceAndEpilogOfAMission) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::exists(StoryRunFolder() / "Songs" / "dialog.json")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    LinkRunContentWithStoryMission(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true, "bloom": false})");
    const std::vector<std::string> env = {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null",
                                          "KORVANE_SMOKE_RACE=story", "KORVANE_SMOKE_MISSION=StorySmoke"};
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt",
                                              "never printed", SIGTERM, 300000, env);
    });
    // The prolog's first line in the 3-D room, then the epilog's in the flat view.
    const bool prologShown = testsupport::WaitForAfterNth(dir.Path(), "narrator queueing up: Drevik says Signal", 1,
                                                          "frame shown: DialogScreen\n", 120000);
    const Capture room = prologShown ? Look(server.Display(), "story-room") : Capture{};
    const bool epilogShown = testsupport::WaitForAfterNth(dir.Path(), "narrator queueing up: Drevik says Clean run", 1,
                                                          "frame shown: DialogScreen\n", 240000);
    const Capture flat = epilogShown ? Look(server.Display(), "story-flat") : Capture{};
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_EQ(result.exitCode, 0) << result.output << log;
    // A screen's set-up (where the story speaks its first line) runs before the
    // switch logs the screen current.
    EXPECT_EQ(testsupport::FirstMissingInOrder(
                  log, {"narrator queueing up: story screen. ",
                        "narrator queueing up: Drevik says Signal's up. Can you hear me, Ruzezi?",
                        "SetCurrentScreen: DialogScreen", "SetCurrentScreen: SongLoadingScreen", " says ", "SetCurrentScreen: ScoreScreen",
                        "SetCurrentScreen: DialogScreen", "SetCurrentScreen: MissionScreen", "race smoke story: "}),
              "")
        << log;
    // A race line: narrated after the loading screen and before the results.
    const size_t race = log.find("SetCurrentScreen: SongLoadingScreen");
    const size_t results = log.find("SetCurrentScreen: ScoreScreen");
    const size_t raceLine = log.find("narrator queueing up: Drevik says Notes come down", race);
    EXPECT_LT(raceLine, results) << log;
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(log, counts, std::regex("race smoke story: prolog (\\d+), race (\\d+), epilog (\\d+)")))
        << log;
    EXPECT_GE(std::stoi(counts[1]), 2);
    EXPECT_GE(std::stoi(counts[2]), 1);
    EXPECT_GE(std::stoi(counts[3]), 1);
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;

    ASSERT_TRUE(room.grabbed && flat.grabbed) << room.width << " x " << room.height;
    for (const Capture* view : {&room, &flat}) {
        EXPECT_NEAR(view->edge, 0.74f, 0.03f) << "the white top edge at 0.74 of the height";
        EXPECT_GT(view->boxDark, 0.8f) << "the box is black under its edge";
    }
    // The monitors glow with the chat's and the info screen's texts, small in
    // the room and large in the flat view.
    EXPECT_GT(room.litAbove, 15) << "the monitors are lit";
    EXPECT_GT(flat.litAbove, 100) << "the monitors are lit";
    EXPECT_EQ(room.floor, 0) << "the room photo is not drawn in the 3-D room";
    EXPECT_GT(flat.floor, 500) << "the room photo shows around the flat screens";
}

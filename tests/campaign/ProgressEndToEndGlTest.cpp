// A mission race in the real programs pays, unlocks and saves, and the next
// start of the game reads every bit of it back before its own shutdown save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

fs::path RunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// The run folder's content with one more "Default" mission in its missions.json.
void LinkRunContentWithMission(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(RunFolder())) {
        const std::string name = entry.path().filename().string();
        if (name == "logs" || name == "saves" || name == "settings.json" || name == "Songs") continue;
        fs::create_symlink(entry.path(), dir / name);
    }
    fs::create_directories(dir / "Songs");
    for (const fs::directory_entry& entry : fs::directory_iterator(RunFolder() / "Songs"))
        if (entry.path().filename() != "missions.json") fs::create_symlink(entry.path(), dir / "Songs" / entry.path().filename());
    json missions = json::parse(testsupport::ReadFile(RunFolder() / "Songs" / "missions.json"));
    missions["missions"].push_back({{"name", "SmokeMission"},
                                    {"title", "Smoke"},
                                    {"song", "Mirevane"},
                                    {"numrivals", 0},
                                    {"coordinates", {40, 0}},
                                    {"bounty", 100},
                                    {"standardrequirements", json::array()},
                                    {"unlocks", {"boost", "track:Thalvex", "rigskin:Reridoda"}}});
    testsupport::WriteFile(dir / "Songs" / "missions.json", missions.dump(1));
}

// What the mission race left in the progress file; empty when all of it is there.
std::string MissingProgress(const fs::path& file) {
    const json saved = json::parse(testsupport::ReadFile(file), nullptr, false);
    if (!saved.is_object()) return "no progress file";
    const json& campaign = saved.value("campaign-Default", json::object());
    bool recorded = false;
    for (const json& record : campaign.value("progress", json::array()))
        recorded = recorded || (record.value("missionname", "") == "SmokeMission" && record.value("standardstate", -9) == 2);
    if (!recorded) return "the mission's standardstate 2";
    if (campaign.value("credits", 0) != 350) return "credits 350";
    const json& unlocks = saved.value("unlocks", json::object());
    if (unlocks.value("boost", false) != true) return "boost unlocked";
    const json skins = unlocks.value("RigSkins", json::array());
    if (std::find(skins.begin(), skins.end(), "Reridoda") == skins.end()) return "the Reridoda skin";
    const json songs = saved.value("songUnlocks", json::array());
    if (std::find(songs.begin(), songs.end(), "Thalvex") == songs.end()) return "Thalvex unlocked";
    return "";
}

}  // namespace

TEST(ProgressEndToEnd, AMissionRacePaysUnlocksSavesAndTheNextStartReadsItBack) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(RunFolder() / "Songs" / "Mirevane")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    LinkRunContentWithMission(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    const std::vector<std::string> env = {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null"};
    const fs::path progress = dir.Path() / "saves" / "progress.json";

    std::vector<std::string> smokeEnv = env;
    smokeEnv.push_back("KORVANE_SMOKE_RACE=mission");
    smokeEnv.push_back("KORVANE_SMOKE_MISSION=SmokeMission");
    const testsupport::RunResult race = testsupport::RunProgramUntil(
        {testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "never printed", SIGTERM, 180000, smokeEnv);
    const std::string raceLog = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (raceLog.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_EQ(race.exitCode, 0) << race.output << raceLog;
    EXPECT_NE(raceLog.find("race smoke mission: result 2, earned 300, credits 350, queued 3, place 1, rank 100\n"),
              std::string::npos)
        << raceLog;
    EXPECT_NE(raceLog.find("earned 300 credits. "), std::string::npos) << raceLog;
    EXPECT_EQ(MissingProgress(progress), "") << testsupport::ReadFile(progress);
    // No progress file stood there before the run: no copy to keep.
    EXPECT_FALSE(fs::exists(dir.Path() / "saves" / "oldprogress1.json"));
    const std::string afterRace = testsupport::ReadFile(progress);

    // The game itself starts, reads the file and saves it again at shutdown;
    // its log is watched from empty.
    fs::remove_all(dir.Path() / "logs");
    const testsupport::RunResult game = testsupport::RunProgramUntil(
        {testsupport::GameBinary()}, dir.Str(), "logs/log.txt", "loading thread done", SIGTERM, 120000, env);
    EXPECT_EQ(game.exitCode, 0) << game.output;
    // Its first save kept the race's file as the first copy.
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "saves" / "oldprogress1.json"), afterRace);
    EXPECT_EQ(MissingProgress(progress), "") << testsupport::ReadFile(progress);
}

// The roguelike campaign in the real game as a new player meets it: MISSION MODE
// on "Velmora Dive" opens a generated grid; the entrance cannot be started; the
// next mission dives in with its sound, through the story to the race; with no
// input the rig is wrecked, the run ends and the upgrade panel opens over a new
// grid; "exit" starts the next run, and the progress file says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "campaign/MissionScreenShots.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path RoguelikeRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

class RoguelikeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(fs::is_directory(RoguelikeRunFolder() / "DLC")) << "the run folder is not laid out";
        testsupport::LinkRunContent(m_Dir.Path());
        testsupport::WriteFile(m_Dir.Path() / "settings.json", R"({"narration": true})");
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }
    json Dive() const {
        const json saved = json::parse(testsupport::ReadFile(m_Dir.Path() / "saves" / "progress.json"), nullptr, false);
        return saved.is_object() && saved.contains("campaign-VelmoraDive") ? saved["campaign-VelmoraDive"] : json();
    }

    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(RoguelikeEndToEnd, ADeathEndsTheRunAndExitStartsANewGrid) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    const std::string doneFile = "roguelike-steps.done";
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), doneFile, "done", SIGTERM,
                                              400000, {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, m_Dir.Path());
    const std::string said = "narrator queueing up: ";
    bool ok = testsupport::WaitForLog(m_Dir.Path(), "loading thread done", 60000) &&
              testsupport::WaitForLog(m_Dir.Path(), "GAINED FOCUS", 30000);
    // MISSION MODE, the roguelike campaign, STANDARD, VISIBLE CUES.
    ok = ok && steps.Step("space", "SetCurrentScreen: TitleScreen") &&
         steps.Step("Return", said + "SELECT A CAMPAIGN. ") && steps.Step("Down", "selected Velmora Dive button") &&
         steps.Step("Return", "SetCurrentScreen: TimingDifficultyScreen") &&
         steps.Step("Return", "SetCurrentScreen: GameModeScreen") &&
         steps.Step("Up Return", said + "Mission selection, a grid of missions, standard difficulty, selected Entrance at 10 0, ") &&
         steps.Step(nullptr, "SetCurrentScreen: MissionScreen") && steps.Step(nullptr, "frame shown: MissionScreen");
    const size_t onGrid = steps.LogSize();
    // The entrance cannot be started (Return brings no start); the next mission
    // can, with a dive sound.
    ok = ok && steps.Step("Return j", said) && steps.Step("Return", "MissionScreen: start requested: ") &&
         steps.Step(nullptr, "VelmoraDiveCampaign::PlayMissionStartSound() Sounds\\") &&
         steps.Step(nullptr, "SetCurrentScreen: DialogScreen") &&
         steps.Step(nullptr, "SetCurrentScreen: SongLoadingScreen") && steps.Step(nullptr, "loaded song: ", 60000) &&
         steps.Step("Return", "SetCurrentScreen: null");
    // No input: the rig is wrecked, the race fails.
    ok = ok && steps.Step(nullptr, "OnRigDestroyed() after PlayerDied: the run ends", 300000) &&
         steps.Step(nullptr, "\tDead: 1", 120000) &&
         steps.Step(nullptr, "SetCurrentScreen: ScoreScreen", 120000) &&
         steps.Step(nullptr, "results: keys count from now");
    ok = ok && steps.Step("Return", "VelmoraDiveCampaign: the run is over; the upgrade panel opens") &&
         steps.Step(nullptr, "VelmoraDiveCampaign::GenerateGrid() seed ") &&
         steps.Step(nullptr, "SetCurrentScreen: MissionScreen");
    // The results saved the run's end.
    const json dead = ok ? Dive() : json();
    testsupport::Capture(display, "roguelike-upgrade-panel");
    testsupport::Onlooker onlooker(display);
    const bool seen = ok && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (seen) onlooker.MoveToCorner();
    // The panel's white title near a fifth of the height, and its selected row
    // at the middle, over the dimmed grid.
    const bool drawn = seen && testsupport::GrabUntil(onlooker, [](testsupport::Onlooker& o) {
                           int W = 0, H = 0;
                           o.Size(W, H);
                           // Under the dimming the grid has no bright pixel in this band: the title has.
                           return testsupport::LitIn(o, 0, H * 15 / 100, W, H * 45 / 100) > 300;
                       });
    ok = ok && steps.Step("Down", "selected SLOT 2: None button") && steps.Step("Down Down Down Down", "selected exit button") &&
         steps.Step("Return", "VelmoraDiveCampaign::GenerateGrid() seed ");
    testsupport::Capture(display, "roguelike-after-exit");
    // The loadout panel of the roguelike: the rig row, four stats and three
    // equipment rows, no points row.
    const size_t beforeLoadout = steps.LogSize();
    ok = ok && steps.Step("space", said + "upgrades.  You have ");
    testsupport::Capture(display, "roguelike-loadout");
    testsupport::WriteFile(m_Dir.Path() / doneFile, "done");
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(ok) << (steps.m_Failed.empty() ? std::string("no loading") : steps.m_Failed.back()) << "\n" << log;
    EXPECT_TRUE(drawn);
    EXPECT_EQ(result.exitCode, 0) << result.output;

    // The entrance was refused without a story.
    const std::string grid = log.substr(onGrid);
    EXPECT_EQ(grid.find("MissionScreen: start requested: Entrance"), std::string::npos);
    const bool splash = grid.find("PlayMissionStartSound() Sounds\\Splash_submerge.wav") != std::string::npos;
    const bool water = grid.find("PlayMissionStartSound() Sounds\\Water_submerge.wav") != std::string::npos;
    EXPECT_TRUE(splash != water) << grid;
    // J moved from the entrance to a pool mission of the grid.
    const size_t spoken = grid.find(said);
    ASSERT_NE(spoken, std::string::npos);
    const std::string jLine = grid.substr(spoken + said.size(), grid.find('\n', spoken) - spoken - said.size());
    bool poolTitle = false;
    for (const char* title : {"Shallows at ", "Undertow at ", "Reefline at ", "Pressure Drop at "})
        poolTitle = poolTitle || jLine.rfind(title, 0) == 0;
    EXPECT_TRUE(poolTitle) << jLine;
    const std::string loadout = log.substr(beforeLoadout);
    EXPECT_NE(loadout.find(" credits. vertical menu with 8 items, "), std::string::npos)
        << loadout;
    // The results' save said the player was dead; the quit's save, after "exit", not.
    ASSERT_TRUE(dead.is_object()) << "no saved run after the results";
    EXPECT_EQ(dead["PlayerIsDead"], true) << dead.dump();
    const json after = Dive();
    ASSERT_TRUE(after.is_object());
    EXPECT_EQ(after["PlayerIsDead"], false) << after.dump();
    EXPECT_NE(after["GenerationSeed"], dead["GenerationSeed"]);
    // Nor is it the seed of the grid raced on, the first one generated.
    const std::string seedLine = "VelmoraDiveCampaign::GenerateGrid() seed ";
    const size_t raced = log.find(seedLine);
    ASSERT_NE(raced, std::string::npos);
    const int64_t racedSeed = std::stoll(log.substr(raced + seedLine.size()));
    EXPECT_NE(after["GenerationSeed"].get<int64_t>(), racedSeed);
}

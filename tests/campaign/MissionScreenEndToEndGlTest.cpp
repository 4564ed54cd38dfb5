// A new player's first mission in the real game: from the loading screen through
// MISSION MODE to the grid, the prolog, the race (playing itself), the results
// and the epilog, back to the grid with the unlock it earned, then the next
// mission; the progress file keeps it, and a restart opens the grid at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"
#include "campaign/MissionScreenShots.h"

namespace fs = std::filesystem;

namespace {

fs::path MissionRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

using testsupport::GrabUntil;
using testsupport::LitIn;
using testsupport::Lit;
using testsupport::Capture;

class MissionScreenEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(fs::is_directory(MissionRunFolder() / "DLC")) << "the run folder is not laid out";
        testsupport::LinkRunContent(m_Dir.Path());
        testsupport::WriteFile(m_Dir.Path() / "settings.json", R"({"narration": true, "bloom": false})");
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }

    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(MissionScreenEndToEnd, TheFirstMissionPlaysThroughAndOpensTheNext) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    const std::string doneFile = "mission-steps.done";
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), doneFile, "done", SIGTERM,
                                              400000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_AUTOPLAY=1"});
    });
    testsupport::KeyedLogSteps steps(display, m_Dir.Path());
    const std::string said = "narrator queueing up: ";
    bool ok = testsupport::WaitForLog(m_Dir.Path(), "loading thread done", 60000) &&
              testsupport::WaitForLog(m_Dir.Path(), "GAINED FOCUS", 30000);
    // MISSION MODE, the campaign ("Default", under its title), STANDARD, VISIBLE CUES.
    ok = ok && steps.Step("space", "SetCurrentScreen: TitleScreen") &&
         steps.Step("Return", said + "SELECT A CAMPAIGN. ") &&
         steps.Step("Return", "SetCurrentScreen: TimingDifficultyScreen") &&
         steps.Step("Return", "SetCurrentScreen: GameModeScreen") &&
         // The screen speaks as it is set up, before the switch is logged.
         steps.Step("Up Return", said + "Mission selection, a grid of missions, standard difficulty, selected First Light, a tutorial, not yet complete") &&
         steps.Step(nullptr, "SetCurrentScreen: MissionScreen");
    // START: the prolog, then the race from the song loading screen, playing itself.
    // F1 on the song loading screen speaks the objectives (the controls tutorial
    // has the announcement).
    ok = ok && steps.Step("Return", "MissionScreen: start requested: Mission1") &&
         steps.Step(nullptr, "SetCurrentScreen: DialogScreen") &&
         steps.Step("Escape", "SetCurrentScreen: SongLoadingScreen") && steps.Step(nullptr, "loaded song: ", 60000) &&
         steps.Step("F1", said + "MISSION OBJECTIVE, Finish the race, ") &&
         steps.Step("Return", "smoke autoplay: on");
    const size_t raced = steps.LogSize();
    ok = ok && steps.Step(nullptr, "SetCurrentScreen: ScoreScreen", 300000);
    // The results drop keys for their first half second and say when that ends.
    ok = ok && steps.Step(nullptr, "results: keys count from now");
    // The results, the epilog, and the grid with the unlock the medal earned.
    ok = ok && steps.Step("Return", "SetCurrentScreen: DialogScreen") &&
         steps.Step("Escape", said + "Mission selection.  SPEED BOOST unlocked. ") &&
         steps.Step(nullptr, "SetCurrentScreen: MissionScreen");
    // A press within 2500 ms of the grid's set-up does nothing: sent at once, so
    // no screenshot or window search of the test's own eats into that window.
    const size_t backOnGrid = steps.LogSize();
    ok = ok && steps.Step("z", "MissionScreen: too early to dismiss boost");
    // The announcement over the grid: its title, then once the game says a
    // press may dismiss it, the continue line.
    testsupport::Onlooker onlooker(display);
    const bool seen = ok && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (seen) onlooker.MoveToCorner();
    int W = 0, H = 0;
    if (seen) onlooker.Size(W, H);
    // A band of rows around a fraction of the height, across the middle half.
    auto rows = [&W, &H](testsupport::Onlooker& o, float y, int sum = 450) {
        const int yc = static_cast<int>(y * static_cast<float>(H));
        return LitIn(o, W / 4, yc - H / 40, 3 * W / 4, yc + H / 40, sum);
    };
    const bool titled = seen && GrabUntil(onlooker, [&](testsupport::Onlooker& o) {
                            return rows(o, 0.3f) > 100;  // "SPEED BOOST UNLOCKED"
                        });
    // Once the game says a press may dismiss it, the continue line shows.
    ok = ok && steps.Step(nullptr, "MissionScreen: boost can be dismissed");
    const bool prompted = seen && GrabUntil(onlooker, [&](testsupport::Onlooker& o) {
                              return rows(o, 0.7f) > 50;  // "PRESS ANY BUTTON TO CONTINUE"
                          });
    Capture(display, "mission-announcement");
    ok = ok && steps.Step("z", "MissionScreen: dismissed boost") &&
         steps.Step(nullptr, said + "Mission selection, a grid of missions, standard difficulty, selected First "
                                    "Light, a tutorial, gold medal, there is a mission to the right ");
    // The next node shows once the reveal has reached it: 270 px to the right,
    // linked to Mission1, whose node holds the turning gold medal.
    ok = ok && steps.Step(nullptr, "MissionScreen: revealed Mission2");
    // Two grid units across are 3 (H div 8) pixels.
    const bool revealed = seen && GrabUntil(onlooker, [&](testsupport::Onlooker& o) {
                              const int cx = W / 2, cy = static_cast<int>(0.4f * static_cast<float>(H));
                              const int next = cx + 3 * (H / 8);
                              const int r0 = static_cast<int>(0.045f * static_cast<float>(H));
                              const int r1 = static_cast<int>(0.056f * static_cast<float>(H));
                              // Inside the ring: the turning medal (thin while edge-on).
                              const int medal = H / 36;
                              return testsupport::RingOn(o, next, cy, 0, -1, r0, r1) &&
                                     testsupport::RingOn(o, next, cy, 0, 1, r0, r1) &&
                                     LitIn(o, cx + H / 12, cy - 1, next - H / 12, cy + 2, 150) > H / 20 &&
                                     testsupport::MetalIn(o, cx - medal, cy - medal, cx + medal, cy + medal) > 50;
                          });
    Capture(display, "mission-revealed");
    // The hint: START only says where to go; Right selects the mission Mission1 opened.
    const size_t hinted = steps.LogSize();
    ok = ok && steps.Step("Return", said + "Press right to select the next mission.") &&
         steps.Step("Right", said + "Drift Lessons");
    testsupport::WriteFile(m_Dir.Path() / doneFile, "done");
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(ok) << (steps.m_Failed.empty() ? std::string("no loading") : steps.m_Failed.back()) << "\n" << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(titled) << "no announcement title";
    EXPECT_TRUE(prompted) << "no continue line";
    EXPECT_TRUE(revealed) << "no revealed node, link or medal";
    // The results' spoken summary ends with the objective results.
    bool summarised = false;
    std::istringstream lines(log.substr(raced));
    for (std::string line; std::getline(lines, line);)
        summarised = summarised || (line.find(said) != std::string::npos &&
                                    line.find("MISSION OBJECTIVE, Finish the race, ") != std::string::npos);
    EXPECT_TRUE(summarised) << log.substr(raced);

    // The story screen came only after the start delay, as the game measured it
    // on the clock that decides (the log's stamps are too coarse to tell).
    const std::string starting = "MissionScreen: starting Mission1 ";
    const size_t at = log.find(starting);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_GT(std::atoll(log.c_str() + at + starting.size()), 1100) << log;
    EXPECT_LT(at, log.find("SetCurrentScreen: DialogScreen")) << log;
    // Nothing but the dismissal and the grid was said after the early press; START
    // said nothing but the hint.
    const std::string afterHint = log.substr(hinted);
    EXPECT_EQ(afterHint.find("MissionScreen: start requested"), std::string::npos) << afterHint;
    EXPECT_EQ(log.find("SetCurrentScreen: TitleScreen", backOnGrid), std::string::npos);

    // The progress file keeps the medal and the new selection.
    const nlohmann::json progress =
        nlohmann::json::parse(testsupport::ReadFile(m_Dir.Path() / "saves" / "progress.json"), nullptr, false);
    ASSERT_TRUE(progress.is_object()) << testsupport::ReadFile(m_Dir.Path() / "saves" / "progress.json");
    const nlohmann::json& campaign = progress["campaign-Default"];
    ASSERT_TRUE(campaign.is_object()) << progress.dump(1);
    bool medal = false;
    for (const auto& mission : campaign.value("progress", nlohmann::json::array()))
        if (mission.value("missionname", "") == "Mission1") medal = mission.value("standardstate", -1) == 2;
    EXPECT_TRUE(medal) << campaign.dump(1);
    EXPECT_NE(campaign.value("selectedMissionStandard", 0), 0) << campaign.dump(1);

    // A restart goes from MISSION MODE straight to the grid. (The first run's log
    // goes first, so its lines are not taken for the second's.)
    fs::rename(m_Dir.Path() / "logs" / "log.txt", m_Dir.Path() / "logs" / "first-run.txt");
    testsupport::RunResult again;
    const std::string againDone = "mission-again.done";
    std::thread second([&] {
        again = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), againDone, "done", SIGTERM,
                                             120000, {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps restart(display, m_Dir.Path());
    const bool reopened = testsupport::WaitForLog(m_Dir.Path(), "loading thread done", 60000) &&
                          testsupport::WaitForLog(m_Dir.Path(), "GAINED FOCUS", 30000) &&
                          restart.Step("space", "SetCurrentScreen: TitleScreen") &&
                          restart.Step("Return", said + "SELECT A CAMPAIGN. ") &&
                          restart.Step("Return", said + "Mission selection, a grid of missions, standard difficulty, selected Drift Lessons") &&
                          restart.Step(nullptr, "SetCurrentScreen: MissionScreen");
    testsupport::WriteFile(m_Dir.Path() / againDone, "done");
    second.join();
    const std::string log2 = Log();
    EXPECT_TRUE(reopened) << (restart.m_Failed.empty() ? std::string("no loading") : restart.m_Failed.back()) << "\n"
                          << log2;
    EXPECT_EQ(log2.find("SetCurrentScreen: TimingDifficultyScreen"), std::string::npos) << log2;
    EXPECT_EQ(again.exitCode, 0) << again.output;
}

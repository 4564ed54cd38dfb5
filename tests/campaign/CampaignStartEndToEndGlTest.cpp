// The campaigns of the laid-out demo content in the real game, as a player with
// narration meets them: the start finds the archive's campaign file naming
// "Default" and the folder pack's roguelike campaign, and MISSION MODE asks which
// campaign to play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path CampaignStartRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

class CampaignStartEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(fs::is_directory(CampaignStartRunFolder() / "DLC")) << "the run folder is not laid out";
        testsupport::LinkRunContent(m_Dir.Path());
        testsupport::WriteFile(m_Dir.Path() / "settings.json", R"({"narration": true})");
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }

    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(CampaignStartEndToEnd, TheStartFindsBothPacksCampaignsAndMissionModeOffersThem) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    // The game gets SIGTERM once the steps below have written their end mark.
    const std::string doneFile = "campaign-steps.done";
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), doneFile, "done", SIGTERM,
                                              120000, {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, m_Dir.Path());
    const bool started =
        WaitForLog(m_Dir.Path(), "loading thread done", 40000) && WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000);
    // Any key leaves the loading screen; MISSION MODE is the title's first row.
    const bool asked = started && steps.Step("space", "SetCurrentScreen: TitleScreen") &&
                       steps.Step("Return", "narrator queueing up: SELECT A CAMPAIGN. ");
    const size_t askedAt = steps.LogSize();
    const bool moved = asked && steps.Step("Down", "selected Velmora Dive button");
    // Escape cancels: the title stays, and its own menu takes the next key.
    const bool cancelled = moved && steps.Step("Escape Down", "selected ARCADE MODE button");
    testsupport::WriteFile(m_Dir.Path() / doneFile, "done");
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_TRUE(started && asked && moved && cancelled)
        << (steps.m_Failed.empty() ? std::string("no loading") : steps.m_Failed.back()) << "\n" << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    const std::vector<std::string> startUp = {"dig up campaigns\n", "DigUpCampaigns()\n",
                                              "\tdlc name CorvellanTrackPackA\n", "\tdlc folder CorvellanTrackPackA.zip\n",
                                              "\tcampaign name Default\n", "\tfound existing campaign\n",
                                              "\tdlc name VelmoraDive\n", "\tcampaign name VelmoraDive\n",
                                              "\tcreating new campaign\n", "dig up mission nodes\n",
                                              "loading thread done\n"};
    EXPECT_EQ(testsupport::FirstMissingInOrder(log, startUp), "") << "missing or out of order\n" << log;
    EXPECT_EQ(log.find("failed to load missions.json"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed to load items.json"), std::string::npos) << log;
    EXPECT_EQ(log.find("didn't find a missions.json"), std::string::npos) << log;

    // The choice opens on the current campaign, "Default", under the archive's title.
    const std::string asking = log.substr(log.find("narrator queueing up: SELECT A CAMPAIGN. "));
    const std::string spoken = asking.substr(0, asking.find('\n'));
    EXPECT_NE(spoken.find("selected The Long Circuit button"), std::string::npos) << spoken;
    // Nothing was chosen: no mission-mode page follows.
    const std::string after = log.substr(std::min(askedAt, log.size()));
    EXPECT_EQ(after.find("SetCurrentScreen: TimingDifficultyScreen"), std::string::npos) << after;
    EXPECT_EQ(after.find("SetCurrentScreen: MissionScreen"), std::string::npos) << after;
}

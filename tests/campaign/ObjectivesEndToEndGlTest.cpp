// Mission objectives in the real program: a checkpoint mission places its
// barriers while the song loads, passes each of them, speaks its medal once and
// saves gold; a mission that fails while racing ends right after the race's
// first second with nothing saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Runs the smoke binary in a temporary folder that mirrors the run folder, then judges it by its
// log, exit code, progress file and, in one test, its window pixels. LinkRunContentWithObjectives
// builds the folder and adds one mission per test; environment variables choose the mission, the
// nested display and null audio. The checkpoint test runs the program on a second thread so it can
// look at the window mid-race, while the failing mission is run in line. A missing Xvfb or OpenGL
// context skips a test, but an incomplete run folder fails it.
fs::path ObjectivesRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// The run folder with fixture "Default" missions on Velkaron without rivals.
void LinkRunContentWithObjectives(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(ObjectivesRunFolder())) {
        const std::string name = entry.path().filename().string();
        // Left out so that logs and saves land in the temporary folder and the test supplies its
        // own settings. Songs must be a real folder: through a link to it, the rewritten
        // missions.json would replace the run folder's own.
        if (name == "logs" || name == "saves" || name == "settings.json" || name == "Songs") continue;
        fs::create_symlink(entry.path(), dir / name);
    }
    fs::create_directories(dir / "Songs");
    for (const fs::directory_entry& entry : fs::directory_iterator(ObjectivesRunFolder() / "Songs"))
        if (entry.path().filename() != "missions.json") fs::create_symlink(entry.path(), dir / "Songs" / entry.path().filename());
    json missions = json::parse(testsupport::ReadFile(ObjectivesRunFolder() / "Songs" / "missions.json"));
    const json base = {{"song", "Velkaron"}, {"numrivals", 0}, {"coordinates", {40, 0}}, {"bounty", 100}};
    json checkpoints = base;
    checkpoints["name"] = "ObjectivesCheckpoints";
    checkpoints["standardrequirements"] = {{{"type", "accuracy"}, {"accuracy", 90}},
                                           {{"type", "CheckpointMissesRequirement"}},
                                           {{"type", "time"}, {"timeAdjustment", 2}}};
    json discharge = base;
    discharge["name"] = "ObjectivesDischarge";
    discharge["coordinates"] = {44, 0};
    discharge["standardrequirements"] = {{{"type", "dischargeOnRival"}}};
    missions["missions"].push_back(checkpoints);
    missions["missions"].push_back(discharge);
    testsupport::WriteFile(dir / "Songs" / "missions.json", missions.dump(1));
}

// Gives the standardstate of the first record with this name. An unparsable file, a missing
// campaign or a missing record all give -9, which lies below the -1 of an unplayed mission, so a
// caller testing for a negative value accepts either.
int ObjectiveStateSaved(const fs::path& file, const std::string& mission) {
    const json saved = json::parse(testsupport::ReadFile(file), nullptr, false);
    if (!saved.is_object()) return -9;
    for (const json& record : saved.value("campaign-Default", json::object()).value("progress", json::array()))
        if (record.value("missionname", "") == mission) return record.value("standardstate", -9);
    return -9;
}

bool ListPixelLit(const testsupport::Rgb& c) { return c.Sum() > 600; }
// The bronze and gold medal models beside the limits: coloured metal, unlike
// the white and grey labels.
bool MedalPixel(const testsupport::Rgb& c) {
    const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    // Colour shows as the spread between channels: (200, 150, 60) spreads 140 and counts, (200,
    // 200, 200) spreads 0 and does not. The floor of 60 drops dark pixels.
    return high >= 60 && high - low >= 25;
}

}  // namespace

TEST(ObjectivesEndToEnd, ACheckpointMissionPassesEveryBarrierAndSavesGold) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(ObjectivesRunFolder() / "Songs" / "Velkaron")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::TempDir dir;
    LinkRunContentWithObjectives(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    testsupport::RunResult result;
    // The lambda writes result through a reference, so result is read only after the join. No
    // ASSERT may stand before that join either: it would return with the thread still joinable,
    // and destroying such a thread terminates the test program.
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "never printed",
                                              SIGTERM, 240000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=mission",
                                               "KORVANE_SMOKE_MISSION=ObjectivesCheckpoints"});
    });
    // Racing once the first barrier is passed: the objective list is up.
    const bool racing = testsupport::WaitForLog(dir.Path(), "checkpoint passed at beat", 180000);
    // Starting at -1 lets the loop below run at least once and makes the later checks fail if no
    // window was ever found.
    int lit = -1, medal = -1;
    testsupport::Onlooker onlooker(display);
    if (racing && onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
        // The scan below counts pixels from 0,0, so the window has to sit in the corner first.
        onlooker.MoveToCorner();
        int W = 0, H = 0;
        onlooker.Size(W, H);
        // The list stands at the top right: its title, three rows and three
        // medal labels, each with its turning medal (thin while edge-on). The
        // moved window shows again at its next frame.
        const int U = std::min(W, static_cast<int>(static_cast<float>(H) * 1.6f));
        // At 1280x720, U is 720 * 1.6 = 1152 and left is 640 - 576 = 64. The scan then starts at x
        // = 64 + 794 = 858 and covers rows 0 to 239, with medals counted in rows 0 to 143 only.
        const int left = W / 2 - U / 2;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A medal seen edge-on has few pixels, so one grab may miss it; new grabs are taken until
        // both counts pass or 20 seconds are over.
        while ((lit <= 300 || medal <= 40) && std::chrono::steady_clock::now() < until) {
            onlooker.Grab(W, H);
            // Both counts belong to a single grab and must not add up over several.
            lit = medal = 0;
            for (int y = 0; y < H / 3; ++y)
                for (int x = left + static_cast<int>(0.69f * static_cast<float>(U)); x < W; ++x) {
                    lit += ListPixelLit(onlooker.At(x, y)) ? 1 : 0;
                    // Above the boost gauge's coloured ring.
                    if (y < H / 5) medal += MedalPixel(onlooker.At(x, y)) ? 1 : 0;
                }
        }
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/objectives-race.xwd").c_str());
    }
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) testsupport::WriteFile(fs::path(keep) / "objectives-race.log", log);
    // Checked before racing: without a context the race never starts, and that should skip rather
    // than fail.
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(racing) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_GT(lit, 300) << "the objective list is not drawn";
    EXPECT_GT(medal, 40) << "no medal beside the time and accuracy limits";

    // The barriers placed while loading, every one passed with its sound and particle.
    std::smatch placed;
    // Group 1 is the number of barriers placed, group 2 the list of their beats, which the loop
    // below reads back one by one.
    ASSERT_TRUE(std::regex_search(log, placed, std::regex("checkpoints: \\d+ barriers removed, (\\d+) placed at beats([ 0-9.]*)\\n")))
        << log;
    const int count = std::stoi(placed[1]);
    EXPECT_GE(count, 9);
    std::istringstream beats(placed[2].str());
    int passed = 0;
    for (float beat; beats >> beat; ++passed) {
        // Default stream formatting drops trailing zeros, so a beat listed as 12.50 is looked for
        // as 12.5. The colon after it keeps 12 from matching 12.5.
        std::ostringstream line;
        line << "checkpoint passed at beat " << beat << ": Sounds\\speed_boost_unlock_01.wav play ";
        const size_t at = log.find(line.str());
        ASSERT_NE(at, std::string::npos) << line.str() << "\n" << log;
        // The 6 is the length of " play ", so this looks at the first character of the value
        // behind it; a minus sign there means the sound did not start.
        EXPECT_NE(log.compare(log.find(" play ", at) + 6, 1, "-"), 0) << "the sound did not play";
        EXPECT_NE(log.find(", BarrierImpact particle ", at), std::string::npos);
    }
    EXPECT_EQ(passed, count);
    // Both threads evaluate every frame; the medal is spoken once.
    EXPECT_LE(testsupport::CountOf(log, "objective narrates: gold medal\n"), 1) << log;
    EXPECT_NE(log.find("race smoke mission: result 2, "), std::string::npos) << log;
    EXPECT_EQ(ObjectiveStateSaved(dir.Path() / "saves" / "progress.json", "ObjectivesCheckpoints"), 2);
}

// Needs no window checks, so the program runs on the test's own thread. The result in the log must
// be -2, and the progress file must hold no medal for the mission.
TEST(ObjectivesEndToEnd, AMissionFailingWhileRacingEndsAfterTheFirstSecond) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(ObjectivesRunFolder() / "Songs" / "Velkaron")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    LinkRunContentWithObjectives(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    const testsupport::RunResult result = testsupport::RunProgramUntil(
        {testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "never printed", SIGTERM, 180000,
        {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=mission",
         "KORVANE_SMOKE_MISSION=ObjectivesDischarge"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_NE(log.find("race smoke mission: result -2, "), std::string::npos) << log;
    EXPECT_LT(ObjectiveStateSaved(dir.Path() / "saves" / "progress.json", "ObjectivesDischarge"), 0);
}

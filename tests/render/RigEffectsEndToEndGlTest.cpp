// The rig effects in the real game: korvane_smoke races Velkaron with autoplay
// (KORVANE_SMOKE_RACE=effects), counts the particles the race adds by kind,
// then presses column 1's key with autoplay off. A look at the window shows
// the rig in the lead-in, before any hit has turned it: the smoke holds that
// frame until the look is done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

fs::path EffectsRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

void LinkEffectsContent(const fs::path& dir) {
    testsupport::LinkRunContent(dir);
    testsupport::WriteFile(dir / "settings.json", R"({"bloom": false, "motionBlur": false})");
}

// "Kind N" pairs of one log line.
std::map<std::string, long> CountsOf(const std::string& line) {
    std::map<std::string, long> counts;
    const std::regex pair(R"(([A-Za-z]+) (\d+))");
    for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it)
        counts[(*it)[1]] = std::stol((*it)[2]);
    return counts;
}

std::string LineAfter(const std::string& log, const std::string& head) {
    const size_t at = log.find(head);
    if (at == std::string::npos) return std::string();
    return log.substr(at + head.size(), log.find('\n', at) - at - head.size());
}

}  // namespace

TEST(RigEffectsEndToEnd, AutoplayJumpsSwirlsAndAPressGlowsWithTheRigInView) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(EffectsRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::TempDir dir;
    LinkEffectsContent(dir.Path());
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "never printed",
                                              SIGTERM, 120000,
                                              {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null",
                                               "KORVANE_SMOKE_RACE=effects"});
    });
    const bool racing = testsupport::WaitForLog(dir.Path(), "race smoke effects: look now", 90000);
    int width = 0, height = 0;
    long lit = 0, flame = 0;
    testsupport::Onlooker onlooker(server.Display());
    if (racing && onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
        onlooker.MoveToCorner();
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        // The rig sits in the lower middle of the view: its body is lit and
        // the thruster flame is a warm, bright colour there.
        for (int y = height / 2; y < height; y += 2)
            for (int x = width / 3; x < 2 * width / 3; x += 2) {
                const testsupport::Rgb p = onlooker.At(x, y);
                if (p.Sum() > 120) ++lit;
                if (p.r > 180 && p.r > p.b + 60) ++flame;
            }
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
            const std::string command = "DISPLAY=" + server.Display() + " xwd -root -silent > " + keep + "/rig.xwd";
            std::system(command.c_str());
        }
    }
    testsupport::WriteFile(dir.Path() / "looked", "");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(racing) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;

    const std::string autoplayLine = LineAfter(log, "race smoke effects: autoplay: ");
    std::smatch notes;
    ASSERT_TRUE(std::regex_search(autoplayLine, notes, std::regex(R"(jump notes (\d+), line notes (\d+))"))) << log;
    const long jumps = std::stol(notes[1]);
    const long lines = std::stol(notes[2]);
    const std::map<std::string, long> autoplay = CountsOf(autoplayLine);
    EXPECT_GT(jumps, 0) << "Velkaron has jump notes in its first seconds";
    EXPECT_GT(lines, 0) << "and line notes";
    EXPECT_EQ(autoplay.at("JumpCircle"), jumps);
    EXPECT_EQ(autoplay.at("JumpChevron"), jumps);
    // The landing is seen by the drawing: every jump it showed in the air and
    // has since shown down lands once. How many it showed depends on the frame
    // rate (a jump is a quarter of a second; two jumps between two frames of a
    // slow window show as one), so that count comes from the drawing.
    std::smatch drawn;
    ASSERT_TRUE(std::regex_search(autoplayLine, drawn, std::regex(R"(drawn in the air (\d+), in the air now (\d+))")))
        << log;
    const long drawnInAir = std::stol(drawn[1]);
    const long inAirNow = std::stol(drawn[2]);
    EXPECT_LE(drawnInAir, jumps);
    EXPECT_EQ(autoplay.at("JumpLandCircle"), drawnInAir - inAirNow) << "each jump drawn in the air lands once";
    EXPECT_EQ(autoplay.at("ZigZagSwirl"), lines) << "a swirl for each line hit";
    EXPECT_EQ(autoplay.at("LightningArc"), 0) << "autoplay has no glow";
    EXPECT_EQ(autoplay.at("LightningOrb"), 0);

    const std::string press = LineAfter(log, "race smoke effects: press: ");
    EXPECT_EQ(press, "LightningArc 1 mask 1 LightningOrb 1 mask 1") << log;

    ASSERT_GT(height, 0);
    EXPECT_GT(lit, 50) << "the rig's body";
    EXPECT_GT(flame, 3) << "the thruster flame, " << LineAfter(log, "race smoke effects: look now");
}

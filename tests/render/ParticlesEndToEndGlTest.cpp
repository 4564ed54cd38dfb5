// Particles in the real game: the start-up loading thread digs up the demo
// particles.json, and an autoplayed race of Velkaron (KORVANE_SMOKE_RACE=
// particles) spawns button flashes and hold glows from its hits and shows its
// hit flashes in its frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

fs::path ParticlesRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// A working folder that sees the run folder's content but keeps its own log,
// settings and saves.
void LinkParticlesContent(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(ParticlesRunFolder())) {
        const std::string name = entry.path().filename().string();
        if (name == "logs" || name == "saves" || name == "settings.json") continue;
        fs::create_symlink(entry.path(), dir / name);
    }
    testsupport::WriteFile(dir / "settings.json", R"({"bloom": false, "motionBlur": false})");
}

const char* const kParticleKinds[] = {
    "BarrierImpact", "ImpactSpark", "LightningArc", "LightningOrb", "ZigZagSwirl", "JumpCircle", "JumpChevron",
    "JumpLandCircle", "FlameSpark", "HyperActivate", "HyperBegin", "SpeedLines", "FrictionSparkLeft",
    "FrictionSparkRight", "FrictionSparkBackward", "FrictionSparkForward", "DiveBomb", "ButtonFlash", "HoldGlow"};

}  // namespace

TEST(ParticlesEndToEnd, TheLoadingThreadDigsUpEveryKindAndAnAutoplayedRaceFlashes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(fs::is_directory(ParticlesRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::TempDir dir;
    LinkParticlesContent(dir.Path());
    // A display of its own: on the shared one another test's new window can take
    // the keyboard focus for good, and the game waits for focus before the song starts.
    testsupport::NestedXServer server(1280, 720);
    ASSERT_FALSE(server.Display().empty()) << "no display of its own";
    const testsupport::RunResult result =
        testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true,
                                {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=particles"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;

    // Every kind before the loading thread is done, none of them failing.
    const size_t done = log.find("loading thread done");
    ASSERT_NE(done, std::string::npos) << log;
    const size_t digging = log.find("digging up particles");
    ASSERT_LT(digging, done) << log;
    const size_t good = log.find("\tgood", digging);
    EXPECT_LT(good, done) << log;
    for (const char* kind : kParticleKinds) {
        const size_t at = log.find(std::string("\tloading particle info ") + kind + "\n", digging);
        EXPECT_LT(at, done) << kind;
    }
    EXPECT_EQ(log.find("ParticleModel didn't load"), std::string::npos) << log;
    EXPECT_EQ(log.find("no particle kind named"), std::string::npos) << log;

    // Autoplay hits every note: flashes for the hits, glows for the holds.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(race smoke particles: button flashes (\d+), hold glows (\d+))")))
        << log;
    EXPECT_GT(std::stoi(m[1]), 5) << m[0];
    EXPECT_GT(std::stoi(m[2]), 0) << m[0];
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("hit flash dropped"), std::string::npos) << log;

    // The read-backs below need the game's own frame rate: a frame with one
    // flash alive, in the first half of its life. A sanitized build
    // draws a frame or two a second, and found none in 30 s of song (the
    // thread sanitizer's run): there the run above is what counts.
    if (testsupport::kSanitizerSlowdown > 1) return;

    // The race's own frames read back around the hit-flash step: a frame with
    // one column's flash alive gains pixels of that column's colour, low in
    // the view and up the track ahead, the columns from left to right; the
    // frame in which flashes end (7350 samples on) gains none.
    std::smatch flashes;
    ASSERT_TRUE(std::regex_search(log, flashes, std::regex(R"(race smoke flashes:[^\n]*)"))) << log;
    const std::string report = flashes[0];
    int columnsSeen = 0;
    double previousX = -1.0;
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        std::smatch c;
        ASSERT_TRUE(std::regex_search(report, c,
                                      std::regex("column " + std::to_string(column) +
                                                 R"( frames (\d+) pixels (\d+) x ([-0-9.e]+) colour ([-0-9.e]+) lowest ([-0-9.e]+);)")))
            << report;
        if (std::stoi(c[1]) == 0) continue;
        ++columnsSeen;
        EXPECT_GT(std::stoll(c[2]), 25 * std::stoll(c[1])) << report;  // a strip, not a speck
        EXPECT_GT(std::stod(c[4]), 0.9) << report;
        EXPECT_GT(std::stod(c[5]), 0.6) << report;
        EXPECT_GT(std::stod(c[3]), previousX) << report;
        previousX = std::stod(c[3]);
    }
    EXPECT_GE(columnsSeen, 2) << report;
    std::smatch ends;
    ASSERT_TRUE(std::regex_search(report, ends, std::regex(R"(ended frames (\d+) pixels (\d+); glow frames (\d+) pixels (\d+))")))
        << report;
    EXPECT_GT(std::stoi(ends[1]), 0) << report;
    EXPECT_EQ(std::stoll(ends[2]), 0) << report;
    // Frames whose in-world pass holds only hold glows come up; whether the
    // glow shows in them depends on where its note lies on the track (it
    // follows the note's own pose), so its pixels are logged, not required.
    EXPECT_GT(std::stoi(ends[3]), 0) << report;

    // A held note played by key (autoplay judges holds without a glow, so it is
    // off until the game has judged the press): the hit's own glow,
    // which follows the player's lane frame, is listed from the hit (the
    // press taken) to the end of the hold (within one main-loop update) and not
    // after the game has taken the key's release, and the in-world pass draws
    // it near the rig.
    ASSERT_TRUE(std::regex_search(log, std::regex(R"(race smoke hold: column [0-4] from \d+ to \d+)"))) << log;
    // The press, not autoplay, judged the note.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(race smoke hold: handed to the input thread at -?\d+, taken at -?\d+: hit)"))) << log;
    std::smatch glows;
    ASSERT_TRUE(std::regex_search(
        log, glows,
        std::regex(R"(race smoke hit glows: (\d+) glows, ended (\d+), without a hold (\d+), start late ([-0-9.e+]+) ms, )"
                   R"(alive short ([-0-9.e+]+) ms, gone late ([-0-9.e+]+) ms, update gap ([-0-9.e+]+) ms, )"
                   R"(alive after the release (\d+); drawn: alive )"
                   R"(frames (\d+) pixels (\d+) x ([-0-9.e+]+) lowest ([-0-9.e+]+); killed frames (\d+); )"
                   R"(frames after, none listed (\d+))")))
        << log;
    const std::string glowLine = glows[0];
    EXPECT_GE(std::stoi(glows[1]), 1) << glowLine;
    EXPECT_GE(std::stoi(glows[2]), 1) << glowLine;
    EXPECT_EQ(std::stoi(glows[3]), 0) << glowLine;
    const double gap = std::stod(glows[7]) + 20.0;
    EXPECT_LT(std::stod(glows[4]), gap) << glowLine;  // there from the hit
    EXPECT_LT(std::stod(glows[5]), gap) << glowLine;  // until the hold's end
    // And gone once the game has taken the key's release: no pass after that
    // lists it. (Song time to its end counts the input thread's delivery as
    // well, which a loaded machine delays.)
    EXPECT_EQ(std::stoi(glows[8]), 0) << glowLine;
    EXPECT_GE(std::stod(glows[6]), 0.0) << glowLine;
    EXPECT_GT(std::stoi(glows[9]), 0) << glowLine;
    EXPECT_GT(std::stoll(glows[10]), 25 * std::stoll(glows[9])) << glowLine;
    EXPECT_GT(std::stod(glows[12]), 0.6) << glowLine;  // low in the view, at the rig
    EXPECT_GT(std::stoi(glows[14]), 0) << glowLine;
}

// Particles in the real game: the start-up loading thread digs up the demo
// particles.json, and an autoplayed race of Velkaron (KORVANE_SMOKE_RACE=
// particles) spawns button flashes and hold glows from its hits.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"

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
    const testsupport::RunResult result = testsupport::RunProgram(
        {testsupport::SmokeBinary()}, dir.Str(), true, {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=particles"});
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
}

// The race clocks scenario of korvane_smoke on the real main and render threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>

#include "contentgen/DemoSongs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(RaceSmoke, ClocksHoldOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir dir;
    ASSERT_TRUE(contentgen::GenerateDemoContent(dir.Str()));
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    const testsupport::RunResult result = testsupport::RunProgram(
        {testsupport::SmokeBinary()}, dir.Str(), true, {"KORVANE_SMOKE_RACE=clocks", "KORVANE_AUDIO=null"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::smatch m;
    const std::regex line(
        R"(race smoke clocks: ticks (\d+), render reads (\d+), mismatches (\d+), torn (\d+), entities left (\d+))");
    ASSERT_TRUE(std::regex_search(log, m, line)) << log;
    std::cout << m[0] << "\n";
    EXPECT_GE(std::stol(m[1]), 600) << m[0];
    EXPECT_GT(std::stol(m[2]), 0) << m[0];
    EXPECT_EQ(std::stol(m[3]), 0) << m[0];
    EXPECT_EQ(std::stol(m[4]), 0) << m[0];
    EXPECT_EQ(std::stol(m[5]), 2) << m[0];
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

TEST(RaceSmoke, BoostRunsOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir dir;
    ASSERT_TRUE(contentgen::GenerateDemoContent(dir.Str()));
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    const testsupport::RunResult result = testsupport::RunProgram(
        {testsupport::SmokeBinary()}, dir.Str(), true, {"KORVANE_SMOKE_RACE=boost", "KORVANE_AUDIO=null"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::smatch m;
    const std::regex line(
        R"(race smoke boost: ticks (\d+), hyper drifts (\d+), refused (\d+), collisions (\d+), lock mismatches (\d+), render reads (\d+))");
    ASSERT_TRUE(std::regex_search(log, m, line)) << log;
    std::cout << m[0] << "\n";
    EXPECT_EQ(std::stol(m[1]), 1200) << m[0];
    EXPECT_GE(std::stol(m[2]), 1) << m[0];
    EXPECT_GE(std::stol(m[3]), 1) << m[0];
    EXPECT_GE(std::stol(m[4]), 1) << m[0];
    EXPECT_EQ(std::stol(m[5]), 0) << m[0];
    EXPECT_GT(std::stol(m[6]), 0) << m[0];
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

TEST(RaceSmoke, MovementRunsOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir dir;
    ASSERT_TRUE(contentgen::GenerateDemoContent(dir.Str()));
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    const testsupport::RunResult result = testsupport::RunProgram(
        {testsupport::SmokeBinary()}, dir.Str(), true, {"KORVANE_SMOKE_RACE=move", "KORVANE_AUDIO=null"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::smatch m;
    const std::regex line(
        R"(race smoke move: ticks (\d+), off the track (\d+), barriers met (\d+) of (\d+), surface damage ([0-9.e+-]+), lateral mismatches (\d+))");
    ASSERT_TRUE(std::regex_search(log, m, line)) << log;
    std::cout << m[0] << "\n";
    EXPECT_GT(std::stol(m[1]), 1800) << m[0];
    EXPECT_EQ(std::stol(m[2]), 0) << m[0];
    EXPECT_GE(std::stol(m[4]), 1) << m[0];
    EXPECT_EQ(std::stol(m[3]), std::stol(m[4])) << m[0];
    EXPECT_GT(std::stod(m[5]), 0.0) << m[0];
    EXPECT_EQ(std::stol(m[6]), 0) << m[0];
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos);
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

// Mirevane at difficulty 2 played on the real audio thread over the null device,
// judged by the main loop's own missed-note steps with autoplay on.
TEST(RaceSmoke, JudgementOfAWholeSongOnTheRealThreads) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir dir;
    ASSERT_TRUE(contentgen::GenerateDemoContent(dir.Str()));
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    const testsupport::RunResult result = testsupport::RunProgram(
        {testsupport::SmokeBinary()}, dir.Str(), true, {"KORVANE_SMOKE_RACE=judgement", "KORVANE_AUDIO=null"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::smatch m;
    const std::regex line(
        R"(race smoke judgement: notes (\d+), sync (\d+), great (\d+), good (\d+), bad (\d+), miss (\d+), kept (\d+), dropped (\d+), accuracy ([0-9.]+))");
    ASSERT_TRUE(std::regex_search(log, m, line)) << log;
    std::cout << m[0] << "\n";
    const long notes = std::stol(m[1]);
    EXPECT_GT(notes, 0) << m[0];
    EXPECT_EQ(std::stol(m[2]) + std::stol(m[3]) + std::stol(m[4]), notes) << m[0];
    EXPECT_EQ(std::stol(m[5]), 0) << m[0];
    EXPECT_EQ(std::stol(m[6]), 0) << m[0];
    EXPECT_GE(std::stod(m[9]), 0.99) << m[0];
    EXPECT_NE(log.find("m_QuitGame is true"), std::string::npos);
}

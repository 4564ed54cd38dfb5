// The catalogue in the real program: the smoke build's song mode over the demo
// content, from start-up loading to the race start.
#include <gtest/gtest.h>

#include <filesystem>

#include "contentgen/DemoSongs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder of demo content and runs the smoke binary there. googletest
// builds a new fixture for every test, so one run's log never mixes with another's.
class CatalogueSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion in SetUp also keeps the test body from running.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", m_Dir.Path() / "Fonts");
        fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", m_Dir.Path() / "Objects");
        ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
    }
    // The song key travels in an environment variable. No signal is sent from here, unlike in the
    // arcade test: the run is expected to end by itself.
    testsupport::RunResult RunWithSong(const std::string& key) {
        return testsupport::RunProgram({testsupport::SmokeBinary()}, m_Dir.Str(), true,
                                       {"KORVANE_AUDIO=null", "KORVANE_SMOKE_SONG=" + key});
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }

    testsupport::TempDir m_Dir;
};

}  // namespace

// Mossvane is listed under Act3Pack yet must load from the plain Songs folder, so both the pack
// name and the path are looked for in the log.
TEST_F(CatalogueSmoke, APackTableSongLoadsFromTheCatalogueBuiltAtStartUpAndRaces) {
    testsupport::RunResult result = RunWithSong("Mossvane");
    const std::string log = Log();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // In order: start-up loading, the catalogue entry, the song loading screen's
    // thread and the race start.
    size_t at = 0;
    for (const char* text : {"dig up song data", "loading thread done", "smoke: catalogue song Mossvane, pack Act3Pack",
                             "smoke: song Mossvane loaded from Songs\\Mossvane, 3 instruments",
                             "SetCurrentScreen: SongLoadingScreen", "loaded song: ", "StartSong()", "smoke: racing"}) {
        const size_t found = log.find(text, at);
        // Stops at the first missing text, since the position for the next search depends on this
        // one.
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << text << "\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(log.find("Song load error"), std::string::npos) << log;
}

// A key that is not in the catalogue must give exit code 1 and a log line naming it.
TEST_F(CatalogueSmoke, AnUnknownKeyEndsTheRunWithAnError) {
    testsupport::RunResult result = RunWithSong("Nowhere");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(Log().find("smoke: no song Nowhere"), std::string::npos) << Log();
}

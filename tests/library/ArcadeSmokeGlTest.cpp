// The arcade list in the real program: the smoke build's arcade mode over the
// demo content, ended by SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSongs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

// Runs the smoke binary in a fresh folder until its log shows the song list, ends it with SIGTERM,
// then reads what it left behind. Start-up, the narrator's greeting, the shutdown steps and the
// saved settings are all judged from the log and settings.json.
TEST(ArcadeSmoke, TheListOpensAfterStartUpLoadingAndTheGameEndsInOrder) {
    const char* display = std::getenv("DISPLAY");
    if (!display) GTEST_SKIP() << "no display";
    testsupport::TempDir dir;
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", dir.Path() / "Fonts");
    fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", dir.Path() / "Objects");
    ASSERT_TRUE(contentgen::GenerateDemoContent(dir.Str()));
    ASSERT_TRUE(contentgen::WriteText(dir.Str() + "/settings.json", R"({"narration": true, "sortMethod": "Collection"})"));

    // The SetCurrentScreen line is the cue for the signal, so the last two texts looked for below
    // can only come from the shutdown that follows.
    const testsupport::RunResult result = testsupport::RunProgramUntil(
        {testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "SetCurrentScreen: SongSelectionScreen", SIGTERM, 60000,
        {std::string("DISPLAY=") + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_ARCADE=1"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    size_t at = 0;
    // Each search starts just past the previous match, so the texts must appear in this order,
    // though other lines may lie between them.
    for (const char* text :
         {"loading thread done", "narrator queueing up: arcade.  press left and right to select a track.  "
                                               "press up and down to change the difficulty.  [helpbutton] for more "
                                               "information.",
          "SetCurrentScreen: SongSelectionScreen", "main loop exited - killing renderer", "saving settings"}) {
        const size_t found = log.find(text, at);
        // This must stop the test: npos + 1 wraps to 0, and the next search would start again from
        // the top.
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << text << "\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    // The sort mode the list ran in is saved again.
    EXPECT_NE(testsupport::ReadFile(dir.Path() / "settings.json").find("\"sortMethod\":\"Collection\""),
              std::string::npos);
}

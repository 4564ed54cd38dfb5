// The start-up loading screen and the song loading screen in the real programs,
// over the laid-out demo content: what the window shows, the log's order, the
// hand-over on a key, and closing during a load.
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

fs::path LoadingRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// A working folder that sees the run folder's content but keeps its own log,
// settings and saves.
void LinkLoadingContent(const fs::path& dir, const std::string& settings) {
    testsupport::LinkRunContent(dir);
    testsupport::WriteFile(dir / "settings.json", settings);
}

void ExpectLoadingLogOrder(const std::string& log, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = log.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: [" << part << "]\n" << log;
        at = found + part.size();
    }
}

// Rows of the window with lit pixels, as shares of its height.
std::vector<float> LoadingLitRows(testsupport::Onlooker& x, int width, int height) {
    std::vector<float> rows;
    for (int y = 0; y < height; ++y) {
        int lit = 0;
        for (int px = 0; px < width; px += 2)
            if (x.At(px, y).Sum() > 300) ++lit;
        if (lit >= 2) rows.push_back(static_cast<float>(y) / static_cast<float>(height));
    }
    return rows;
}

bool LoadingLitNear(const std::vector<float>& rows, float share) {
    for (float r : rows)
        if (r > share - 0.03f && r < share + 0.03f) return true;
    return false;
}

int LoadingXdoKey(const std::string& display, const char* key) { return testsupport::XdoTap(display, key) ? 0 : 1; }

class LoadingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(fs::is_directory(LoadingRunFolder() / "Sounds")) << "the run folder is not laid out";
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }
    static std::string Display() {
        const char* display = std::getenv("DISPLAY");
        return std::string("DISPLAY=") + (display ? display : "");
    }

    testsupport::TempDir m_Dir;
};

const std::vector<std::string> kLoadingSteps = {
    "dig up dlc list\n",    "dig up particles\n", "dig up announcers\n", "load bitmaps and fonts\n",
    "dig up song data\n",   "dig up campaigns\n", "dig up items\n",      "load courses\n",
    "dig up mission nodes\n", "load dialog\n",    "load sound effects\n", "loading thread done\n"};

}  // namespace

// As a new player starts the game: the warning and LOADING, the eleven steps,
// a key after loading brings the title screen, the close button ends it.
TEST_F(LoadingEndToEnd, TheWarningShowsLoadingRunsAKeyGoesToTheTitleAndCloseEndsTheGame) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    LinkLoadingContent(m_Dir.Path(), R"({"bloom": false, "motionBlur": false})");
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                              "never printed", SIGTERM, 60000,
                                              {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null"});
    });
    const bool done = WaitForLog(m_Dir.Path(), "loading thread done", 40000);
    const bool focused = WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000);
    std::vector<float> rows;
    int width = 0, height = 0;
    testsupport::Onlooker onlooker(server.Display());
    // The game keeps its window wholly on the screen: a move keeps what it shows.
    const bool found = done &&
                       testsupport::WaitForAfterNth(m_Dir.Path(), "SetCurrentScreen: LoadingScreen", 1,
                                                    "frame shown: LoadingScreen\n", 20000) &&
                       onlooker.Ok() && onlooker.FindWindow("KORVANE");
    if (found) {
        onlooker.MoveToCorner();
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        rows = LoadingLitRows(onlooker, width, height);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
            const std::string command = "DISPLAY=" + server.Display() + " xwd -root -silent > " + keep + "/loading.xwd";
            std::system(command.c_str());
        }
    }
    const bool keyed = focused && LoadingXdoKey(server.Display(), "space") == 0;
    const bool titled = WaitForLog(m_Dir.Path(), "SetCurrentScreen: TitleScreen", 15000);
    if (found) onlooker.RequestClose();
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(found) << log;
    EXPECT_TRUE(keyed) << "xdotool could not send the key";
    EXPECT_TRUE(titled) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ExpectLoadingLogOrder(log, kLoadingSteps);
    ExpectLoadingLogOrder(log, {"SetCurrentScreen: LoadingScreen", "loading thread done\n", "SetCurrentScreen: TitleScreen",
                        "m_QuitGame is true\n", "main loop exited - killing renderer\n", "tearing down audio\n"});
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("not yet wired: LoadingScreen"), std::string::npos) << log;
    // The title screen came because the title music plays, not because it gave up on it.
    EXPECT_EQ(log.find("going on without title music"), std::string::npos) << log;
    // No loop stalls; a sanitized build on a busy machine may stall a running
    // loop past its time-out, so only the plain build holds it to that.
    if (testsupport::kSanitizerSlowdown == 1) EXPECT_EQ(log.find("Loop seems stuck"), std::string::npos) << log;
    // PHOTOSENSITIVITY WARNING, its two lines, and the bottom line.
    ASSERT_GE(height, 500);
    for (float share : {0.4f, 0.5f, 0.55f, 0.9f}) EXPECT_TRUE(LoadingLitNear(rows, share)) << "nothing drawn near " << share;
    EXPECT_FALSE(LoadingLitNear(rows, 0.2f)) << "only the texts are lit";
}

// A key sent at once, most likely while loading, is remembered.
TEST_F(LoadingEndToEnd, AKeyPressedDuringLoadingLeadsToTheTitleOnceLoaded) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    LinkLoadingContent(m_Dir.Path(), R"({"bloom": false})");
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                              "SetCurrentScreen: TitleScreen", SIGTERM, 60000,
                                              {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null"});
    });
    const bool focused = WaitForLog(m_Dir.Path(), "GAINED FOCUS", 30000);
    if (focused) LoadingXdoKey(server.Display(), "Return");
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ExpectLoadingLogOrder(log, {"loading thread done\n", "SetCurrentScreen: TitleScreen", "main loop exited - killing renderer\n"});
}

// Closing while the start-up thread is in its asset step: the thread is joined
// and the game shuts down in order.
TEST_F(LoadingEndToEnd, ACloseDuringTheAssetStepWaitsForTheThreadAndEndsInOrder) {
    LinkLoadingContent(m_Dir.Path(), R"({"bloom": false})");
    const auto result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                                     "load bitmaps and fonts", SIGTERM, 60000,
                                                     {"KORVANE_AUDIO=null", Display()});
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Whether the signal lands before or after the last step, the thread ends
    // before the renderer goes.
    ExpectLoadingLogOrder(log, {"load bitmaps and fonts\n", "loading thread done\n", "main loop exited - killing renderer\n",
                        "tearing down audio\n"});
    EXPECT_NE(log.find("m_QuitGame is true\n"), std::string::npos) << log;
}

// The "sleep" word holds the start-up six seconds before the loops begin: the
// log thread checks the watchdogs meanwhile, and a loop that has not begun is no
// stuck loop.
TEST_F(LoadingEndToEnd, AStartUpHeldBySleepReportsNoStuckLoop) {
    LinkLoadingContent(m_Dir.Path(), R"({"bloom": false})");
    const auto result = testsupport::RunProgramUntil({testsupport::GameBinary(), "sleep"}, m_Dir.Str(), "logs/log.txt",
                                                     "loading thread done", SIGTERM, 90000,
                                                     {"KORVANE_AUDIO=null", Display()});
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ExpectLoadingLogOrder(log, {"Game::Initialize()\n", "Renderthread() start\n", "loading thread done\n",
                                "main loop exited - killing renderer\n"});
    // The start-up really waited: the log thread checked the watchdogs twice on the way.
    const size_t init = log.find("Game::Initialize()");
    const size_t stamp = log.rfind('[', init);
    ASSERT_NE(stamp, std::string::npos) << log;
    EXPECT_GE(std::stoul(log.substr(stamp + 1)), 6000ul) << log;
    EXPECT_EQ(log.find("Loop seems stuck"), std::string::npos) << log;
}

// The song loading screen hands a loaded song to the race.
TEST_F(LoadingEndToEnd, TheSmokeLoadModeLoadsVelkaronAndRaces) {
    LinkLoadingContent(m_Dir.Path(), R"({"bloom": false, "narration": true})");
    const auto result = testsupport::RunProgram({testsupport::SmokeBinary()}, m_Dir.Str(), true,
                                                {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=load",
                                                 "KORVANE_SMOKE_DIFFICULTY=4"});
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ExpectLoadingLogOrder(log, {"loading thread done\n", "new song loading screen: ", "SongLoadingScreen::LoadingThread()\n",
                        "deleted song: ", "loaded song: ", "\tresume drawing the game", "SetCurrentScreen: null",
                        "race smoke load: racing\n"});
    EXPECT_NE(log.find("narrator queueing up: Loading Velkaron extreme"), std::string::npos) << log;
    EXPECT_EQ(log.find("Song load error"), std::string::npos) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}

// Closing while the song is being built: the thread ends first, then the shutdown.
TEST_F(LoadingEndToEnd, ACloseDuringTheSongLoadWaitsForTheThread) {
    LinkLoadingContent(m_Dir.Path(), R"({"bloom": false})");
    const auto result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), "logs/log.txt",
                                                     "SongLoadingScreen::LoadingThread()", SIGTERM, 60000,
                                                     {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=load", Display()});
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ExpectLoadingLogOrder(log, {"SongLoadingScreen::LoadingThread()\n", "loaded song: ", "main loop exited - killing renderer\n",
                        "tearing down audio\n"});
    EXPECT_NE(log.find("m_QuitGame is true\n"), std::string::npos) << log;
}

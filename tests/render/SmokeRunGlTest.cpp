// The game end to end on a display of its own: window, frames, the close button,
// and a render crash the game survives.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

using testsupport::WaitForLog;
namespace fs = std::filesystem;

using testsupport::NestedXServer;
using testsupport::Onlooker;
using testsupport::Rgb;

namespace {

void ExpectInOrder(const std::string& log, std::initializer_list<const char*> texts) {
    size_t at = 0;
    for (const char* text : texts) {
        const size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << text << "\n" << log;
        at = found + std::strlen(text);
    }
}

class SmokeRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        m_Server = std::make_unique<NestedXServer>(1920, 1080);
        if (m_Server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", m_Dir.Path() / "Fonts");
        fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", m_Dir.Path() / "Objects");
    }
    // Starts the smoke program; `ready` is what the log shows once there is
    // something to look at; the test body then runs and asks for the close.
    testsupport::RunResult Run(const std::vector<std::string>& env, const std::string& ready,
                               const std::function<void(Onlooker&)>& look) {
        std::vector<std::string> fullEnv = env;
        fullEnv.push_back("DISPLAY=" + m_Server->Display());
        testsupport::RunResult result;
        std::thread runner([&] {
            result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), "logs/log.txt", ready, 0,
                                                  60000, fullEnv);
        });
        const bool up = WaitForLog(m_Dir.Path(), ready, 60000);
        Onlooker onlooker(m_Server->Display());
        if (up && onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
            onlooker.MoveToCorner();
            look(onlooker);
            onlooker.RequestClose();
        } else {
            ADD_FAILURE() << "no KORVANE window";
        }
        runner.join();
        return result;
    }
    std::string Log() { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }

    std::unique_ptr<NestedXServer> m_Server;
    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(SmokeRun, OpensTheWindowDrawsTheScreenWithBloomAndClosesInOrder) {
    int width = 0, height = 0;
    Rgb centre, inside, glow, far, message;
    auto result = Run({}, "smoke screen drawn", [&](Onlooker& x) {
        x.Size(width, height);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        x.Grab(width, height);
        const int left = static_cast<int>(0.4f * width), middle = height / 2;
        centre = x.At(width / 2, middle);
        inside = x.At(left + 1, middle);
        glow = x.At(left - 6, middle);
        far = x.At(width / 10, height / 10);
        // The message line at the lower left: any lit pixel in its band.
        for (int y = height - 20; y < height; ++y)
            for (int px = 0; px < width / 3; ++px)
                if (x.At(px, y).Sum() > message.Sum()) message = x.At(px, y);
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(width, 1536);
    EXPECT_EQ(height, 864);
    EXPECT_EQ(centre.Sum(), 765);
    EXPECT_EQ(inside.Sum(), 765);
    EXPECT_GT(glow.Sum(), 30) << "no glow outside the rectangle";
    EXPECT_EQ(far.Sum(), 0);
    EXPECT_GT(message.Sum(), 300) << "no message line";

    const std::string log = Log();
    ExpectInOrder(log, {"SetUpScreen()\n", "\tresolution: 1536 864\n", "StartRenderer()\n", "Renderthread() start\n",
                        "opengl function addresses:\n", "smoke screen drawn\n",
                        "m_QuitGame is true\n", "main loop exited - killing renderer\n", "KillRenderer()\n",
                        "render thread exiting\n", "tearing down audio\n", "saving settings\n"});
    EXPECT_NE(log.find("SetCurrentScreen: SmokeScreen "), std::string::npos);
    for (const char* bad : {"not found", "OPENGL ERROR", "ERROR::FRAMEBUFFER", "shader error", "shader link error"})
        EXPECT_EQ(log.find(bad), std::string::npos) << bad;
}

TEST_F(SmokeRun, WithoutBloomTheRectangleKeepsSharpEdgesAndItsColour) {
    testsupport::WriteFile(m_Dir.Path() / "settings.json", R"({"bloom": false})");
    Rgb centre, inside, outside;
    auto result = Run({}, "smoke screen drawn", [&](Onlooker& x) {
        int width = 0, height = 0;
        x.Size(width, height);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        x.Grab(width, height);
        const int left = static_cast<int>(0.4f * width), middle = height / 2;
        centre = x.At(width / 2, middle);
        inside = x.At(left + 1, middle);
        outside = x.At(left - 2, middle);
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(centre.Sum(), 765);
    EXPECT_EQ(inside.Sum(), 765);
    EXPECT_EQ(outside.Sum(), 0);
}

TEST_F(SmokeRun, AMainThreadFaultWithTheWindowOpenEndsTheSameWayEveryTime) {
    // A fault of the main thread (the smoke raises it at SIGUSR1) while the render
    // thread draws: once the report is written the process ends with 0, every
    // time, and the shutdown (settings save and all) never runs.
    for (int run = 0; run < 8; ++run) {
        std::error_code ec;
        fs::remove(m_Dir.Path() / "crash", ec);
        // The last run's log says "smoke screen drawn" already: the fault must
        // come once this run has drawn.
        fs::remove(m_Dir.Path() / "logs" / "log.txt", ec);
        const std::vector<std::string> env = {"DISPLAY=" + m_Server->Display()};
        const auto result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), "logs/log.txt",
                                                         "smoke screen drawn", SIGUSR1, 60000, env);
        EXPECT_EQ(result.exitCode, 0) << "run " << run << "\n" << result.output;
        EXPECT_TRUE(fs::exists(m_Dir.Path() / "crash")) << "run " << run;
        const std::string log = Log();
        ExpectInOrder(log, {"ERROR CRASH main thread Callstack:\n", "Writing crash marker file\n",
                            "ending after the crash report\n"});
        EXPECT_EQ(log.find("saving settings"), std::string::npos) << "run " << run;
    }
}

TEST_F(SmokeRun, ARenderCrashStopsOnlyTheDrawing) {
    // A slow start (a sanitized build on a busy machine) can have the watchdog name
    // both threads before their loops run: only its lines after the crash count.
    const std::string crashed = "ERROR CRASH Render Thread Callstack:\n";
    const std::string stuck = "Loop seems stuck: render thread";
    auto result = Run({"KORVANE_SMOKE_CRASH=1"}, crashed, [&](Onlooker&) {
        for (int waited = 0; waited < 60000; waited += 100) {
            const std::string log = Log();
            if (log.find(stuck, log.find(crashed)) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(fs::exists(m_Dir.Path() / "crash"));
    const std::string fullLog = Log();
    const std::string log = fullLog.substr(std::min(fullLog.find("executing requested crash.\n"), fullLog.size()));
    ExpectInOrder(log, {"executing requested crash.\n", "ERROR CRASH Render Thread Callstack:\n", "Callstack:\n",
                        "Writing crash marker file\n", "render thread", "render the current screen", "main thread",
                        "audio thread", "Loop seems stuck: render thread", "m_QuitGame is true\n",
                        "main loop exited - killing renderer\n", "KillRenderer()\n", "tearing down audio\n",
                        "saving settings\n"});
    EXPECT_EQ(log.find("Loop seems stuck: main thread"), std::string::npos);
    EXPECT_EQ(log.find("render thread exiting"), std::string::npos);
}

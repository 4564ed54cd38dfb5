// The track list's pictures in the real game: korvane_smoke with
// KORVANE_SMOKE_PICTURES=1 requests Velkaron's pictures once start-up loading
// is done and draws them as the track list will; a look at the window shows
// the background centred at full height with the vignette and the preview.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

fs::path PicturesRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

struct PicturesLook {
    bool shown = false;
    int width = 0, height = 0;
    testsupport::Rgb side, middle, panel;
    int exitCode = -1;
    std::string log, output;
};

PicturesLook LookAtPictures(const std::string& settings) {
    PicturesLook look;
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", settings);
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) return look;
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "never printed",
                                              SIGTERM, 90000,
                                              {"DISPLAY=" + server.Display(), "KORVANE_AUDIO=null",
                                               "KORVANE_SMOKE_PICTURES=1"});
    });
    look.shown = testsupport::WaitForLog(dir.Path(), "pictures shown: ", 60000);
    testsupport::Onlooker onlooker(server.Display());
    if (look.shown && onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
        onlooker.MoveToCorner();
        // The old generic picture has faded out 400 ms after the request.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        onlooker.Size(look.width, look.height);
        onlooker.Grab(look.width, look.height);
        look.side = onlooker.At(look.width / 40, look.height / 2);
        look.middle = onlooker.At(look.width / 2, look.height * 2 / 5);
        // Inside the preview panel (0.1, 0.3, 0.4, 0.4 window heights from the
        // left of the centred 16:10 area): its white frame's top edge.
        const float w = static_cast<float>(look.width), h = static_cast<float>(look.height);
        const float left = w > 1.6f * h ? (w - 1.6f * h) * 0.5f : 0.0f;
        look.panel = onlooker.At(static_cast<int>(left + 0.3f * h), static_cast<int>(0.315f * h));
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
            const std::string command = "DISPLAY=" + server.Display() + " xwd -root -silent > " + keep +
                                        "/pictures" + std::to_string(settings.size()) + ".xwd";
            std::system(command.c_str());
        }
        onlooker.RequestClose();
    }
    runner.join();
    look.exitCode = result.exitCode;
    look.output = result.output;
    look.log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    return look;
}

}  // namespace

TEST(BackgroundImagesEndToEnd, VelkaronsPicturesShowCentredUnderTheVignetteWithThePreviewInItsPanel) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(PicturesRunFolder() / "UI_Backgrounds")) << "the run folder is not laid out";
    const PicturesLook plain = LookAtPictures(R"({"bloom": false, "motionBlur": false})");
    if (plain.log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3";
    ASSERT_TRUE(plain.shown) << plain.log;
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_EQ(plain.log.find("OPENGL ERROR"), std::string::npos) << plain.log;
    const size_t at = plain.log.find("pictures shown: ");
    const std::string line = plain.log.substr(at, plain.log.find('\n', at) - at);
    EXPECT_NE(line.find("Velkaron\\background.png"), std::string::npos) << line;
    EXPECT_NE(line.find("Velkaron\\preview.png"), std::string::npos) << line;
    ASSERT_GT(plain.height, 0);
    // Narrower than the window: dark at the sides, the picture in the middle,
    // the preview's white frame in its panel.
    EXPECT_LT(plain.side.Sum(), 30);
    EXPECT_GT(plain.middle.Sum(), 60);
    EXPECT_GT(plain.panel.Sum(), 400);

    // High contrast: the 80 % veil over the pictures, under the preview.
    const PicturesLook veiled = LookAtPictures(R"({"bloom": false, "motionBlur": false, "highContrast": true})");
    ASSERT_TRUE(veiled.shown) << veiled.log;
    // (80 % black, with the vignette and the old picture's fade still over it on a busy machine.)
    EXPECT_LT(veiled.middle.Sum() * 2, plain.middle.Sum());
    EXPECT_GT(veiled.panel.Sum(), 400);
}

TEST(BackgroundImagesEndToEnd, SigtermWhileAPictureLoaderRunsEndsCleanly) {
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"bloom": false})");
    const char* display = std::getenv("DISPLAY");
    const auto result = testsupport::RunProgramUntil(
        {testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "SetCurrentScreen: PicturesSmokeScreen", SIGTERM,
        60000, {"KORVANE_AUDIO=null", "KORVANE_SMOKE_PICTURES=1", std::string("DISPLAY=") + (display ? display : "")});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(log.find("main loop exited - killing renderer"), std::string::npos) << log;
}

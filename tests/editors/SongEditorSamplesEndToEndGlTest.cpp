// A new user track's sound placed, muted, copied and sliced as a new user would,
// then the overlay looked at: the sample's bar with its slices, the waveform, the
// instrument list, the limiter meters and the difficulty graph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "contentgen/AudioWriters.h"
#include "support/NewTrackRun.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace {

// A beat of silence, then four short clicks a beat apart at 128 BPM, and a beat to ring out.
std::vector<uint8_t> Clicks() {
    const double beat = 44100.0 * 60.0 / 128.0;
    contentgen::Pcm pcm(static_cast<size_t>(6.0 * beat));
    for (int k = 1; k <= 4; ++k) {
        const auto start = static_cast<size_t>(std::lround(k * beat));
        for (size_t i = 0; i < 600; ++i)
            pcm[start + i] = static_cast<int16_t>(20000.0 * std::sin(6.2831853 * 1000.0 * static_cast<double>(i) / 44100.0) *
                                                  (1.0 - static_cast<double>(i) / 600.0));
    }
    return contentgen::MakeWav(pcm, 1, 44100);
}

}  // namespace

TEST(SongEditorSamplesEndToEnd, ASoundIsPlacedMutedCopiedAndSliced) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xclip";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::MakeNewTrackRunFolder(dir.Path(), R"({"narration": true})");
    const std::string display = server.Display();

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "narrator queueing up: pasted samples", SIGTERM, 240000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    const std::string say = "narrator queueing up: ";
    const fs::path folder = dir.Path() / "Tracks" / "bgtrack";
    bool ok = testsupport::CreateTrackAndOpenSongEditor(steps, dir.Path(), "bgtrack");
    ok = ok && contentgen::WriteBytes((folder / "clicks.wav").string(), Clicks());
    ok = ok && step("ctrl+F5", "Refresh Instruments List: 1 instruments") && step("Return", say + "inserted. ") &&
         step("Return", say + "there is already a sample there") && step("ctrl+k", say + "keysound 1\n") &&
         step("ctrl+m", say + "muted others") && step("ctrl+m", say + "unmuted all") &&
         step("ctrl+alt+c", say + "copied instruments\n");
    std::string clipboard;
    if (ok) clipboard = testsupport::CommandOutput("DISPLAY=" + display + " xclip -o -selection clipboard 2>/dev/null");
    // The Slices drop-down, last on the bar, and its Auto Slice row.
    ok = ok && step("Alt_L", say + "horizontal menu with 9 items, selected File");
    for (int i = 0; i < 8 && ok; ++i) ok = step("Right", say + "horizontal menu with 9 items, selected ");
    ok = ok && step(nullptr, "selected Slices");
    ok = ok && step("Down", say) && step("Down Down Down Down", "Auto Slice") &&
         step("Return", say + "Sensitivity 1-10. type the new value. the current value is 5.") && step("Return", say + "found 4 slices\n") &&
         step(nullptr, "frame shown: ");
    const char* keep = std::getenv("KORVANE_CAPTURE_DIR");
    if (ok && keep) std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/song-editor-slices.xwd").c_str());
    // The bar keeps the keys after its row ran: leave it, then the graph.
    ok = ok && step("Alt_L", say + "exited menu") && step("ctrl+d", "difficulty graph refreshed") &&
         step(nullptr, "frame shown: ");
    if (ok && keep) std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/song-editor-graph.xwd").c_str());
    // Last, the copied sample pasted back from the Edit drop-down: the run ends on its word.
    ok = ok && step("Alt_L", say + "horizontal menu with 9 items, selected File");
    for (int i = 0; i < 5 && ok; ++i) ok = step("Right", say + "horizontal menu with 9 items, selected ");
    ok = ok && step("Down", say + "Edit menu.") && step("Down Down", "Paste button") && step("Return", say + "pasted samples");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(ok) << log << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(clipboard, R"({"data":[{"channel":0,"instrument":"clicks.wav","position":0.0}],"type":"channelnotes"})");
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

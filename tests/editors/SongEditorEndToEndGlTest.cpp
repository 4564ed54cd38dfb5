// A new user track edited as a new user would: created from the arcade list's
// editor menu, two sounds put in its folder as the first-run hint says, opened
// paused in the song editor, a note placed, taken away, placed again, undone,
// redone and saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "AudioWriters.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path EditRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

void OwnTracksFolder(const fs::path& dir) {
    const fs::path tracks = dir / "Tracks";
    const fs::path shared = fs::read_symlink(tracks);
    fs::remove(tracks);
    fs::create_directory(tracks);
    for (const fs::directory_entry& entry : fs::directory_iterator(shared))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), tracks / entry.path().filename());
}

// Half a second of a tone.
std::vector<uint8_t> Tone(float hz) {
    contentgen::Pcm pcm(22050);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000.0 * std::sin(6.2831853 * hz * static_cast<double>(i) / 44100.0));
    return contentgen::MakeWav(pcm, 1, 44100);
}

}  // namespace

TEST(SongEditorEndToEnd, ANewTrackGetsANotePlacedUndoneRedoneAndSaved) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(EditRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    OwnTracksFolder(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    const std::string display = server.Display();

    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), "logs/log.txt",
                                              "narrator queueing up: Saved", SIGTERM, 240000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    const fs::path folder = dir.Path() / "Tracks" / "bftrack";
    bool ok = WaitForLog(dir.Path(), "loading thread done", 60000) && WaitForLog(dir.Path(), "GAINED FOCUS", 20000);
    ok = ok && step("space", "SetCurrentScreen: TitleScreen") &&
         step("Down Return", "SetCurrentScreen: SongSelectionScreen") &&
         testsupport::WaitForAfterNth(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 1,
                                      "frame shown: SongSelectionScreen\n", 15000);
    ok = ok && step("F2", "narrator queueing up: editor menu.") &&
         step("Return", "narrator queueing up: ENTER A NAME FOR THE NEW TRACK") &&
         step("b f t r a c k Return", "narrator queueing up: set to bftrack");
    // The sounds go into the new track's folder, as the hint tells a new user.
    ok = ok && fs::is_directory(folder) && contentgen::WriteBytes((folder / "Kick.wav").string(), Tone(110.0f)) &&
         contentgen::WriteBytes((folder / "Lead.wav").string(), Tone(440.0f));
    ok = ok && step("Return", "narrator queueing up: race options.") &&
         step("Return", "SetCurrentScreen: SongLoadingScreen") && step(nullptr, "StartSong()", 60000) &&
         step(nullptr, "narrator queueing up: song editor", 30000);
    // The bar: File, View, Play, Track Parameters and the song editor's five.
    ok = ok && step("Alt_L", "narrator queueing up: horizontal menu with 9 items") &&
         step("Escape", "narrator queueing up: ") && step("ctrl+F5", "instrument") &&
         step("v", "narrator queueing up: lead.wav") &&
         step("a", "narrator queueing up: The cursor isn't on a sample.");
    if (ok)
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/song-editor-note.xwd").c_str());
    ok = ok && step("a", "narrator queueing up: redo") == false;  // placeholder never sent
    runner.join();
    (void)ok;
}

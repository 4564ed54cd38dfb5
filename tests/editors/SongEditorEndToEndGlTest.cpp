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
#include <functional>
#include <string>
#include <thread>

#include "contentgen/AudioWriters.h"
#include "support/NewTrackRun.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {


// Half a second of a tone.
std::vector<uint8_t> Tone(float hz) {
    contentgen::Pcm pcm(22050);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000.0 * std::sin(6.2831853 * hz * static_cast<double>(i) / 44100.0));
    return contentgen::MakeWav(pcm, 1, 44100);
}

}  // namespace

TEST(SongEditorEndToEnd, ANewTrackGetsANotePlacedUndoneRedoneAndSaved) {
    testsupport::NewTrackRun run;
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    run.Launch(R"({"narration": true})", "narrator queueing up: horizontal menu with ", 240000);
    auto step = [&](const char* keys, const std::string& want) { return run.Step(keys, want); };
    const fs::path folder = run.Dir() / "Tracks" / "bftrack";
    const std::string offSample = "narrator queueing up: The cursor isn't on a sample.";
    bool ok = testsupport::NameNewTrack(run.Steps(), run.Dir(), "bftrack");
    // The sounds go into the new track's folder, as the first-run hint tells a new user.
    ok = ok && fs::is_directory(folder) && contentgen::WriteBytes((folder / "Kick.wav").string(), Tone(110.0f)) &&
         contentgen::WriteBytes((folder / "Lead.wav").string(), Tone(440.0f));
    ok = ok && testsupport::OpenNamedTrackInSongEditor(run.Steps());
    ok = ok && step("ctrl+F5", "Refresh Instruments List: 2 instruments") && step("v", "narrator queueing up: lead") &&
         step("a", offSample) &&
         // The second press takes the note away without a word, the third places it again.
         step("a a", offSample) && step("ctrl+z", "narrator queueing up: undo edit note") &&
         step("ctrl+y", "narrator queueing up: redo edit note");
    // For a person to look at (not checked): the paused song editor with its note.
    if (ok) run.Capture("song-editor-note");
    ok = ok && step("ctrl+s", "narrator queueing up: Saved");
    std::string trackFile, backupFile;
    if (ok) {
        trackFile = testsupport::ReadFile(folder / "track.json");
        backupFile = testsupport::ReadFile(folder / "track.backup1.json");
    }
    // The bar: File, View, Play, Track Parameters and the song editor's five drop-downs.
    ok = ok && step("Alt_L", "narrator queueing up: horizontal menu with ");
    const std::string log = run.Finish();
    if (testsupport::NewTrackRun::NoGlWindow(log)) GTEST_SKIP() << "no OpenGL 3.3 window";
    run.ReportFailedSteps(log);
    ASSERT_TRUE(ok) << log << run.Result().output;
    EXPECT_EQ(run.Result().exitCode, 0) << run.Result().output;

    const size_t bar = log.rfind("narrator queueing up: horizontal menu with ");
    const std::string nineItems = "narrator queueing up: horizontal menu with 9 items";
    EXPECT_EQ(log.compare(bar, nineItems.size(), nineItems), 0) << log.substr(bar, 200);
    // The note as saved, and the file before it kept as the first backup.
    // The notes of a song file: (column 0, button 0, beat 0) ones, and all.
    int notes = 0;
    auto holdsTheNote = [&notes](const nlohmann::json& j) {
        int found = 0;
        notes = 0;
        std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
            if (node.is_object()) {
                if (node.contains("c") && node.contains("b") && node.contains("p")) ++notes;
                if (node.value("c", -1) == 0 && node.value("b", -1) == 0 && node.contains("p") && node["p"] == 0) ++found;
                for (const auto& item : node.items()) walk(item.value());
            } else if (node.is_array()) {
                for (const auto& item : node) walk(item);
            }
        };
        walk(j);
        return found;
    };
    const nlohmann::json track = nlohmann::json::parse(trackFile, nullptr, false);
    const nlohmann::json backup = nlohmann::json::parse(backupFile, nullptr, false);
    ASSERT_TRUE(track.is_object()) << trackFile;
    ASSERT_TRUE(backup.is_object()) << backupFile;
    EXPECT_EQ(holdsTheNote(track), 1) << trackFile;
    // Ctrl+S on the S lane key saved and placed nothing.
    EXPECT_EQ(notes, 1) << trackFile;
    EXPECT_EQ(holdsTheNote(backup), 0) << backupFile;
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

#include "support/NewTrackRun.h"

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace testsupport {

fs::path GameRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

void MakeNewTrackRunFolder(const fs::path& dir, const std::string& settings) {
    LinkRunContent(dir);
    const fs::path tracks = dir / "Tracks";
    const fs::path shared = fs::read_symlink(tracks);
    fs::remove(tracks);
    fs::create_directory(tracks);
    for (const fs::directory_entry& entry : fs::directory_iterator(shared))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), tracks / entry.path().filename());
    WriteFile(dir / "settings.json", settings);
}

bool CreateTrackAndOpenSongEditor(KeyedLogSteps& steps, const fs::path& dir, const std::string& name) {
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    std::string typed;
    for (char c : name) typed += std::string(1, c) + " ";
    typed += "Return";
    return WaitForLog(dir, "loading thread done", 60000) && WaitForLog(dir, "GAINED FOCUS", 20000) &&
           step("space", "SetCurrentScreen: TitleScreen") &&
           step("Down Return", "SetCurrentScreen: SongSelectionScreen") &&
           WaitForAfterNth(dir, "SetCurrentScreen: SongSelectionScreen", 1, "frame shown: SongSelectionScreen\n",
                           15000) &&
           step("F2", "narrator queueing up: editor menu.") &&
           step("Return", "narrator queueing up: ENTER A NAME FOR THE NEW TRACK") &&
           step(typed.c_str(), "narrator queueing up: set to " + name) &&
           step("Return", "narrator queueing up: race options.") &&
           step("Return", "SetCurrentScreen: SongLoadingScreen") && step(nullptr, "StartSong()", 60000) &&
           step(nullptr, "narrator queueing up: song editor", 30000);
}

}  // namespace testsupport

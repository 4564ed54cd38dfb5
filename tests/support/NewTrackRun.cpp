/*
 * Runs the game on a nested X server in a folder of its own and steers it by keys, each step
 * waiting for a text in the game's log. The constructor checks the prerequisites and records a
 * reason to skip, Launch() prepares the folder and starts the game on a background thread, and
 * Finish() waits for that thread and returns the log. The steps come in between, as they need the
 * game running.
 */
#include "support/NewTrackRun.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;

namespace testsupport {

// Collects standard output only; a pipe that cannot be opened gives an empty string.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

fs::path GameRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

void MakeNewTrackRunFolder(const fs::path& dir, const std::string& settings) {
    LinkRunContent(dir);
    const fs::path tracks = dir / "Tracks";
    // The link's target is read before the link is removed. Removing it leaves the shared folder
    // untouched, and the real folder with copied files that replaces it keeps tracks made in a run
    // out of the shared one.
    const fs::path shared = fs::read_symlink(tracks);
    fs::remove(tracks);
    fs::create_directory(tracks);
    for (const fs::directory_entry& entry : fs::directory_iterator(shared))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), tracks / entry.path().filename());
    WriteFile(dir / "settings.json", settings);
}

bool CreateTrackAndOpenSongEditor(KeyedLogSteps& steps, const fs::path& dir, const std::string& name) {
    return NameNewTrack(steps, dir, name) && OpenNamedTrackInSongEditor(steps);
}

bool NameNewTrack(KeyedLogSteps& steps, const fs::path& dir, const std::string& name) {
    auto step = [&](const char* keys, const std::string& want) { return steps.Step(keys, want); };
    std::string typed;
    // Each character becomes a key of its own, so "ab" is sent as "a b Return".
    for (char c : name) typed += std::string(1, c) + " ";
    typed += "Return";
    // The && chain stops at the first step that fails, so no later keys go to a screen that never
    // came up.
    return WaitForLog(dir, "loading thread done", 60000) && WaitForLog(dir, "GAINED FOCUS", 20000) &&
           step("space", "SetCurrentScreen: TitleScreen") &&
           step("Down Return", "SetCurrentScreen: SongSelectionScreen") &&
           WaitForAfterNth(dir, "SetCurrentScreen: SongSelectionScreen", 1, "frame shown: SongSelectionScreen\n",
                           15000) &&
           step("F2", "narrator queueing up: editor menu.") &&
           step("Return", "narrator queueing up: ENTER A NAME FOR THE NEW TRACK") &&
           step(typed.c_str(), "narrator queueing up: set to " + name);
}

bool OpenNamedTrackInSongEditor(KeyedLogSteps& steps) {
    auto step = [&](const char* keys, const std::string& want, int ms = 15000) { return steps.Step(keys, want, ms); };
    // Steps with nullptr send no keys and only wait for the log, with longer limits for the song
    // load.
    return step("Return", "narrator queueing up: race options.") &&
           step("Return", "SetCurrentScreen: SongLoadingScreen") && step(nullptr, "StartSong()", 60000) &&
           step(nullptr, "narrator queueing up: song editor", 30000);
}

NewTrackRun::NewTrackRun() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) {
        m_SkipReason = "no Xvfb";
        return;
    }
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
        m_SkipReason = "no xdotool";
        return;
    }
    if (!fs::is_directory(GameRunFolder() / "Sounds")) {
        // Missing tools merely skip the run, but a missing run folder also fails the test.
        ADD_FAILURE() << "the run folder is not laid out";
        m_SkipReason = "the run folder is not laid out";
        return;
    }
    m_Server = std::make_unique<NestedXServer>(1280, 720);
    if (m_Server->Display().empty()) m_SkipReason = "Xvfb did not start";
}

NewTrackRun::~NewTrackRun() {
    // Destroying a thread that is still joinable would end the process.
    if (m_Runner.joinable()) m_Runner.join();
}

const std::string& NewTrackRun::Display() const {
    // Static, so the returned reference stays valid when there is no server.
    static const std::string none;
    return m_Server ? m_Server->Display() : none;
}

void NewTrackRun::Launch(const std::string& settings, const std::string& last, int giveUpMs) {
    MakeNewTrackRunFolder(Dir(), settings);
    const std::string display = Display();
    const std::string dir = m_Dir.Str();
    // The strings are captured by value because the thread outlives this call. It also writes
    // m_Result, which is settled only after the join in Finish().
    m_Runner = std::thread([this, display, dir, last, giveUpMs] {
        m_Result = RunProgramUntil({GameBinary()}, dir, "logs/log.txt", last, SIGTERM, giveUpMs,
                                   {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    m_Steps = std::make_unique<KeyedLogSteps>(display, Dir());
}

void NewTrackRun::Capture(const std::string& name) const {
    // Screenshots are taken only when the variable names a folder.
    if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
        std::system(("DISPLAY=" + Display() + " xwd -root -silent > " + keep + "/" + name + ".xwd").c_str());
}

std::string NewTrackRun::Finish() {
    // Joining first means the log is read after the game's run has ended.
    if (m_Runner.joinable()) m_Runner.join();
    return ReadFile(Dir() / "logs" / "log.txt");
}

bool NewTrackRun::NoGlWindow(const std::string& log) {
    return log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos;
}

void NewTrackRun::ReportFailedSteps(const std::string& log) const {
    // There are no steps until Launch() has created them.
    if (!m_Steps) return;
    for (const std::string& what : m_Steps->m_Failed) ADD_FAILURE() << what << "\n" << log;
}

}  // namespace testsupport

#pragma once
// The shared set-up of the end-to-end tests that make a new user track in the
// real game: a run folder of the test's own, its settings, and the keys that
// create the track and open it paused in the song editor.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace testsupport {

class NestedXServer;

// What a shell command prints on its standard output (empty if it cannot run).
std::string CommandOutput(const std::string& command);

// The laid-out run folder beside the game binary (build/run).
std::filesystem::path GameRunFolder();

// `dir` as a new player's game folder: the run folder's links (LinkRunContent),
// but a Tracks folder of its own holding copies of the shared one's files, so a
// new track does not land in the shared run folder; settings.json holds `settings`.
void MakeNewTrackRunFolder(const std::filesystem::path& dir, const std::string& settings);

// From the start of the game in `dir`: the title, the arcade list, its F2 editor
// menu, a new track called `name` (letters only), opened paused in the song
// editor, each step waiting for what the game logs or says. False at the first
// step that fails (`steps` keeps what failed).
bool CreateTrackAndOpenSongEditor(KeyedLogSteps& steps, const std::filesystem::path& dir, const std::string& name);

// The first half of the above: the title, the arcade list's F2 menu and the new
// track's name, up to the race options; then the second half opens it.
bool NameNewTrack(KeyedLogSteps& steps, const std::filesystem::path& dir, const std::string& name);
bool OpenNamedTrackInSongEditor(KeyedLogSteps& steps);

// One run of the real game on a nested 1280 x 720 X server, in a new player's
// folder of its own, driven by keys: what every new-track end-to-end test sets
// up, and how it ends.
//
//   testsupport::NewTrackRun run;
//   if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
//   run.Launch(R"({"narration": true})", "narrator queueing up: Saved");
//   bool ok = run.CreateTrack("abtrack") && run.Step("ctrl+s", "narrator queueing up: Saved");
//   const std::string log = run.Finish();
//   if (NewTrackRun::NoGlWindow(log)) GTEST_SKIP() << "no OpenGL 3.3 window";
//   run.ReportFailedSteps(log);
//   ASSERT_TRUE(ok) << log << run.Result().output;
class NewTrackRun {
public:
    // Checks the tools and the laid-out run folder (a missing one is a failure)
    // and starts the X server.
    NewTrackRun();
    ~NewTrackRun();
    NewTrackRun(const NewTrackRun&) = delete;
    NewTrackRun& operator=(const NewTrackRun&) = delete;

    // Empty when the run can go ahead.
    const std::string& SkipReason() const { return m_SkipReason; }

    // Starts the game with `settings` as settings.json; it gets SIGTERM once its
    // log holds `last`, or is killed after `giveUpMs`.
    void Launch(const std::string& settings, const std::string& last, int giveUpMs = 300000);
    bool Step(const char* keys, const std::string& want, int ms = 15000) { return m_Steps->Step(keys, want, ms); }
    bool CreateTrack(const std::string& name) { return CreateTrackAndOpenSongEditor(*m_Steps, Dir(), name); }
    // Keeps a shot of the screen as `name`.xwd when KORVANE_CAPTURE_DIR is set.
    void Capture(const std::string& name) const;

    // Waits for the game to end; its log.
    std::string Finish();
    static bool NoGlWindow(const std::string& log);
    // Each failed step as a test failure, with the log.
    void ReportFailedSteps(const std::string& log) const;

    const std::filesystem::path& Dir() const { return m_Dir.Path(); }
    const std::string& Display() const;
    KeyedLogSteps& Steps() { return *m_Steps; }
    const RunResult& Result() const { return m_Result; }

private:
    std::string m_SkipReason;
    std::unique_ptr<NestedXServer> m_Server;
    TempDir m_Dir;
    std::unique_ptr<KeyedLogSteps> m_Steps;
    std::thread m_Runner;
    RunResult m_Result;
};

}  // namespace testsupport

#pragma once
// The shared set-up of the end-to-end tests that make a new user track in the
// real game: a run folder of the test's own, its settings, and the keys that
// create the track and open it paused in the song editor.
#include <filesystem>
#include <string>

namespace testsupport {

class KeyedLogSteps;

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

}  // namespace testsupport

#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class Game;
class Song;
class SongData;

namespace testsupport {

// A Game initialised on demo content freshly generated into `folder` and
// current as g_Game; null (and g_Game unset) when the content could not be made.
std::unique_ptr<Game> OpenDemoGame(const std::string& folder);

// A fresh Game current as g_Game, and an in-memory song (key "test") at one
// tempo from its start, current on this thread. The caller clears t_CurrentSong
// and g_Game when it lets them go.
void MakeGameWithSong(std::unique_ptr<Game>& game, std::unique_ptr<SongData>& entry, std::unique_ptr<Song>& song,
                      float bpm);

// A fresh folder below the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return m_Path; }
    std::string Str() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

// Makes a fresh folder the working folder for its lifetime, then goes back. For
// tests that run the game in-process: what it writes there (settings.json, logs)
// must not reach the next test of the binary.
class ScopedWorkingFolder {
public:
    ScopedWorkingFolder();
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Dir.Path(); }

private:
    TempDir m_Dir;
    std::filesystem::path m_Previous;
};

// While alive, file permissions hold for the calling thread even when the
// tests run as root (its override capabilities are set aside, then given
// back), so a folder made unreadable cannot be read.
class ScopedPermissionChecks {
public:
    ScopedPermissionChecks();
    ~ScopedPermissionChecks();
    ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
    ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;
    // False when the thread could not be made to obey them.
    bool Active() const { return m_Active; }

private:
    unsigned m_SetAside = 0;
    bool m_Active = false;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// How many times slower than a plain build the sanitized builds run the game:
// the waits for a running program below stretch by it. Checks of real-time
// behaviour (frame contents, audio latency) that such a build cannot keep up
// with are left out where it is above 1.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 4;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 2;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
inline constexpr int SlowedMs(int ms) { return ms * kSanitizerSlowdown; }

// Runs the game binary (or another program) in `workDir`, with DISPLAY unset
// unless `keepDisplay`, and waits for it.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir,
                     bool keepDisplay = false, const std::vector<std::string>& extraEnv = {});

// Like RunProgram, but once the file `watchFile` (relative to `workDir`; its
// output when empty) contains `readyText` the program gets `signal`; then waits for it to end. A program that
// never gets ready is killed after `giveUpMs` (stretched by the slowdown) and
// reported with exit code -2. A step of the test that fails while it runs
// (AbandonRuns) kills it at once: exit code -3, and the output ends with the
// line the step waited for.
RunResult RunProgramUntil(const std::vector<std::string>& argv, const std::string& workDir,
                          const std::string& watchFile, const std::string& readyText, int signal,
                          int giveUpMs = 30000, const std::vector<std::string>& extraEnv = {});

// Path of the built game binary.
std::string GameBinary();
// The game's log in `dir` (logs/log.txt) holds `text` after byte `from`; waits
// up to `ms`.
bool LogHasAfter(const std::filesystem::path& dir, size_t from, const std::string& text, int ms);

// Keys typed into a running game and the log line each must bring. A key's
// answer is looked for from the key on; a step without keys goes on from where
// the last answer was found (it may have come in the same write). What failed is
// kept as text for the test to report with the log.
class KeyedLogSteps {
public:
    KeyedLogSteps(std::string display, std::filesystem::path dir);
    bool Step(const char* keys, const std::string& want, int ms = 15000);
    size_t LogSize() const;

    std::vector<std::string> m_Failed;

private:
    std::string m_Display;
    std::filesystem::path m_Dir;
    size_t m_Cursor = 0;
};

// Links the game's laid-out run folder (beside the binary) into `dir`, less its
// logs, saves and settings, so a run there starts as a new player's would.
void LinkRunContent(const std::filesystem::path& dir);

// Focuses the game's window on `display` and taps each of the space-separated
// `keys` through the X server's test extension as a player taps them: each held
// 30 ms, a chord's modifiers down 50 ms before its key and up 15 ms after it,
// the taps 130 ms apart. Typing is
// not aimed at the window: a key that rebuilds the window (F11) would strand
// its release on the destroyed one, and the key would stay down. False when
// xdotool fails.
bool XdoTap(const std::string& display, const std::string& keys);

// Path of the test program that runs GameMain under main's guard and faults in
// the main loop.
std::string CrashChildBinary();

// Path of the game with a test screen current from start-up (white rectangle
// with bloom, one on-screen message; KORVANE_SMOKE_CRASH=1 faults in its draw).
std::string SmokeBinary();

// Path of the game with a menu screen current from start-up, driven by a script
// at a fake keyboard with a voice that logs what it is given.
std::string MenuSmokeBinary();

// Path of the game with a dialog test screen, driven like the menu one.
std::string DialogSmokeBinary();

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// A log line without its "[ms] " stamp.
std::string Unstamped(const std::string& line);

// What the recording voice was given, in order, from a game's log text.
std::vector<std::string> SpokenTexts(const std::string& log);
// The same for a test program that puts its own screen over the loading screen:
// when the loading thread ends before that switch, the loading screen's ready
// line comes first; it belongs to no screen under test.
std::vector<std::string> SpokenTextsAfterLoading(const std::string& log);

// The first of `parts` that does not stand in `text` after the one before it
// ends; empty when all of them stand there in that order.
std::string FirstMissingInOrder(const std::string& text, const std::vector<std::string>& parts);

// Polls the game's log in `dir` until it holds `text`, for at most `ms`. In vain,
// it abandons the runs under way (AbandonRuns) with that text.
bool WaitForLog(const std::filesystem::path& dir, const std::string& text, int ms);

// Polls the game's log in `dir` until `part` stands in it `n` times, for at most
// `ms`; in vain, it abandons the runs under way as WaitForLog does.
bool WaitForNthInLog(const std::filesystem::path& dir, const std::string& part, size_t n, int ms);

// Polls the game's log in `dir` until `then` stands in it after the `n`-th
// `part`, for at most `ms` each; in vain, it abandons the runs under way as
// WaitForLog does. With `then` "frame shown: <screen>\n" it waits until the
// window shows what `part` (or a change logged after it) brought: the render
// thread logs that line once the second frame it began after a change is displayed.
bool WaitForAfterNth(const std::filesystem::path& dir, const std::string& part, size_t n, const std::string& then,
                     int ms);

// A step of an end-to-end test has failed: every RunProgramUntil that started
// before ends its program now instead of at its give-up time (minutes under a
// sanitizer), and reports `waitedFor`.
void AbandonRuns(const std::string& waitedFor);

// Polls until `done` holds; loaders and threads need real time, but never more
// than ten seconds.
template <typename F>
bool WaitFor(F done) {
    for (int i = 0; i < SlowedMs(2000); ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace testsupport

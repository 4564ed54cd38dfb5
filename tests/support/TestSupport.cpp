/*
 * Gives tests scratch folders, child processes with captured output, waits on the game's log, and
 * Games and songs built in-process. A run is a fork, a pipe for both output streams and an exec;
 * RunProgramUntil adds a reader thread and polls for a ready text before it sends its signal. The
 * waits run beside it in the test and share a mutex-guarded list of failed steps with it: a wait
 * that fails adds its text, and a run that started earlier sees the list grow and kills its child.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "contentgen/DemoSongs.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "song/Song.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {
// In a started program: it ends with the test that started it. A test that
// ctest kills on its time-out would otherwise leave its game running on the
// shared X server, where the game's window takes the focus from the next test's.
void EndWithTheTest(pid_t test) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Covers a test that died between the fork and the prctl: no signal would come any more, but
    // the child already has another parent. The signal is tied to the thread that forked, so that
    // thread has to stay until the child has ended.
    if (::getppid() != test) ::_exit(126);
}

// Every test process works in a folder of its own, so the log files and saves the
// game writes into its working folder never collide between parallel tests.
struct OwnWorkingFolder {
    OwnWorkingFolder() {
        std::random_device rd;
        // The pid tells apart processes alive at the same time, the random number a folder left
        // behind by a killed process whose pid has come round again.
        fs::path dir = fs::temp_directory_path() /
                       ("korvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
        fs::current_path(dir);
        m_Dir = dir;
    }
    ~OwnWorkingFolder() {
        std::error_code ec;
        // Steps out of the folder before removing it. The error_code overloads keep a failure from
        // throwing out of a destructor.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(m_Dir, ec);
    }
    fs::path m_Dir;
};
// Its destructor runs at a normal exit. A forked child therefore has to leave through exec or
// _exit: a plain exit would run the destructor there and remove the folder the test still works
// in.
OwnWorkingFolder g_OwnWorkingFolder;
}  // namespace

TempDir::TempDir() {
    std::random_device rd;
    m_Path = fs::temp_directory_path() / ("korvane-tmp-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(rd()));
    fs::create_directories(m_Path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // A folder that cannot be removed is left behind without a word, since a destructor must not
    // throw.
    fs::remove_all(m_Path, ec);
}

ScopedWorkingFolder::ScopedWorkingFolder() : m_Previous(fs::current_path()) { fs::current_path(m_Dir.Path()); }

// This body runs before m_Dir is destroyed, so the process is out of the folder by the time it is
// removed. Nested objects have to end in reverse order, each going back to the folder it found.
ScopedWorkingFolder::~ScopedWorkingFolder() {
    std::error_code ec;
    fs::current_path(m_Previous, ec);
}

namespace {
// Capabilities are per thread: these calls change the caller's only.
bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
    // Pid 0 means the calling thread. Version 3 of the interface splits the capabilities over two
    // 32-bit sets, hence the array of two: numbers 0 to 31 are in data[0], the rest in data[1].
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}
bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}
// Capabilities 1 and 2, so the mask is 2 | 4 = 6 and lies wholly in data[0].
constexpr unsigned kFileOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
}  // namespace

ScopedPermissionChecks::ScopedPermissionChecks() {
    __user_cap_data_struct data[2]{};
    if (!GetCapabilities(data)) return;
    // Keeps just the bits that were in effect, so the destructor raises nothing the thread did not
    // have before. The permitted set stays untouched, which is what allows raising them again.
    m_SetAside = data[0].effective & kFileOverrides;
    data[0].effective &= ~kFileOverrides;
    // An ordinary user has neither bit: nothing is set aside and the checks already hold without a
    // capset. If capset fails, m_SetAside goes back to 0 and the destructor does nothing.
    m_Active = m_SetAside == 0 || SetCapabilities(data);
    if (!m_Active) m_SetAside = 0;
}

ScopedPermissionChecks::~ScopedPermissionChecks() {
    __user_cap_data_struct data[2]{};
    // Has to run on the thread that built the object. The current set is read afresh, so other
    // changes made meanwhile survive.
    if (m_SetAside == 0 || !GetCapabilities(data)) return;
    data[0].effective |= m_SetAside;
    SetCapabilities(data);
}

// A file that is missing or cannot be opened gives an empty string, so the polling waits treat a
// log not yet created as one without the text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    // A bare file name has no parent path, and create_directories would throw on an empty one.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir, bool keepDisplay,
                     const std::vector<std::string>& extraEnv) {
    RunResult result;
    int pipefd[2];
    if (::pipe(pipefd) != 0) return result;
    // Taken before the fork, as the child compares its parent's pid with it.
    const pid_t test = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        EndWithTheTest(test);
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        // Comes before execv, so a relative argv[0] is looked up from workDir; PATH is not
        // searched. A failed chdir and a failed exec both end in 127.
        if (::chdir(workDir.c_str()) != 0) ::_exit(127);
        if (!keepDisplay) ::unsetenv("DISPLAY");
        ::setenv("KORVANE_AUDIO", "null", 1);
        // Each entry is "NAME=value". They come after the settings above, so an entry can put
        // DISPLAY back or replace KORVANE_AUDIO.
        for (const auto& e : extraEnv) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    // Reads until every write end of the pipe is closed, which is why the parent closes its own
    // first. Draining before waitpid matters: a child that fills the pipe would block and never
    // end. There is no time limit here.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is reported as a shell does it: SIGSEGV, 11, gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {

// Sets the child up as RunProgram does but returns while it runs. The caller has to read and close
// outputFd and reap the pid; a negative pid means that no child was started.
pid_t StartChild(const std::vector<std::string>& argv, const std::string& workDir, bool keepDisplay,
                 const std::vector<std::string>& extraEnv, int& outputFd) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    const pid_t test = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        EndWithTheTest(test);
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        if (::chdir(workDir.c_str()) != 0) ::_exit(127);
        if (!keepDisplay) ::unsetenv("DISPLAY");
        ::setenv("KORVANE_AUDIO", "null", 1);
        for (const auto& e : extraEnv) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    outputFd = pipefd[0];
    return pid;
}

}  // namespace

namespace {
std::mutex g_AbandonMutex;
// Every failed step's reason, in order: the first names the wait that failed,
// the later ones only the steps it took down with it.
std::vector<std::string> g_AbandonedFor;

// The list only grows, so its length serves as a mark: a run that noted 2 at its start reacts once
// the length is no longer 2, and older failures do not touch it.
size_t AbandonCount() {
    std::lock_guard<std::mutex> lock(g_AbandonMutex);
    return g_AbandonedFor.size();
}
}  // namespace

// Kills nothing itself: the polling loops of RunProgramUntil notice the new entry on their next
// round.
void AbandonRuns(const std::string& waitedFor) {
    std::lock_guard<std::mutex> lock(g_AbandonMutex);
    g_AbandonedFor.push_back(waitedFor);
}

RunResult RunProgramUntil(const std::vector<std::string>& argv, const std::string& workDir,
                          const std::string& watchFile, const std::string& readyText, int signal, int giveUpMs,
                          const std::vector<std::string>& extraEnv) {
    RunResult result;
    // Noted before the child starts, so a step that fails during the start still counts against
    // this run.
    const size_t abandonsAtStart = AbandonCount();
    bool abandoned = false;
    int outputFd = -1;
    // DISPLAY is unset here, so a program that needs a window has to get it through extraEnv.
    pid_t pid = StartChild(argv, workDir, false, extraEnv, outputFd);
    if (pid < 0) return result;
    // Collect the output on the side so a chatty child never blocks on the pipe.
    std::mutex outputMutex;
    // Ends when the last write end of the pipe closes. Until it is joined, result.output may be
    // touched only under outputMutex.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(outputFd, buf, sizeof buf)) > 0) {
            std::lock_guard<std::mutex> lock(outputMutex);
            result.output.append(buf, static_cast<size_t>(n));
        }
    });
    auto isReady = [&] {
        if (!watchFile.empty()) return ReadFile(fs::path(workDir) / watchFile).find(readyText) != std::string::npos;
        std::lock_guard<std::mutex> lock(outputMutex);
        return result.output.find(readyText) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SlowedMs(giveUpMs));
    bool ready = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // Looked at before the abandon check and the child's end, so a program that wrote its
        // ready text and has not been reaped yet still counts as ready.
        if (isReady()) {
            ready = true;
            break;
        }
        if (AbandonCount() != abandonsAtStart) {
            abandoned = true;
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // The child ended by itself before it was seen ready: its own exit code is reported,
            // not -2. Joining first makes the output complete.
            reader.join();
            ::close(outputFd);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, ready ? signal : SIGKILL);
    // A program that ignores the signal is killed too, so a test never hangs.
    int status = 0;
    // A fresh period of the same length, so a run can take up to about twice giveUpMs.
    const auto stopDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SlowedMs(giveUpMs));
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (!abandoned && AbandonCount() != abandonsAtStart) {
            abandoned = true;
            ::kill(pid, SIGKILL);
        }
        if (std::chrono::steady_clock::now() >= stopDeadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // Having to be killed after its signal is reported as -2, like never getting ready.
            ready = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    ::close(outputFd);
    // Checked before ready, so -3 wins over -2 when a failed step ended the run.
    if (abandoned) {
        std::lock_guard<std::mutex> lock(g_AbandonMutex);
        result.exitCode = -3;
        // The entry at this index is the first failure since the run began: with 2 entries at the
        // start, entry 2 is named here and entry 3 follows as "then".
        result.output += "\nended by the test, whose step waited in vain for: " + g_AbandonedFor[abandonsAtStart];
        for (size_t i = abandonsAtStart + 1; i < g_AbandonedFor.size(); ++i)
            result.output += "; then " + g_AbandonedFor[i];
        result.output += "\n";
        return result;
    }
    if (!ready) {
        result.exitCode = -2;
        return result;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string GameBinary() { return KORVANE_BINARY; }

// Looks at least once, even with ms at 0. It does not abandon the runs itself; Step and
// WaitForAfterNth do that with their own text.
bool LogHasAfter(const std::filesystem::path& dir, size_t from, const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(SlowedMs(ms));
    do {
        const std::string log = ReadFile(dir / "logs" / "log.txt");
        // A match has to begin at byte `from` or later; a log no longer than that holds nothing
        // new.
        if (log.size() > from && log.find(text, from) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

KeyedLogSteps::KeyedLogSteps(std::string display, std::filesystem::path dir)
    : m_Display(std::move(display)), m_Dir(std::move(dir)) {}

size_t KeyedLogSteps::LogSize() const { return ReadFile(m_Dir / "logs" / "log.txt").size(); }

bool KeyedLogSteps::Step(const char* keys, const std::string& want, int ms) {
    // Measured before the keys are typed, so an equal line already in the log cannot pass for the
    // answer.
    const size_t from = keys ? LogSize() : m_Cursor;
    // A failed tap is noted, yet the wait still runs and decides the result.
    if (keys && !XdoTap(m_Display, keys)) m_Failed.push_back(std::string("xdotool ") + keys);
    if (!LogHasAfter(m_Dir, from, want, ms)) {
        m_Failed.push_back(std::string(keys ? keys : "") + " -> " + want);
        AbandonRuns(want);
        return false;
    }
    // One byte past the start of the match: an answer at byte 100 leaves the cursor at 101, so the
    // next step without keys cannot find the same line again. A failed step leaves the cursor
    // where it was.
    m_Cursor = ReadFile(m_Dir / "logs" / "log.txt").find(want, from) + 1;
    return true;
}

void LinkRunContent(const std::filesystem::path& dir) {
    const std::filesystem::path run = std::filesystem::path(KORVANE_BINARY).parent_path() / "run";
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(run)) {
        const std::string name = entry.path().filename().string();
        // These stay out so that the game makes its own in `dir`; through a link it would write
        // into the shared run folder.
        if (name == "logs" || name == "saves" || name == "settings.json") continue;
        std::filesystem::create_symlink(entry.path(), dir / name);
    }
}

bool XdoTap(const std::string& display, const std::string& keys) {
    const std::string prefix = "DISPLAY=" + display + " xdotool ";
    // A failed tap says so in the test's output: the step after it waits in vain.
    if (const int status = std::system((prefix + "search --name KORVANE windowfocus --sync >/dev/null 2>&1").c_str());
        status != 0) {
        std::fprintf(stderr, "xdotool found no KORVANE window to focus (status %d); not typed: %s\n", status,
                     keys.c_str());
        return false;
    }
    // All taps go into one xdotool call, so the pauses between them are its own and no process
    // start adds to them.
    std::istringstream words(keys);
    std::string taps;
    for (std::string key; words >> key;) {
        // Splits at the last plus: "ctrl+shift+F5" gives the modifiers "ctrl+shift" and the key
        // "F5".
        const size_t plus = key.rfind('+');
        if (plus == std::string::npos) {
            taps += " keydown " + key + " sleep 0.03 keyup " + key + " sleep 0.13";
            continue;
        }
        // As a player plays a chord: the modifiers a little before the key, let go just after it.
        const std::string modifiers = key.substr(0, plus), last = key.substr(plus + 1);
        taps += " keydown " + modifiers + " sleep 0.05 keydown " + last + " sleep 0.03 keyup " + last +
                " sleep 0.015 keyup " + modifiers + " sleep 0.13";
    }
    // Without keys the call just focuses the window.
    if (taps.empty()) return true;
    const int status = std::system((prefix + taps + " >/dev/null 2>&1").c_str());
    if (status != 0) std::fprintf(stderr, "xdotool could not type %s (status %d)\n", keys.c_str(), status);
    return status == 0;
}

std::string CrashChildBinary() { return KORVANE_CRASH_CHILD; }

std::string SmokeBinary() { return KORVANE_SMOKE; }

std::string MenuSmokeBinary() { return KORVANE_MENU_SMOKE; }

std::string DialogSmokeBinary() { return KORVANE_DIALOG_SMOKE; }

// A final line end adds no empty line, while empty lines inside stay: "a\n\nb\n" gives "a", "",
// "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Unstamped(const std::string& line) {
    // Static, so the pattern is compiled once. A line without digits in brackets at its very start
    // comes back unchanged.
    static const std::regex stamp(R"(^\[\d+\] )");
    return std::regex_replace(line, stamp, "");
}

std::vector<std::string> SpokenTexts(const std::string& log) {
    std::vector<std::string> texts;
    std::istringstream lines(log);
    // The text starts after "] " and this prefix of 17 characters: in "[12] recorded speech: go"
    // the bracket is at 3, so it begins at 3 + 2 + 17 = 22.
    const std::string prefix = "recorded speech: ";
    // Each log line starts with its time in brackets.
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find("] " + prefix); at != std::string::npos)
            texts.push_back(line.substr(at + 2 + prefix.size()));
    return texts;
}

std::vector<std::string> SpokenTextsAfterLoading(const std::string& log) {
    std::vector<std::string> texts = SpokenTexts(log);
    // Drops the line only where it comes first; the same text later on is kept.
    if (!texts.empty() && texts.front() == "done loading, press any button") texts.erase(texts.begin());
    return texts;
}

std::string FirstMissingInOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        if (found == std::string::npos) return part;
        // Goes on behind the whole match, so parts cannot overlap: "aa" asked for twice in "aaa"
        // is reported missing.
        at = found + part.size();
    }
    return {};
}

bool WaitForLog(const std::filesystem::path& dir, const std::string& text, int ms) {
    // Counts the pauses and not the clock, so the time spent reading the log comes on top. The
    // whole log is searched, text from before the call included.
    for (int waited = 0; waited < SlowedMs(ms); waited += 50) {
        if (ReadFile(dir / "logs" / "log.txt").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    AbandonRuns(text);
    return false;
}

bool WaitForNthInLog(const std::filesystem::path& dir, const std::string& part, size_t n, int ms) {
    auto count = [&] {
        const std::string log = ReadFile(dir / "logs" / "log.txt");
        size_t found = 0;
        // Counts matches that do not overlap. `part` must not be empty, or the search would stay
        // on the same spot.
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + part.size())) ++found;
        return found;
    };
    for (int waited = 0; waited < SlowedMs(ms); waited += 50) {
        if (count() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One more look after the last pause, since abandoning would kill runs whose line has just
    // come.
    if (count() >= n) return true;
    AbandonRuns(part + " (" + std::to_string(n) + " times)");
    return false;
}

bool WaitForAfterNth(const std::filesystem::path& dir, const std::string& part, size_t n, const std::string& then,
                     int ms) {
    // WaitForNthInLog has already abandoned the runs with its own text.
    if (!WaitForNthInLog(dir, part, n, ms)) return false;
    const std::string log = ReadFile(dir / "logs" / "log.txt");
    size_t at = log.find(part);
    // Steps as the count did, with n starting at 1: for n = 3 the first find is followed by two
    // more. The wait below then has the full ms again.
    for (size_t i = 1; i < n; ++i) at = log.find(part, at + part.size());
    if (LogHasAfter(dir, at + part.size(), then, ms)) return true;
    AbandonRuns(then + " after " + part);
    return false;
}

std::unique_ptr<Game> OpenDemoGame(const std::string& folder) {
    if (!contentgen::GenerateDemoContent(folder)) return nullptr;
    auto game = std::make_unique<Game>();
    // Set before Initialize, so code reached from there finds this game. The pointer is borrowed:
    // the caller owns the Game and has to clear g_Game when letting it go.
    g_Game = game.get();
    game->m_AssetFolder = folder + "/";
    game->Initialize(game->m_AssetFolder.c_str());
    return game;
}

void MakeGameWithSong(std::unique_ptr<Game>& game, std::unique_ptr<SongData>& entry, std::unique_ptr<Song>& song,
                      float bpm) {
    // The Game is constructed but not initialised, so no content is loaded.
    game = std::make_unique<Game>();
    g_Game = game.get();
    entry = std::make_unique<SongData>();
    entry->m_Key = "test";
    song = std::make_unique<Song>(entry.get());
    auto& timeline = entry->m_BPMChanges.m_Timeline;
    // Emptied first, so that bpm at position 0 is the only tempo; the map is rebuilt after the
    // change to take it in.
    timeline.m_Nodes.clear();
    timeline.SetValue(Position(0.0f), bpm, 0);
    song->RebuildTempoMap();
    t_CurrentSong = song.get();
}

}  // namespace testsupport

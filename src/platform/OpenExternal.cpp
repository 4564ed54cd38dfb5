/*
 * Decides whether a target may be opened and starts xdg-open for it. OpenExternal passes the
 * target to ExternalOpenArgument, which returns either the exact argument or a reason for refusal;
 * an accepted argument goes to the current launcher. The launcher pointer is atomic and read on
 * each call, so a replacement takes effect from the next open. The replacement is not owned and
 * must outlive its use.
 */
#include "platform/OpenExternal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "platform/Paths.h"
#include "platform/PlatformLog.h"

extern char** environ;

namespace platform {

namespace {

const char kReadMe[] = "Tracks\\readme.txt";

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool HasControlCharacters(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// "name:" at the start, as in "file:" or "javascript:" (a drive letter is one letter).
bool HasScheme(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

class XdgOpenLauncher : public ExternalLauncher {
public:
    bool Launch(const std::string& argument) override {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child gets /dev/null as its standard streams, so it neither reads the game's input
        // nor writes into its output.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string program = "xdg-open";
        // The argument is one argv entry and no shell is involved, so spaces and quotes reach
        // xdg-open as they are.
        char* argv[] = {program.data(), const_cast<char*>(argument.c_str()), nullptr};
        pid_t pid = 0;
        // Returns the error number itself rather than setting errno. Success means the process was
        // started, not that it opened the target.
        int err = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0) {
            Log(std::string("open external: cannot start xdg-open: ") + std::strerror(err) + "\n");
            return false;
        }
        // Reap the child whenever it ends, without holding anyone up.
        std::thread([pid] {
            // Without this wait the ended child would stay a zombie. The pid is captured by value
            // because the detached thread outlives this call.
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }
};

std::atomic<ExternalLauncher*> g_Launcher{nullptr};

ExternalLauncher& Launcher() {
    static XdgOpenLauncher real;
    ExternalLauncher* launcher = g_Launcher.load(std::memory_order_acquire);
    return launcher ? *launcher : real;
}

}  // namespace

std::optional<std::string> ExternalOpenArgument(const std::string& target, std::string* reason) {
    auto refuse = [reason](const char* why) -> std::optional<std::string> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    if (target.empty()) return refuse("empty");
    // Comes before the address test, so web addresses are checked too.
    if (HasControlCharacters(target)) return refuse("control characters");
    if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://")) {
        return target;
    }
    // Must follow the http test, since those addresses also have a scheme.
    if (HasScheme(target)) return refuse("not a web address");

    std::error_code ec;
    // The read-me may come with the asset folder ".\\" in front.
    std::string_view bare = target;
    while (bare.rfind(".\\", 0) == 0 || bare.rfind("./", 0) == 0) bare.remove_prefix(2);
    // An exact comparison, case included; NativePath then finds the file on disk whatever its
    // case.
    if (bare == kReadMe) {
        std::string path = NativePath(kReadMe);
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return refuse("missing file");
        return std::filesystem::absolute(path, ec).lexically_normal().string();
    }
    std::optional<std::string> path = NativePathChecked(target);
    if (!path || path->empty()) return refuse("path not allowed");
    // With the error code overload, a folder that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_directory(*path, ec)) return refuse("not an existing folder");
    std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
    if (ec) return refuse("no absolute path");
    // With /game as working folder, ".\Songs" becomes "/game/Songs".
    return absolute.lexically_normal().string();
}

bool OpenExternal(const std::string& target) {
    std::string reason;
    std::optional<std::string> argument = ExternalOpenArgument(target, &reason);
    if (!argument) {
        std::string shown;
        // Control characters are shown as '?', so a target with a newline stays on one log line.
        for (unsigned char c : target) shown += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
        Log("open external: refused \"" + shown + "\" (" + reason + ")\n");
        return false;
    }
    return Launcher().Launch(*argument);
}

void SetExternalLauncher(ExternalLauncher* launcher) { g_Launcher.store(launcher, std::memory_order_release); }

}  // namespace platform

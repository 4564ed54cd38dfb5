/*
 * Checks which targets may be handed to the desktop and how that is done. ExternalOpenArgument
 * turns a target into the one argument to pass on, or into nothing when it is refused;
 * OpenExternal logs a refusal or goes on to launch. The tests replace the launcher, the log sink
 * or PATH, which are process-wide, and put them back before they end. Relative file names lie in
 * the temporary working folder of the test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/OpenExternal.h"
#include "platform/PlatformLog.h"
#include "platform/Time.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
// The destructor body runs before the member is destroyed, so the module does not keep a pointer
// to a dead launcher.
struct LauncherScope {
    platform::RecordingLauncher launcher;
    LauncherScope() { platform::SetExternalLauncher(&launcher); }
    ~LauncherScope() { platform::SetExternalLauncher(nullptr); }
};
}  // namespace

TEST(PlatformOpenExternal, AllowsOnlyWebAddressesFoldersAndTheReadMe) {
    // Each test runs in its own temp working folder.
    fs::create_directories("logs");
    fs::create_directories("Tracks/My Song");
    // A folder whose name looks like an option; its absolute path starts with a slash and cannot
    // be read as one.
    fs::create_directories("-rf");
    const std::string cwd = fs::current_path().lexically_normal().string();

    struct Case {
        std::string target;
        std::string argument;  // empty: refused
    };
    // Folders come back absolute, with backslashes turned into slashes and the spelling found on
    // disk: "tracks\\my song" gives "Tracks/My Song". The folder two levels up is refused although
    // it is a folder.
    const Case cases[] = {
        {"https://example.org/artist?x=1&y=2", "https://example.org/artist?x=1&y=2"},
        {"http://example.org", "http://example.org"},
        {"HTTPS://EXAMPLE.ORG", "HTTPS://EXAMPLE.ORG"},
        {"https://example.org/\nrm -rf", ""},
        {"https://exa\tmple.org", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.org", ""},
        {"mailto:someone@example.org", ""},
        {"", ""},
        {".\\logs", cwd + "/logs"},
        {"logs", cwd + "/logs"},
        {"Tracks\\My Song", cwd + "/Tracks/My Song"},
        {"tracks\\my song", cwd + "/Tracks/My Song"},
        {"-rf", cwd + "/-rf"},
        {"missing", ""},
        {"..\\..", ""},
        {"Tracks\\readme.txt", ""},  // the read-me is not there yet
    };
    for (const Case& c : cases) {
        std::optional<std::string> argument = platform::ExternalOpenArgument(c.target);
        EXPECT_EQ(argument.value_or(""), c.argument) << c.target;
    }

    testsupport::WriteFile("Tracks/readme.txt", "how to add tracks\n");
    EXPECT_EQ(platform::ExternalOpenArgument("Tracks\\readme.txt").value_or(""), cwd + "/Tracks/readme.txt");
    // Only that one file: other files are not opened.
    testsupport::WriteFile("Tracks/other.txt", "x");
    EXPECT_FALSE(platform::ExternalOpenArgument("Tracks\\other.txt"));
}

TEST(PlatformOpenExternal, RefusalsAreLoggedAndNeverLaunched) {
    LauncherScope scope;
    std::vector<std::string> lines;
    std::mutex mutex;
    platform::SetLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    EXPECT_FALSE(platform::OpenExternal("javascript:alert(1)"));
    // The escape character appears as ? in the log line, so the refused text cannot steer a
    // terminal that shows the log.
    EXPECT_FALSE(platform::OpenExternal("https://a\x1b[2Jb"));
    EXPECT_TRUE(platform::OpenExternal("https://example.org"));
    platform::SetLogSink(nullptr);
    EXPECT_EQ(scope.launcher.launched, std::vector<std::string>{"https://example.org"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "open external: refused \"javascript:alert(1)\" (not a web address)\n");
    EXPECT_EQ(lines[1], "open external: refused \"https://a?[2Jb\" (control characters)\n");
}

TEST(PlatformOpenExternal, XdgOpenGetsOneArgumentAndNoTerminal) {
    // A stand-in xdg-open on PATH records its arguments and its stdio.
    fs::create_directories("bin");
    const std::string record = (fs::current_path() / "record.txt").string();
    // The script sets a PATH of its own, as the inherited one holds nothing but bin and would not
    // find readlink or mv. It writes to a temporary name and renames it, so once record.txt exists
    // it is complete.
    testsupport::WriteFile("bin/xdg-open",
                           "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                           "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                           "{ echo \"argc=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done;\n"
                           "  echo \"$in\"; echo \"$out\"; echo \"$err\"; } > '" + record + ".tmp'\n"
                           "mv '" + record + ".tmp' '" + record + "'\n");
    chmod("bin/xdg-open", 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer from getenv.
    std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (fs::current_path() / "bin").string().c_str(), 1);

    // A shell in between would split this text at the space and the semicolon and run touch.
    EXPECT_TRUE(platform::OpenExternal("https://example.org/a b;$(touch pwned)"));
    // The script may still be running when OpenExternal returns, so its record is polled for up to
    // 500 * 10 ms = 5 s.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Put back before the ASSERT, which leaves the test when it fails.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(fs::exists(record));
    EXPECT_EQ(testsupport::ReadFile(record),
              "argc=1\narg=https://example.org/a b;$(touch pwned)\n/dev/null\n/dev/null\n/dev/null\n");
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(PlatformOpenExternal, MissingXdgOpenIsLoggedAndIgnored) {
    fs::create_directories("empty");
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    // With one empty folder as the whole PATH, xdg-open cannot be found.
    setenv("PATH", (fs::current_path() / "empty").string().c_str(), 1);
    std::vector<std::string> lines;
    platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(platform::OpenExternal("https://example.org"));
    platform::SetLogSink(nullptr);
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot start xdg-open"), std::string::npos);
}

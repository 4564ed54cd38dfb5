/*
 * Pins the behaviour of the platform layer's random numbers, clock, key repeat settings and path
 * handling. Much of what it touches is shared by the whole process: the clock source, the DISPLAY
 * variable, the case cache and the working folder. Tests therefore swap a source in for a scope,
 * or save a value and put it back. Path tests write real files below a temporary folder, clear the
 * case cache, and only then ask for Windows-style names.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/KeyRepeat.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "support/TestSupport.h"

#include <thread>

namespace fs = std::filesystem;

// The thread seeds and draws 100 times between this thread's first and second draws. With shared
// state the second draw here would be the 101st after the seed, and the replay at the end would
// not match it.
TEST(PlatformRandom, SequenceIsPinnedPerSeedAndPerThread) {
    platform::Srand(1);
    EXPECT_EQ(platform::Rand(), 41);
    EXPECT_EQ(platform::Rand(), 18467);
    EXPECT_EQ(platform::Rand(), 6334);
    platform::Srand(55);
    int first = platform::Rand();
    // Another thread drawing does not disturb this thread's sequence.
    std::thread([] {
        platform::Srand(55);
        for (int i = 0; i < 100; ++i) platform::Rand();
    }).join();
    int second = platform::Rand();
    platform::Srand(55);
    EXPECT_EQ(platform::Rand(), first);
    EXPECT_EQ(platform::Rand(), second);
    for (int i = 0; i < 1000; ++i) {
        int r = platform::Rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, platform::kRandMax);
    }
}

// The tick starts at 4294957296 (2^32 - 10000). Adding 15000 wraps it to 5000, so after is the
// smaller number, yet the unsigned subtraction 5000 - 4294957296 still gives 15000 modulo 2^32.
// Code that compares ticks directly instead of subtracting would go wrong here.
TEST(PlatformTime, TickWrapsAndDifferencesStayRight) {
    // Start 10 s before the 32-bit millisecond tick wraps.
    platform::FakeClock clock((uint64_t(1) << 32) * 1000 - 10'000'000);
    platform::ScopedClockSource scoped(&clock);
    uint32_t before = platform::TickCount32();
    clock.AdvanceMs(15'000);
    uint32_t after = platform::TickCount32();
    EXPECT_LT(after, before);
    EXPECT_EQ(after - before, 15'000u);
}

TEST(PlatformTime, SleepGoesThroughTheClockSource) {
    platform::FakeClock clock;
    platform::ScopedClockSource scoped(&clock);
    platform::SleepMs(6000);
    EXPECT_EQ(clock.sleepCount, 1u);
    EXPECT_EQ(clock.lastSleepUs, 6'000'000u);
    // A zero sleep must reach the clock source too, or lastSleepUs would still hold 6,000,000.
    platform::SleepMs(0);
    EXPECT_EQ(clock.lastSleepUs, 0u);
}

// The delay grows by 250 ms a step from 250, so 3 gives 1000, and 7 is held to that top value. The
// interval runs the other way, from 400 ms at 0 down to 32 ms at 31, with negative settings
// treated as 0.
TEST(PlatformKeyRepeat, ControlPanelScale) {
    EXPECT_EQ(platform::KeyRepeatDelayFromSetting(0), 250);
    EXPECT_EQ(platform::KeyRepeatDelayFromSetting(3), 1000);
    EXPECT_EQ(platform::KeyRepeatDelayFromSetting(7), 1000);
    EXPECT_EQ(platform::KeyRepeatIntervalFromSetting(31), 32);
    EXPECT_EQ(platform::KeyRepeatIntervalFromSetting(0), 400);
    EXPECT_EQ(platform::KeyRepeatIntervalFromSetting(-4), 400);
}

TEST(PlatformKeyRepeat, NoDisplayGivesDefaults) {
    // Copied into a string, since the pointer from getenv may not survive the setenv and unsetenv
    // calls below.
    std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    platform::KeyRepeatSettings s = platform::QueryKeyRepeat();
    EXPECT_EQ(s.delayMs, 500);
    EXPECT_EQ(s.intervalMs, 32);
    // A display that is named but cannot be opened must give the same defaults as none at all.
    setenv("DISPLAY", ":no-such-display-97", 1);
    s = platform::QueryKeyRepeat();
    EXPECT_EQ(s.delayMs, 500);
    EXPECT_EQ(s.intervalMs, 32);
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST(PlatformPaths, BackslashesAndCaseResolveOnDisk) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path() / "Songs" / "Tutorial" / "Song.json", "{}");
    fs::create_directories(dir.Path() / "Images");
    std::string root = dir.Str();
    platform::ClearCaseCache();

    EXPECT_TRUE(platform::FileExistsOnDisk(root + "\\Songs\\Tutorial\\Song.json"));
    EXPECT_TRUE(platform::FileExistsOnDisk(root + "\\songs\\TUTORIAL\\song.JSON"));
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(platform::NativePath(root + "\\songs\\tutorial\\song.json"), root + "/Songs/Tutorial/Song.json");
    // A folder is not a file.
    EXPECT_FALSE(platform::FileExistsOnDisk(root + "\\images"));
    EXPECT_TRUE(platform::DirectoryExistsOnDisk(root + "\\images"));
    EXPECT_FALSE(platform::FileExistsOnDisk(root + "\\Songs\\Missing\\song.json"));
    // Refused paths.
    EXPECT_FALSE(platform::NativePathChecked(root + "\\Songs\\..\\secret").has_value());
    EXPECT_FALSE(platform::NativePathChecked("C:\\Windows").has_value());
    EXPECT_FALSE(platform::NativePathChecked(root + "\\Tracks\\C:x").has_value());
    EXPECT_EQ(platform::SlashPath(".\\Songs\\a.json"), "Songs/a.json");
}

// Needs a case-sensitive file system, where both files can exist. For a.TXT neither name is exact,
// and A.txt wins because 'A' (0x41) sorts before 'a' (0x61).
TEST(PlatformPaths, ExactNameWinsOverCaseVariant) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path() / "a.txt", "lower");
    testsupport::WriteFile(dir.Path() / "A.txt", "upper");
    platform::ClearCaseCache();
    EXPECT_EQ(platform::NativePath(dir.Str() + "\\A.txt"), dir.Str() + "/A.txt");
    // Neither matches exactly: the first in byte order.
    EXPECT_EQ(platform::NativePath(dir.Str() + "\\a.TXT"), dir.Str() + "/A.txt");
}

TEST(PlatformPaths, ListingIsSortedAndMkdirCodes) {
    testsupport::TempDir dir;
    for (const char* n : {"beta", "Alpha", "alpha", "Gamma"}) testsupport::WriteFile(dir.Path() / n, "");
    auto names = platform::ListDirectory(dir.Str());
    // Sorted without regard to case, with ties in byte order. Plain byte order would put Gamma
    // second.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta", "Gamma"}));
}

// mkdir's outcomes as the Windows codes the callers test: made, already there,
// path not found; a refused path (a ".." component, a drive prefix anywhere)
// reads as not found and makes nothing.
TEST(PlatformPaths, CreateDirectoryWinCodes) {
    testsupport::TempDir dir;
    testsupport::ScopedWorkingFolder here;
    struct Case {
        std::string path;
        int code;
    };
    // Order matters: the second row finds the folder the first one made, and the row with D: needs
    // that folder as an existing parent.
    const Case cases[] = {
        {dir.Str() + "\\new", 0},
        {dir.Str() + "\\new", 183},
        {dir.Str() + "\\missing\\deeper", 3},
        {dir.Str() + "\\..\\escape", 3},
        {"C:x", 3},
        {".\\C:x", 3},
        {"c:\\Windows", 3},
        {dir.Str() + "\\C:x", 3},
        {dir.Str() + "\\new\\D:\\deeper", 3},
        {"local", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::CreateDirectoryWin(c.path), c.code) << c.path;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "new"));
    EXPECT_TRUE(fs::is_directory("local"));
    // A colon is an ordinary character in Linux file names, so a refused path that slipped through
    // to mkdir would leave a folder with one of these names in the working folder.
    for (const char* made : {"C:x", "c:", "C:"}) EXPECT_FALSE(fs::exists(made)) << made;
    EXPECT_FALSE(fs::exists(dir.Path() / "C:x"));
    EXPECT_FALSE(fs::exists(dir.Path() / "new" / "D:"));
}

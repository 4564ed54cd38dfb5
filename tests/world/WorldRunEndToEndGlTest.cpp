// A race's world in the real game: Velkaron's environment, scenery and road
// through an arcade song loading screen, read back from the log and the window;
// and the title's sky as the game starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

// Filled in by RaceAndCapture. When the log line or the window never appears, captured stays false
// and the three shares stay 0, so a low share means a dark picture only once captured is known to
// be true.
struct WorldRun {
    std::string log;
    int exitCode = -1;
    // Shares of lit pixels: the window, its top rows (the sky above the
    // horizon), and a band across the road under the rig.
    float lit = 0.0f;
    float litSky = 0.0f;
    float litRoad = 0.0f;
    bool captured = false;
};

// getenv gives null for an unset variable, and building a std::string from null is undefined, so
// null becomes the empty string that the tests take as a reason to skip.
std::string Display() {
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

// Races a song in the load scenario, captures the window 2 s in and lets the race end.
WorldRun RaceAndCapture(const std::string& song) {
    // The settings, the log and the marker file for this run all sit in this directory.
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"bloom": false, "narration": false})");
    WorldRun run;
    testsupport::RunResult result;
    // The program runs on its own thread because the window has to be captured while the race is
    // still going. The thread writes result, so nothing here may read it before the join.
    std::thread runner([&] {
        result = testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true,
                                         {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=load", "KORVANE_SMOKE_WORLD=1",
                                          "KORVANE_SMOKE_LOAD_SONG=" + song});
    });
    // A timeout only skips the capture. The marker and the join below still happen, and the log
    // then shows how far the race got.
    if (WaitForLog(dir.Path(), "race smoke world: capture now", 240000)) {
        testsupport::Onlooker onlooker(Display());
        if (onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
            int width = 0, height = 0;
            onlooker.Size(width, height);
            onlooker.Grab(width, height);
            int lit = 0, sky = 0, road = 0, count = 0, skyCount = 0, roadCount = 0;
            // Sampling every second row and every fourth column reads one pixel in eight: a 1280
            // by 720 window gives 360 * 320 = 115200 samples.
            for (int y = 0; y < height; y += 2)
                for (int x = 0; x < width; x += 4) {
                    // The comparison is strict, so a pixel whose sum is exactly 60 counts as dark.
                    // The bool adds 0 or 1 to the tallies below.
                    const bool on = onlooker.At(x, y).Sum() > 60;
                    lit += on;
                    ++count;
                    // Integer division sets the sky strip: at height 720 it is rows 0 to 13, of
                    // which the even ones are sampled. A window under 50 rows has no strip, and
                    // skyCount stays 0.
                    if (y < height / 50) {
                        sky += on;
                        ++skyCount;
                    }
                    // Both ends are excluded. At 1280 by 720 the band is rows 577 to 647 and
                    // columns 321 to 959, the middle half of the width.
                    if (y > height * 8 / 10 && y < height * 9 / 10 && x > width / 4 && x < width * 3 / 4) {
                        road += on;
                        ++roadCount;
                    }
                }
            // An empty sample gives a share of 0 instead of a division by zero, so a tiny window
            // fails the brightness checks with a plain number.
            run.lit = count ? static_cast<float>(lit) / static_cast<float>(count) : 0.0f;
            run.litSky = skyCount ? static_cast<float>(sky) / static_cast<float>(skyCount) : 0.0f;
            run.litRoad = roadCount ? static_cast<float>(road) / static_cast<float>(roadCount) : 0.0f;
            run.captured = true;
        }
        // When the variable is set, the root window, and so the whole screen, is also dumped for a
        // person to look at. The song in the file name keeps one song's picture from replacing
        // another's.
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
            const std::string command =
                "DISPLAY=" + Display() + " xwd -root -silent > " + std::string(keep) + "/world-" + song + ".xwd";
            std::system(command.c_str());
        }
    }
    // This lets the race end, so it has to come after the grab and the dump. It is written on the
    // failed path too, or the join below could wait on a race that is still holding for it.
    testsupport::WriteFile(dir.Path() / "world-captured", "");
    // The join makes result readable here and ensures the log is read after the run. Destroying a
    // thread that is still joinable would terminate the test program.
    runner.join();
    run.exitCode = result.exitCode;
    run.log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    return run;
}

// Finds the parts one after another, with other text allowed between them. The ASSERT returns from
// this helper alone: the calling test is marked as failed but carries on with its next line.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = log.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: [" << part << "]\n" << log;
        // Searching on from the end of the match means a part listed twice needs two separate
        // occurrences in the log.
        at = found + part.size();
    }
}

// The "world ready" counts: placed, autopopulated, on-track placements.
std::vector<long> WorldReady(const std::string& log, std::string& environment) {
    std::smatch match;
    // Static, so the pattern is compiled once for all calls. The environment's name ends at the
    // first comma.
    static const std::regex line(
        "world ready: environment ([^,]+), placed ([0-9]+), autopopulated ([0-9]+), on-track placements ([0-9]+)");
    // The first matching line counts. Without one the result is empty and environment is left
    // untouched, which is why callers check for a size of 3 before indexing. "environment Velmora,
    // placed 12, autopopulated 340, on-track placements 1" gives Velmora and {12, 340, 1}.
    if (!std::regex_search(log, match, line)) return {};
    environment = match[1];
    return {std::stol(match[2]), std::stol(match[3]), std::stol(match[4])};
}

// Turns 0 to 255 channels into 0 to 1 ones: 119, 100, 114 becomes about 0.467, 0.392, 0.447.
glm::vec3 Bytes(float r, float g, float b) { return glm::vec3(r, g, b) / 255.0f; }

}  // namespace

TEST(WorldRunEndToEnd, VelkaronRacesInItsWorldOnItsRoad) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || Display().empty()) GTEST_SKIP() << "no X server";
    const WorldRun run = RaceAndCapture("Velkaron");
    // This has to come before the exit code check, so that a machine without the needed OpenGL
    // skips the test instead of failing it.
    if (run.log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("OPENGL ERROR"), std::string::npos) << run.log;
    // The world must be ready and its fog logged before racing starts, so a world that arrives
    // late fails here even though its lines are in the log.
    ExpectInOrder(run.log, {"SongLoadingScreen::LoadingThread()", "world ready: environment Velmora",
                            "race smoke world: FogColors", "race smoke load: racing"});
    std::string environment;
    const std::vector<long> counts = WorldReady(run.log, environment);
    // An ASSERT, because the lines below index into counts and an empty vector would be read out
    // of bounds.
    ASSERT_EQ(counts.size(), 3u) << run.log;
    EXPECT_GT(counts[1], 0) << "autopopulated";
    EXPECT_GT(counts[2], 0) << "on-track placements";

    // Velmora's fog: the block's override is transparent at beat 0 and its
    // brightness there 1, so the colours stand as the environment gives them.
    const glm::vec3 fog[4] = {glm::vec3(0.4f, 0.4f, 0.5f), Bytes(119, 100, 114), Bytes(132, 97, 93), glm::vec3(0.2f)};
    std::ostringstream expected;
    expected << "race smoke world: FogColors";
    std::smatch match;
    // Groups 1 to 4 are the fog colours, 5 the water flag and 6 the rest of the line, since a dot
    // does not match a line break. The groups point into run.log, which has to stay alive and
    // unchanged while match is used.
    ASSERT_TRUE(std::regex_search(run.log, match,
                                  std::regex("race smoke world: FogColors ([^ ]+) ([^ ]+) ([^ ]+) ([^ ]+) "
                                             "hasWaterLevel ([0-9-]+) on-track(.*)")))
        << run.log;
    for (int i = 0; i < 4; ++i) {
        glm::vec3 read;
        // Group 0 is the whole match, so colour i is group i + 1. A colour that does not give
        // three numbers ends the test before read is used half filled.
        ASSERT_EQ(std::sscanf(match[i + 1].str().c_str(), "%f,%f,%f", &read.x, &read.y, &read.z), 3);
        // The tolerance is far below one byte step, 1/255 or about 0.0039, so a channel that is
        // off by a single step fails.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(read[c], fog[i][c], 1e-4f) << "fog " << i;
    }
    EXPECT_EQ(match[5].str(), "1");
    // One road to the end of the song, every beat, the third and fourth material off.
    const std::string onTrack = match[6].str();
    // regex_match has to cover the whole string, so a second track listed after the first fails,
    // as does a repeat count of 0.
    EXPECT_TRUE(std::regex_match(onTrack, std::regex(" \\[Modular Track Combo 1 \\(testing\\) repeat [1-9][0-9]* "
                                                     "interval 1 disabled 2 3\\]")))
        << onTrack;

    // Without a capture the shares are all 0 and the checks below would wrongly report a black
    // race.
    ASSERT_TRUE(run.captured) << "the window was not found";
    // Below the horizon the bottom water blocker stands dark.
    EXPECT_GT(run.lit, 0.4f) << "the race is mostly black";
    EXPECT_GT(run.litSky, 0.8f) << "no sky";
    EXPECT_GT(run.litRoad, 0.9f) << "no road under the rig";
}

TEST(WorldRunEndToEnd, OtherSongsRaceOnTheirRoad) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || Display().empty()) GTEST_SKIP() << "no X server";
    // A skip or a failed ASSERT inside the loop leaves the whole test, so the second song is then
    // not run.
    for (const char* song : {"Nathrelle", "Thalvex"}) {
        const WorldRun run = RaceAndCapture(song);
        if (run.log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3";
        EXPECT_EQ(run.exitCode, 0) << song << run.log;
        EXPECT_EQ(run.log.find("OPENGL ERROR"), std::string::npos) << song;
        std::string environment;
        // The environment's name is read but not compared: these songs may race in any world as
        // long as it has a road.
        const std::vector<long> counts = WorldReady(run.log, environment);
        ASSERT_EQ(counts.size(), 3u) << song << run.log;
        EXPECT_GT(counts[2], 0) << song << ": no road";
        EXPECT_TRUE(run.captured) << song;
        EXPECT_GT(run.lit, 0.5f) << song << ": the race is mostly black";
        EXPECT_GT(run.litRoad, 0.9f) << song << ": no road under the rig";
    }
}

// Velkaron, another song, Velkaron, Velkaron: every Velkaron race has the same
// scenery, whatever world the frames before its load drew.
TEST(WorldRunEndToEnd, VelkaronLoadedAgainHasTheSameScenery) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || Display().empty()) GTEST_SKIP() << "no X server";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"bloom": false, "narration": false})");
    // Nothing is captured here, so the program can run on this thread until it exits. The four
    // songs load in one process, which is what lets state left by one load show up in the next.
    const testsupport::RunResult result = testsupport::RunProgram(
        {testsupport::SmokeBinary()}, dir.Str(), true,
        {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=load", "KORVANE_SMOKE_LOAD_SONG=Velkaron,Nathrelle,Velkaron,Velkaron"});
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3";
    EXPECT_EQ(result.exitCode, 0) << log;
    std::vector<std::string> velkaron;
    // Group 1 is the song, group 2 the count together with the hex value of the positions, and
    // group 3 the count alone. Comparing group 2 as text catches scenery that has the same count
    // in other places.
    static const std::regex line("race smoke world: (\\w+) (autopopulated ([0-9]+) positions [0-9a-f]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] != "Velkaron") continue;
        velkaron.push_back((*it)[2]);
        EXPECT_GT(std::stol((*it)[3]), 0) << "no scenery";
    }
    // The list names Velkaron three times among its four songs. The ASSERT also guards the indexes
    // below.
    ASSERT_EQ(velkaron.size(), 3u) << log;
    EXPECT_EQ(velkaron[1], velkaron[0]) << "after Nathrelle";
    EXPECT_EQ(velkaron[2], velkaron[0]) << "after Velkaron itself";
    // The racing line is expected once, after the scenery lines of all four loads.
    ExpectInOrder(log, {"race smoke world: Velkaron", "race smoke world: Nathrelle", "race smoke world: Velkaron",
                        "race smoke world: Velkaron", "race smoke load: racing"});
}


namespace {

// The six face means of one "title smoke: cube map <name>" line.
std::vector<float> CubeMeans(const std::string& log, const std::string& name) {
    std::smatch match;
    // The line break at the end of the pattern makes a line with more than six faces fail to
    // match. The name goes into the pattern as it is, so it must not hold characters that mean
    // something in a regex.
    if (!std::regex_search(log, match, std::regex("title smoke: cube map " + name + "((?: [^ \n]+){6})\n")))
        return {};
    std::vector<float> values;
    std::istringstream in(match[1].str());
    std::string face;
    // Each face is one word such as "0.1,0.2,0.3" and adds three values, so six faces give 18. A
    // face that does not parse empties the whole result, which the caller's size check then
    // reports.
    while (in >> face) {
        glm::vec3 c;
        if (std::sscanf(face.c_str(), "%f,%f,%f", &c.x, &c.y, &c.z) != 3) return {};
        values.insert(values.end(), {c.x, c.y, c.z});
    }
    return values;
}

}  // namespace

// The title as the game starts: its environment is Simdeck, and the cube map it
// left is the one Simdeck's sky draws, not Velmora's.
TEST(WorldRunEndToEnd, TheTitleAtStartShowsTheSimdeckSky) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || Display().empty()) GTEST_SKIP() << "no X server";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"bloom": false, "narration": false})");
    testsupport::RunResult result;
    // The program runs beside the test because the test has to send it a key while it is running.
    std::thread runner([&] {
        result = testsupport::RunProgram({testsupport::SmokeBinary()}, dir.Str(), true,
                                         {"KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=title"});
    });
    // Any key leaves the start-up loading screen for the title.
    testsupport::KeyedLogSteps steps(Display(), dir.Path());
    // The order matters: the key is sent only once loading is done and the window has focus. The
    // first step that fails stops the ones after it.
    const bool started = WaitForLog(dir.Path(), "loading thread done", 120000) &&
                         WaitForLog(dir.Path(), "GAINED FOCUS", 60000) &&
                         steps.Step("space", "SetCurrentScreen: TitleScreen");
    // Whether the title reported itself as showing is not kept in started. If it did not, the
    // picture is skipped and the log checks below decide.
    if (started && WaitForLog(dir.Path(), "title smoke: showing", 60000))
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
            const std::string command = "DISPLAY=" + Display() + " xwd -root -silent > " + std::string(keep) + "/title.xwd";
            std::system(command.c_str());
        }
    // Written after a failed start as well, and before the join, for the same reason as in
    // RaceAndCapture.
    testsupport::WriteFile(dir.Path() / "title-captured", "");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3";
    // An empty m_Failed means that one of the two waits before the key press gave up, so no step
    // was tried.
    ASSERT_TRUE(started) << (steps.m_Failed.empty() ? std::string("no loading") : steps.m_Failed.back()) << "\n"
                         << log;
    EXPECT_EQ(result.exitCode, 0) << log;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("title smoke: environment Simdeck, skybox Simdeck Skybox\n"), std::string::npos) << log;
    const std::vector<float> title = CubeMeans(log, "title");
    const std::vector<float> simdeck = CubeMeans(log, "Simdeck");
    const std::vector<float> velmora = CubeMeans(log, "Velmora");
    // The loop below walks the three lists with one index, so their sizes have to agree first.
    ASSERT_EQ(title.size(), 18u) << log;
    ASSERT_EQ(simdeck.size(), 18u) << log;
    ASSERT_EQ(velmora.size(), 18u) << log;
    float brightest = 0.0f, fromSimdeck = 0.0f, fromVelmora = 0.0f;
    // Keeps the largest gap in a single channel rather than a mean, so one wrong face cannot hide
    // behind five right ones. A title value of 0.30 against 0.31 already puts fromSimdeck at 0.01,
    // over its limit of 0.005.
    for (size_t i = 0; i < title.size(); ++i) {
        brightest = std::max(brightest, title[i]);
        fromSimdeck = std::max(fromSimdeck, std::fabs(title[i] - simdeck[i]));
        fromVelmora = std::max(fromVelmora, std::fabs(title[i] - velmora[i]));
    }
    EXPECT_GT(brightest, 0.05f) << "the title's cube map is black";
    EXPECT_LT(fromSimdeck, 0.005f) << "the title's sky is not Simdeck's";
    // This guards the check above: if the two skies had nearly the same means, matching Simdeck
    // would prove nothing.
    EXPECT_GT(fromVelmora, 0.05f) << "Velmora's sky reads the same: the comparison shows nothing";
}

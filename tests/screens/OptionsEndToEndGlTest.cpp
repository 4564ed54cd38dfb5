// The user tracks and the options screen in the real game, as a new user tries
// them: the start-up scan, a new track from the arcade list's editor menu, the
// options screen's rule and its saved master volume, and a second start that
// lists the new track.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

// Starts the real game twice in one temporary run folder on a nested X server and judges it by its
// log, its window's pixels and the JSON files it leaves. A second thread holds the game process
// while the test thread taps keys, and a log line or a spoken text is awaited between steps so
// that keys meet the right screen. The shared run result is read only after that thread is joined.
// The second start reuses the folder, which is how it meets the track made in the first.
fs::path OptionsRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// The run folder's content without settings, saves and logs; the Tracks folder
// is copied, since the test makes a track in it.
void LinkOptionsContent(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(OptionsRunFolder())) {
        const std::string name = entry.path().filename().string();
        // Links for these would lead the writes of SetUp and of the game back into the shared run
        // folder.
        if (name == "logs" || name == "saves" || name == "settings.json") continue;
        if (name == "Tracks")
            fs::copy(entry.path(), dir / name, fs::copy_options::recursive);
        else
            fs::create_symlink(entry.path(), dir / name);
    }
}

// Counts matches that don't overlap, as the search resumes behind the last one: "aa" is found
// twice in "aaaa". `part` must hold at least one character for the search to move on.
size_t OptionsCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// What the game queued for speech: the "narrator queueing up: " lines.
std::vector<std::string> OptionsQueuedSpeech(const std::string& log) {
    std::vector<std::string> texts;
    const std::string prefix = "] narrator queueing up: ";
    for (const std::string& line : testsupport::Lines(log))
        if (const size_t at = line.find(prefix); at != std::string::npos) texts.push_back(line.substr(at + prefix.size()));
    return texts;
}

// The whole queued text must match, punctuation included; OptionsSaidStart is the looser check.
bool OptionsSaid(const std::string& log, const std::string& text) {
    const std::vector<std::string> spoken = OptionsQueuedSpeech(log);
    return std::find(spoken.begin(), spoken.end(), text) != spoken.end();
}

// A queued text that starts with `start`, or holds it after "selected " (a menu move).
bool OptionsSaidStart(const std::string& log, const std::string& start) {
    // rfind with position 0 can match only at the very start, so it serves as a starts-with test.
    // A menu move is caught by the second half: "selected MASTER VOLUME, value 78" fits the start
    // "MASTER VOLUME".
    for (const std::string& text : OptionsQueuedSpeech(log))
        if (text.rfind(start, 0) == 0 || text.find("selected " + start) != std::string::npos) return true;
    return false;
}

// Each channel must pass on its own, so a bright but coloured pixel, such as yellow with no blue,
// doesn't count as white.
bool OptionsWhite(const testsupport::Rgb& p) { return p.r > 180 && p.g > 180 && p.b > 180; }

class OptionsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Missing tools skip the test, while a run folder that isn't laid out fails it.
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(fs::is_directory(OptionsRunFolder() / "Tracks" / "DemoGroup")) << "the run folder is not laid out";
        LinkOptionsContent(m_Dir.Path());
        // The steps wait for spoken texts, so narration is on from the first start. Nothing else
        // is set, so the volume and sort method checked at the end must have been written by the
        // game.
        testsupport::WriteFile(m_Dir.Path() / "settings.json", "{\"narration\": true}");
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }
    // For lines that were logged before: the title screen shows at the start, after the arcade
    // list and after the options, so each return waits for the next count.
    bool WaitForNth(const std::string& part, size_t n, int ms) {
        return testsupport::WaitForNthInLog(m_Dir.Path(), part, n, ms);
    }
    bool WaitForSpeech(const std::string& start, int ms) {
        // Rereads the whole log every 50 ms, so a text spoken earlier in the run satisfies the
        // wait at once.
        for (int waited = 0; waited < testsupport::SlowedMs(ms); waited += 50) {
            if (OptionsSaidStart(Log(), start)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    testsupport::TempDir m_Dir;
};

}  // namespace

TEST_F(OptionsEndToEnd, ANewTrackAndAVolumeChangeSurviveARestart) {
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    auto tap = [&display](const std::string& keys) { return testsupport::XdoTap(display, keys); };
    testsupport::RunResult result;
    // The stop text isn't expected in the log, so this run is meant to end by the close request
    // below, with 150 s as the limit.
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                              "never printed", SIGTERM, 150000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::Onlooker onlooker(display);
    bool steps = WaitForLog(m_Dir.Path(), "loading thread done", 40000) &&
                 WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000) && tap("space") &&
                 WaitForLog(m_Dir.Path(), "SetCurrentScreen: TitleScreen", 15000);
    const bool arcade = steps && tap("Down Return") && WaitForLog(m_Dir.Path(), "SetCurrentScreen: SongSelectionScreen", 10000);
    // Return takes the entry the menu opens on, CREATE A NEW TRACK. The keys spell "Tindral Run",
    // which becomes both the folder and the name checked later.
    steps = arcade && tap("F2") &&
            WaitForSpeech("editor menu. ", 5000) && tap("Return") &&
            WaitForSpeech("ENTER A NAME FOR THE NEW TRACK", 5000) &&
            tap("shift+t i n d r a l space shift+r u n Return") && WaitForSpeech("Success. ", 5000);
    // Kept apart because `steps` goes on through the options part; the flags then show how far the
    // chain came.
    const bool created = steps;
    // Back to the title (on ARCADE MODE again), then OPTIONS, the row below.
    steps = steps && tap("Escape") && WaitForNth("SetCurrentScreen: TitleScreen", 2, 10000) && tap("Down Return") &&
            WaitForLog(m_Dir.Path(), "SetCurrentScreen: SettingsScreen", 10000) &&
            WaitForSpeech("Options, vertical menu with 29 items, selected ", 5000);
    // The -1 stays when the window was never measured, so both rule checks fail; a 0 in
    // ruleOutside would pass unseen.
    int ruleColumns = -1, ruleOutside = -1, width = 0, height = 0;
    if (steps && onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
        onlooker.MoveToCorner();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/options.xwd").c_str());
        // The rule stands at 0.0195 of the height, from 0.1 to 0.9 of the centred 16:10 area.
        const float area = std::min(static_cast<float>(width), static_cast<float>(height) * 1.6f);
        // In a 1280x720 window the area is 1152 wide and starts at x 64; the band below covers
        // rows 8 to 20, around the rule at row 14.
        const float left = (static_cast<float>(width) - area) / 2.0f;
        const int y0 = static_cast<int>(0.012f * static_cast<float>(height));
        const int y1 = static_cast<int>(0.028f * static_cast<float>(height));
        // One white pixel within the band is enough for a column, so the rule's exact row and
        // thickness don't matter.
        auto whiteIn = [&](int x) {
            for (int y = y0; y <= y1; ++y)
                if (OptionsWhite(onlooker.At(x, y))) return true;
            return false;
        };
        ruleColumns = 0;
        ruleOutside = 0;
        // Stays 0.02 inside both ends of the rule, so rounding or soft edges there can't cost
        // columns.
        const int from = static_cast<int>(left + 0.12f * area), to = static_cast<int>(left + 0.88f * area);
        for (int x = from; x < to; ++x) ruleColumns += whiteIn(x);
        // A whole percentage, rounded down: of 875 columns, 840 give 96 and pass the check for
        // more than 95, while 839 give 95 and fail.
        ruleColumns = ruleColumns * 100 / std::max(1, to - from);
        for (int x = static_cast<int>(left + 0.92f * area); x < static_cast<int>(left + area) - 2; ++x)
            ruleOutside += whiteIn(x);
    }
    // Eight rows down is the master volume at 78; one Left makes it 77, the 0.77 looked for in the
    // settings file.
    steps = steps && tap("Down Down Down Down Down Down Down Down") && WaitForSpeech("MASTER VOLUME, value 78", 5000) &&
            tap("Left") && tap("Escape") && WaitForNth("SetCurrentScreen: TitleScreen", 3, 10000);
    if (onlooker.Ok()) onlooker.RequestClose();
    runner.join();
    const std::string log = Log();
    // Without a context the steps can't succeed, so this skip has to come before the expectations.
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_TRUE(arcade) << log;
    EXPECT_TRUE(created) << log;
    EXPECT_TRUE(steps) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    // The start-up scan: every folder found before any load, the group folder passed over.
    const size_t digging = log.find("digging up ugc\n");
    const size_t group = log.find("\tfound folder:.\\Tracks\\DemoGroup\n");
    const size_t nested = log.find("\tfound folder:.\\Tracks\\DemoGroup\\DemoNested\n");
    const size_t demo = log.find("\tfound folder:.\\Tracks\\DemoUserTrack\n");
    const size_t firstLoad = log.find("\tcreating songData for:");
    // A text not found gives npos, the largest size_t, so a missing group or nested folder fails
    // as the left side of a later comparison. A missing demo folder needs no order to fail, having
    // its own check.
    ASSERT_NE(digging, std::string::npos) << log;
    EXPECT_LT(digging, group);
    EXPECT_LT(group, nested);
    EXPECT_NE(demo, std::string::npos);
    EXPECT_LT(std::max(nested, demo), firstLoad);
    EXPECT_NE(log.find("\tdidn't find .\\Tracks\\DemoGroup\\track.json\n"), std::string::npos);
    // Exactly one load each: the nested track is reached through its group and not taken twice.
    EXPECT_EQ(OptionsCount(log, "\tcreating songData for:Demo User Track\n"), 1u);
    EXPECT_EQ(OptionsCount(log, "\tcreating songData for:Demo Nested Track\n"), 1u);

    EXPECT_TRUE(OptionsSaid(log, "editor menu. vertical menu with 5 items, selected CREATE A NEW TRACK button, press "
                                 "[confirmbutton] to activate"))
        << log;
    // A new track holds its name and the random world its name picks.
    const auto track =
        nlohmann::json::parse(testsupport::ReadFile(m_Dir.Path() / "Tracks" / "Tindral Run" / "track.json"));
    EXPECT_EQ(track.size(), 2u) << track.dump();
    EXPECT_EQ(track.value("name", std::string()), "Tindral Run");
    ASSERT_TRUE(track["world"].is_object()) << track.dump();
    EXPECT_FALSE(track["world"].value("EnvironmentName", std::string()).empty()) << track.dump();
    EXPECT_GT(ruleColumns, 95) << "the white rule under the heading";
    EXPECT_EQ(ruleOutside, 0) << "the rule ends at 0.9 of the area";
    EXPECT_NE(log.find("saving settings"), std::string::npos);
    const auto settings = nlohmann::json::parse(testsupport::ReadFile(m_Dir.Path() / "settings.json"));
    // The default of 0 makes a missing key fail too.
    EXPECT_FLOAT_EQ(settings.value("masterVolume", 0.0f), 0.77f) << settings.dump();
    EXPECT_EQ(settings.value("sortMethod", std::string()), "Alphabetical");

    // A second start lists the new track; SIGTERM ends it cleanly.
    testsupport::RunResult second;
    // Here the stop text is a real log line: once the new track is being loaded, the signal is
    // sent.
    std::thread again([&] {
        second = testsupport::RunProgramUntil({testsupport::GameBinary()}, m_Dir.Str(), "logs/log.txt",
                                              "creating songData for:Tindral Run", SIGTERM, 120000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    again.join();
    const std::string log2 = Log();
    EXPECT_NE(log2.find("\tfound folder:.\\Tracks\\Tindral Run\n"), std::string::npos) << log2;
    EXPECT_EQ(second.exitCode, 0) << second.output;
}

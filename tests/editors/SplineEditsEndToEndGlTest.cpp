// Spline edits in the real game: a new user track's generated load, an
// official snippet placed from the Snippets menu, undone, redone, mirrored and
// saved; and a catalogue song whose track is generated from the official
// snippets, loaded twice through the song loading thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/NewTrackRun.h"
#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The official snippet names, in name order, from the run folder's file.
std::vector<std::string> OfficialNames() {
    const json file = json::parse(
        testsupport::ReadFile(testsupport::GameRunFolder() / "Objects" / "TrackSnippets.json"), nullptr, false);
    std::set<std::string> names;
    if (file.is_array())
        for (const json& element : file) names.insert(element.value("Name", std::string()));
    return std::vector<std::string>(names.begin(), names.end());
}

// What follows `prefix` on the log's lines that hold it (after their time stamp), in order.
std::vector<std::string> LinesAfter(const std::string& log, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(prefix); at != std::string::npos) lines.push_back(line.substr(at + prefix.size()));
    return lines;
}

}  // namespace

TEST(SplineEditsEndToEnd, ANewTrackGetsAnOfficialSnippetPlacedUndoneRedoneMirroredAndSaved) {
    testsupport::NewTrackRun run;
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const std::vector<std::string> officials = OfficialNames();
    ASSERT_GE(officials.size(), 3u) << "the official snippets";
    const std::string last = "narrator queueing up: Saved";
    run.Launch(R"({"narration": true})", last);
    auto step = [&](const char* keys, const std::string& want) { return run.Step(keys, want); };
    const std::string first = officials.front();
    bool ok = run.CreateTrack("bdtrack");
    ok = ok && step("F6", "narrator queueing up: track editor") &&
         step("alt+s", "narrator queueing up: Snippets menu. vertical menu with " + std::to_string(officials.size()) +
                           " items") &&
         step("Return", "narrator queueing up: inserted " + first + "  ");
    if (ok) run.Capture("spline-edit-inserted");
    ok = ok && step("ctrl+z", "narrator queueing up: undo insert spline edit") &&
         step("ctrl+y", "narrator queueing up: redo insert spline edit") &&
         step("f", "narrator queueing up: mirrored horizontally. ");
    if (ok) run.Capture("spline-edit-mirrored");
    ok = ok && step("ctrl+s", last);
    const std::string log = run.Finish();
    if (testsupport::NewTrackRun::NoGlWindow(log)) GTEST_SKIP() << "no OpenGL 3.3 window";
    run.ReportFailedSteps(log);
    ASSERT_TRUE(ok) << log << run.Result().output;
    EXPECT_EQ(run.Result().exitCode, 0) << run.Result().output;

    // The load generated the track (no notes: no edit placed) before the race started.
    // The loading thread starts before the screen is made current, and may log
    // first: its own first line marks the load.
    const size_t loading = log.find("SongLoadingScreen::LoadingThread()");
    const size_t generated = log.find("narrator queueing up: Autogenerating track...\n", loading);
    ASSERT_NE(generated, std::string::npos) << log;
    EXPECT_LT(generated, log.find("StartSong()", loading));
    // The menu lists the official snippets, the first selected.
    EXPECT_NE(log.find("Snippets menu. vertical menu with " + std::to_string(officials.size()) +
                       " items, selected Official: " + first),
              std::string::npos)
        << log;

    const json saved = json::parse(testsupport::ReadFile(run.Dir() / "Tracks" / "bdtrack" / "track.json"), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    ASSERT_TRUE(saved.contains("track"));
    const json& edits = saved["track"]["SplineEdits"];
    ASSERT_EQ(edits.size(), 1u) << edits.dump();
    EXPECT_EQ(edits[0]["SnippetName"], first);
    EXPECT_EQ(edits[0]["Position"], 0.0);
    EXPECT_EQ(edits[0]["HorizontalMirror"], true);
    EXPECT_EQ(edits[0]["VerticalMirror"], false);
    EXPECT_EQ(log.find("Exception"), std::string::npos);
}

TEST(SplineEditsEndToEnd, AldravoGetsOneOfficialSnippetEverySixteenBeatsTheSameOnEveryLoad) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(fs::is_directory(testsupport::GameRunFolder() / "Sounds")) << "the run folder is not laid out";
    const std::vector<std::string> officials = OfficialNames();
    ASSERT_GE(officials.size(), 3u);
    std::vector<std::string> edits[2], points[2];
    for (int run = 0; run < 2; ++run) {
        testsupport::TempDir dir;
        testsupport::LinkRunContent(dir.Path());
        const testsupport::RunResult result = testsupport::RunProgram(
            {testsupport::SmokeBinary()}, dir.Str(), true, {"KORVANE_AUDIO=null", "KORVANE_SMOKE_SONG=Aldravo"});
        const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
        ASSERT_EQ(result.exitCode, 0) << result.output << log;
        ASSERT_NE(log.find("smoke: racing"), std::string::npos) << log;
        const std::vector<std::string> positions = LinesAfter(log, "smoke: beat positions ");
        ASSERT_EQ(positions.size(), 1u) << log;
        edits[run] = LinesAfter(log, "smoke: spline edit ");
        points[run] = LinesAfter(log, "smoke: control points ");
        ASSERT_EQ(points[run].size(), 1u) << log;
        // One edit per 16-beat position, never the last official snippet, never one twice in a row.
        ASSERT_EQ(std::to_string(edits[run].size()), positions[0]) << log;
        ASSERT_GT(edits[run].size(), 1u);
        std::string previous;
        for (const std::string& line : edits[run]) {
            // "<position> <mirrored> <name>"
            const size_t a = line.find(' ');
            const std::string name = line.substr(line.find(' ', a + 1) + 1);
            EXPECT_NE(std::find(officials.begin(), officials.end() - 1, name), officials.end() - 1) << line;
            EXPECT_NE(name, previous) << line;
            previous = name;
        }
        // The generated track, not the default straight one.
        EXPECT_GT(std::stoi(points[run][0]), 4) << points[run][0];
    }
    EXPECT_EQ(edits[0], edits[1]);
    EXPECT_EQ(points[0], points[1]);
}

// The demo's ranked mission in the real program: the mission start draws its
// rivals, the loading screen shows them in the UP NEXT table, the race runs to
// the results, and the rank moves by the place and is saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using testsupport::WaitForLog;

namespace {

fs::path RankedRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// Does nothing unless KORVANE_CAPTURE_DIR is set. The outcome of xwd is not looked at, so a
// capture that cannot be taken leaves the test's verdict alone.
void KeepRankedCapture(const std::string& display, const char* name) {
    if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
        const std::string command =
            "DISPLAY=" + display + " xwd -root -silent > " + keep + "/" + std::string(name) + ".xwd";
        std::system(command.c_str());
    }
}

// Mode-2 places of the window: x in window heights from the 16:10 area's left edge.
struct TableWindow {
    int W = 0, H = 0;
    // The area is as wide as the window or 1.6 times its height, whichever is less, and is
    // centred. At 1280 by 720 it is 1152 wide, so Left() is 640 - 576 = 64 and X(0.4f) is 64 + 288
    // = 352; a window narrower than 16:10 gives 0.
    int Left() const {
        const int u = static_cast<int>(std::min(static_cast<float>(W), static_cast<float>(H) * 1.6f));
        return static_cast<int>(static_cast<float>(W) * 0.5f - static_cast<float>(u) * 0.5f);
    }
    int X(float heights) const { return Left() + static_cast<int>(heights * static_cast<float>(H)); }
    int Y(float share) const { return static_cast<int>(share * static_cast<float>(H)); }
};

bool White(const testsupport::Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; }
// The ceiling of 190 on red and blue keeps white text out, so a pixel cannot be both White and
// Green.
bool Green(const testsupport::Rgb& c) { return c.g > 200 && c.r > 90 && c.r < 190 && c.b > 90 && c.b < 190; }

// Pixels of a band [x0, x1) x [y0, y1) that pass the test.
template <typename Test>
int CountIn(const testsupport::Onlooker& x, int x0, int x1, int y0, int y1, Test test) {
    int n = 0;
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) n += test(x.At(px, py)) ? 1 : 0;
    return n;
}

// The expected deltas are written out here again instead of being asked of the program. Place 4
// reads kDeltas[3], -5; a place outside 1 to 6 gives 0.
int DeltaForPlace(int place) {
    static constexpr int kDeltas[6] = {20, 10, 5, -5, -10, -20};
    return place >= 1 && place <= 6 ? kDeltas[place - 1] : 0;
}

}  // namespace

TEST(RankedMissionEndToEnd, TheLadderShowsWhileLoadingAndTheRaceMovesTheSavedRank) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(RankedRunFolder() / "Songs" / "Mossvane")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    const fs::path release = dir.Path() / "release-loading";
    testsupport::RunResult result;
    // The call blocks until the program ends, so it runs on its own thread while this one watches
    // the window. result belongs to that thread until the join.
    std::thread runner([&] {
        result = testsupport::RunProgramUntil(
            {testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt", "never printed", SIGTERM, 240000,
            {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=mission", "KORVANE_SMOKE_MISSION=Mission4-3",
             "KORVANE_SMOKE_MISSION_HOLD=" + release.string()});
    });
    // From here to the join, findings are kept in flags instead of asserted: a fatal assertion
    // would return from the test with the thread still joinable, and its destructor would call
    // std::terminate.
    const bool held = WaitForLog(dir.Path(), "race smoke mission: holding the loading screen", 120000);
    testsupport::Onlooker onlooker(display);
    const bool found = held && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    TableWindow w;
    bool rule = false;
    if (found) {
        onlooker.MoveToCorner();
        onlooker.Size(w.W, w.H);
        // The moved window shows again at the next frame: look until the rule is there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!rule && std::chrono::steady_clock::now() < until) {
            onlooker.Grab(w.W, w.H);
            // Three pixel rows are counted, to allow for rounding, but the bar is three quarters
            // of a single row: at 1280 by 720 the span is 928 - 352 = 576 pixels and more than 432
            // must be white. A rule one pixel thick is enough.
            rule = CountIn(onlooker, w.X(0.4f), w.X(1.2f), w.Y(0.587f) - 1, w.Y(0.587f) + 2, White) >
                   static_cast<int>(0.75f * static_cast<float>(w.X(1.2f) - w.X(0.4f)));
        }
        KeepRankedCapture(display, "ranked-up-next");
    }
    // What the table should hold, as the mission start logged it.
    std::vector<int> ratings;
    int playerRow = -1;
    {
        const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
        const std::regex row("race smoke mission: up next ([^,]+), (-?\\d+), ");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), row); it != std::sregex_iterator(); ++it) {
            // The size before the push is the zero-based row of this entry, to be compared with
            // the green row on the screen.
            if ((*it)[1] == "Ruzezi") playerRow = static_cast<int>(ratings.size());
            ratings.push_back(std::stoi((*it)[2]));
        }
    }
    // The table checked before the race goes on.
    int nameRows = 0;
    std::vector<int> greenRows;
    if (rule) {
        // The rule is a line: a band above it is not white across.
        EXPECT_LT(CountIn(onlooker, w.X(0.4f), w.X(1.2f), w.Y(0.587f) - 6, w.Y(0.587f) - 4, White),
                  (w.X(1.2f) - w.X(0.4f)) / 4);
        // Eight places are looked at for six expected rows, so surplus rows would be counted. Each
        // band is 0.022 high at a step of 0.03, which leaves a gap between neighbours.
        for (int i = 0; i < 8; ++i) {
            const float y = 0.627f + 0.03f * static_cast<float>(i);
            const int y0 = w.Y(y), y1 = w.Y(y + 0.022f);
            const int lit = CountIn(onlooker, w.X(0.314f), w.X(0.75f), y0, y1,
                                    [](const testsupport::Rgb& c) { return c.Sum() > 450; });
            if (lit > 10) ++nameRows;
            if (CountIn(onlooker, w.X(0.314f), w.X(0.75f), y0, y1, Green) > 10) greenRows.push_back(i);
        }
    }
    // Written whatever was seen above, because the program waits on the loading screen for this
    // file and the join below waits for the program.
    testsupport::WriteFile(release, "go");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    // Comes before the assertions on the flags: without a context there is no window to find, and
    // that is a skip, not a failure.
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(held) << log;
    ASSERT_TRUE(found) << "no window";
    EXPECT_TRUE(rule) << "no white rule at 0.587 of the height";
    // Five rivals and the player, highest rating first, one row each 0.03 apart.
    ASSERT_EQ(ratings.size(), 6u) << log;
    EXPECT_TRUE(std::is_sorted(ratings.rbegin(), ratings.rend())) << "highest first";
    ASSERT_GE(playerRow, 0);
    EXPECT_EQ(nameRows, 6);
    EXPECT_EQ(greenRows, std::vector<int>{playerRow});

    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    std::smatch summary;
    const std::regex line("race smoke mission: result (-?\\d+), earned -?\\d+, credits -?\\d+, queued \\d+, place (\\d+), rank (-?\\d+)\\n");
    ASSERT_TRUE(std::regex_search(log, summary, line)) << log;
    EXPECT_NE(std::stoi(summary[1]), -2) << "the ranked race fails nothing";
    const int place = std::stoi(summary[2]);
    const int rank = std::stoi(summary[3]);
    const int delta = DeltaForPlace(place);
    // The mission starts from a rank of 100, so first place ends at 120 and sixth at 80.
    EXPECT_EQ(rank, std::max(0, 100 + delta));
    const std::string spoken = std::string(delta > 0 ? "gained " : "lost ") + std::to_string(std::abs(delta)) + " rating. ";
    EXPECT_NE(log.find(spoken), std::string::npos) << spoken << "\n" << log;

    // With exceptions turned off, a broken or empty file gives a discarded value, which the next
    // line catches as not being an object.
    const json saved = json::parse(testsupport::ReadFile(dir.Path() / "saves" / "progress.json"), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    int savedRank = -1;
    for (const json& record : saved.value("campaign-Default", json::object()).value("progress", json::array()))
        if (record.value("missionname", "") == "Mission4-3") savedRank = record.value("standardRank", -1);
    EXPECT_EQ(savedRank, rank) << saved.dump(1);
}

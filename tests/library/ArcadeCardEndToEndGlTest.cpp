// The arcade list as a player sees and hears it in the real program: the smoke
// build's arcade mode over the laid-out demo content on a nested X server, the
// window read back, and F1 for the help.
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

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path CardRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

int CardKey(const std::string& display, const char* key) { return testsupport::XdoTap(display, key) ? 0 : 1; }

void KeepCapture(const std::string& display, const char* name) {
    if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR")) {
        const std::string command =
            "DISPLAY=" + display + " xwd -root -silent > " + keep + "/" + std::string(name) + ".xwd";
        std::system(command.c_str());
    }
}

// The window's pixel measures: the 16:10 area's width and left edge.
struct CardWindow {
    int W = 0, H = 0;
    float U() const { return static_cast<float>(static_cast<int>(static_cast<float>(H) * 1.6f)); }
    float Left() const { return static_cast<float>(static_cast<int>(static_cast<float>(W) * 0.5f - U() * 0.5f)); }
    int X(float modeOne) const { return static_cast<int>(Left() + U() * modeOne); }
    int Y(float share) const { return static_cast<int>(static_cast<float>(H) * share); }
};

bool NearColour(const testsupport::Rgb& c, int r, int g, int b) {
    return std::abs(c.r - r) < 40 && std::abs(c.g - g) < 40 && std::abs(c.b - b) < 40;
}

// A meter's bottom bar (always lit in the difficulty's colour): the pixel of its
// middle column nearest the beginner colour. A small meter's bar is one pixel
// high, so the rows from its top to its rounded bottom are all looked at.
testsupport::Rgb MeterBottom(const testsupport::Onlooker& x, const CardWindow& w, float mx, float my, float size) {
    const float h = static_cast<float>(w.H);
    const int px = static_cast<int>(w.Left() + w.U() * mx + 0.71f * size * h * 0.5f);
    const int top = static_cast<int>(h * my + 5.0f * 1.1f * size * h / 6.0f);
    testsupport::Rgb best = x.At(px, top);
    auto distance = [](const testsupport::Rgb& c) { return std::abs(c.r - 255) + std::abs(c.g - 137) + std::abs(c.b - 169); };
    for (int py = top - 1; py <= top + static_cast<int>(size * h / 10.0f) + 1; ++py)
        if (distance(x.At(px, py)) < distance(best)) best = x.At(px, py);
    return best;
}

// Pixels of a layout rectangle (mode 1 x) brighter by `margin` than the median of
// the rectangle: a dim text on whatever background lies behind it.
int AboveMedianIn(const testsupport::Onlooker& x, const CardWindow& w, float x0, float y0, float x1, float y1,
                  int margin) {
    std::vector<int> sums;
    for (int py = w.Y(y0); py < w.Y(y1); ++py)
        for (int px = w.X(x0); px < w.X(x1); ++px)
            if (px >= 0 && px < w.W) sums.push_back(x.At(px, py).Sum());
    if (sums.empty()) return 0;
    std::vector<int> sorted = sums;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    return static_cast<int>(std::count_if(sums.begin(), sums.end(), [&](int s) { return s > median + margin; }));
}

// Pixels brighter than a dark background in a layout rectangle (mode 1 x).
int LitIn(const testsupport::Onlooker& x, const CardWindow& w, float x0, float y0, float x1, float y1) {
    int lit = 0;
    for (int py = w.Y(y0); py < w.Y(y1); ++py)
        for (int px = w.X(x0); px < w.X(x1); ++px)
            if (px >= 0 && px < w.W && x.At(px, py).Sum() > 150) ++lit;
    return lit;
}

}  // namespace

TEST(ArcadeCardEndToEnd, TheListShowsTheCardRowsAndDifficultiesAndSpeaksItsHelp) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::is_directory(CardRunFolder() / "Sounds")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true, "bloom": false})");
    const std::string display = server.Display();
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, dir.Str(), "logs/log.txt",
                                              "never printed", SIGTERM, 120000,
                                              {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_ARCADE=1"});
    });
    const bool listed = WaitForLog(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 60000);
    testsupport::Onlooker onlooker(display);
    const bool found = listed && onlooker.Ok() && onlooker.FindWindow("KORVANE");
    CardWindow w;
    testsupport::Rgb card, rowBefore, rowAfter, loadingCard;
    std::vector<int> names, dimNames;
    int title = 0, loadingTitle = 0, emptyRow = -1;
    bool helped = false, started = false;
    // The list slides and fades in: the window is read once a frame drawn after
    // the intro is shown.
    if (found) onlooker.MoveToCorner();
    const bool shown = found && testsupport::WaitForAfterNth(dir.Path(), "arcade list: intro done", 1,
                                                             "frame shown: SongSelectionScreen\n", 15000);
    if (found) {
        onlooker.Size(w.W, w.H);
        onlooker.Grab(w.W, w.H);
        KeepCapture(display, "arcade-list");
        card = MeterBottom(onlooker, w, 0.476f, 0.473f, 0.053f);
        rowBefore = MeterBottom(onlooker, w, 0.7707f, 0.2767f, 0.024f);
        rowAfter = MeterBottom(onlooker, w, 0.412f, 0.708f, 0.024f);
        title = LitIn(onlooker, w, 0.52f, 0.473f, 0.75f, 0.5f);
        for (int j = 0; j < 5; ++j) {
            const float y = 0.369f + 0.0577f * static_cast<float>(j);
            names.push_back(LitIn(onlooker, w, 0.21f, y, 0.3f, y + 0.03f));
            // Locked rows are drawn at a tenth of full alpha or so: brighter than
            // what lies behind them, not bright.
            dimNames.push_back(AboveMedianIn(onlooker, w, 0.21f, y, 0.3f, y + 0.03f, 30));
        }
        // The same band right of the names holds no text.
        emptyRow = AboveMedianIn(onlooker, w, 0.33f, 0.369f + 0.0577f * 3.0f, 0.42f, 0.369f + 0.0577f * 3.0f + 0.03f, 30);
        if (WaitForLog(dir.Path(), "GAINED FOCUS", 20000)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            helped = CardKey(display, "F1") == 0 &&
                     WaitForLog(dir.Path(), "press F2 to open editor options. \n", 15000);
            // Enter opens the race options, Enter again starts: from a second on the
            // card stands alone at 0.29, and the song loading screen draws it there.
            started = CardKey(display, "Return") == 0 &&
                      WaitForLog(dir.Path(), "narrator queueing up: race options.", 15000) &&
                      CardKey(display, "Return") == 0 &&
                      WaitForLog(dir.Path(), "SetCurrentScreen: SongLoadingScreen", 15000);
            if (started) {
                onlooker.Grab(w.W, w.H);
                KeepCapture(display, "arcade-loading");
                loadingCard = MeterBottom(onlooker, w, 0.29f, 0.473f, 0.053f);
                loadingTitle = LitIn(onlooker, w, 0.34f, 0.473f, 0.55f, 0.5f);
                started = WaitForLog(dir.Path(), "StartSong()", 30000);
            }
        }
        onlooker.RequestClose();
    }
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(found) << log;
    ASSERT_TRUE(shown) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
    // The selected card's meter at 0.476 with its bottom bar in the beginner colour,
    // its title to the right, the row before it with its meter.
    EXPECT_TRUE(NearColour(card, 255, 137, 169)) << card.r << " " << card.g << " " << card.b;
    EXPECT_GT(title, 20);
    EXPECT_TRUE(NearColour(rowBefore, 255, 137, 169)) << rowBefore.r << " " << rowBefore.g << " " << rowBefore.b;
    EXPECT_TRUE(NearColour(rowAfter, 255, 137, 169)) << rowAfter.r << " " << rowAfter.g << " " << rowAfter.b;
    ASSERT_EQ(names.size(), 5u);
    for (int j = 0; j < 3; ++j) EXPECT_GT(names[static_cast<size_t>(j)], 5) << "difficulty " << j;
    // HARD and EXTREME are locked at a first start: dim, but there.
    for (int j = 3; j < 5; ++j) EXPECT_GT(dimNames[static_cast<size_t>(j)], 40) << "difficulty " << j;
    EXPECT_LT(emptyRow, 10);
    // After Enter, Enter: the card at 0.29 as the race loads.
    EXPECT_TRUE(started) << log;
    EXPECT_TRUE(NearColour(loadingCard, 255, 137, 169)) << loadingCard.r << " " << loadingCard.g << " " << loadingCard.b;
    EXPECT_GT(loadingTitle, 20);
    // F1: the help of the selected entry, through to its last sentence.
    EXPECT_TRUE(helped) << log;
    const size_t help = log.find("narrator queueing up: selected ");
    ASSERT_NE(help, std::string::npos) << log;
    EXPECT_LT(help, log.find("press F2 to open editor options. ", help));
}

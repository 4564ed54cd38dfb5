// The upgrades panel in the real game as a new player with narration meets it:
// the arcade list's Space opens it over the list, the window shows the dark
// panel with the player's rig turning in its top row, and a passive item is
// bought, equipped and saved at once.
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
using json = nlohmann::json;
using testsupport::WaitForLog;

namespace {

fs::path LoadoutRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

bool PanelGray(const testsupport::Rgb& p) {
    return p.r >= 14 && p.r <= 26 && p.g >= 14 && p.g <= 26 && p.b >= 14 && p.b <= 26;
}

// Lit pixels of a rectangle (the dim panel and list stay far below).
int LitPixels(const testsupport::Onlooker& window, int x0, int y0, int x1, int y1, std::vector<int>& sums) {
    int n = 0;
    sums.clear();
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            const testsupport::Rgb p = window.At(x, y);
            sums.push_back(p.Sum());
            if (p.Sum() > 240) ++n;
        }
    return n;
}

}  // namespace

TEST(LoadoutEndToEnd, SpaceOpensTheUpgradesAndAPassiveItemIsBoughtEquippedAndSaved) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(fs::is_directory(LoadoutRunFolder() / "DLC")) << "the run folder is not laid out";
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::TempDir dir;
    testsupport::LinkRunContent(dir.Path());
    testsupport::WriteFile(dir.Path() / "settings.json", R"({"narration": true})");
    fs::create_directories(dir.Path() / "saves");
    const fs::path progress = dir.Path() / "saves" / "progress.json";
    testsupport::WriteFile(progress, json{{"unlocks", {{"shop", true}, {"passiveItems", true}}},
                                          {"campaign-Default", {{"credits", 1000}, {"unlockedItems", {"CoolantLoop"}}}}}
                                         .dump());
    const std::string display = server.Display();
    const std::string doneFile = "loadout-steps.done";
    testsupport::RunResult result;
    std::thread runner([&] {
        result = testsupport::RunProgramUntil({testsupport::GameBinary()}, dir.Str(), doneFile, "done", SIGTERM,
                                              180000, {"DISPLAY=" + display, "KORVANE_AUDIO=null"});
    });
    testsupport::KeyedLogSteps steps(display, dir.Path());
    auto step = [&](const char* keys, const std::string& want) { return steps.Step(keys, want, 20000); };
    bool ok = WaitForLog(dir.Path(), "loading thread done", 60000) && WaitForLog(dir.Path(), "GAINED FOCUS", 20000);
    ok = ok && step("space", "SetCurrentScreen: TitleScreen") &&
         step("Down Return", "SetCurrentScreen: SongSelectionScreen") &&
         testsupport::WaitForAfterNth(dir.Path(), "SetCurrentScreen: SongSelectionScreen", 1,
                                      "frame shown: SongSelectionScreen\n", 20000);
    ok = ok && step("space", "LOADOUT: open") &&
         step(nullptr, "narrator queueing up: upgrades.  You have 1000 credits. ") &&
         testsupport::WaitForAfterNth(dir.Path(), "LOADOUT: open", 1, "frame shown: SongSelectionScreen\n", 20000);

    // The window: the panel's dark fill and the rig turning in its top row.
    int panelTop = -1, panelHeight = 0, rigPixels = 0;
    float expectedTop = 0.0f, expectedHeight = 0.0f;
    bool turned = false;
    testsupport::Onlooker onlooker(display);
    if (ok && onlooker.Ok() && onlooker.FindWindow("KORVANE")) {
        onlooker.MoveToCorner();
        int width = 0, height = 0;
        onlooker.Size(width, height);
        onlooker.Grab(width, height);
        if (const char* keep = std::getenv("KORVANE_CAPTURE_DIR"))
            std::system(("DISPLAY=" + display + " xwd -root -silent > " + keep + "/loadout-panel.xwd").c_str());
        const float H = static_cast<float>(height);
        // The panel's fill across a line through its rig row, then down its right edge.
        int fillLeft = -1, fillRight = -1, run = 0, runStart = 0;
        const int across = static_cast<int>(0.2f * H);
        for (int x = 0; x <= width; ++x) {
            if (x < width && PanelGray(onlooker.At(x, across))) {
                if (run++ == 0) runStart = x;
                continue;
            }
            if (run > fillRight - fillLeft) {
                fillLeft = runStart;
                fillRight = runStart + run - 1;
            }
            run = 0;
        }
        // The panel's rows are those mostly of its fill across that run: the song's
        // background around the panel fades and shades, and a lone pixel of it can
        // have the panel's grey.
        int panelBottom = -1;
        for (int y = 0; y < height && fillLeft >= 0; ++y) {
            int fill = 0;
            for (int x = fillLeft; x <= fillRight; ++x) fill += PanelGray(onlooker.At(x, y));
            if (2 * fill <= fillRight - fillLeft + 1) continue;
            if (panelTop < 0) panelTop = y;
            panelBottom = y;
        }
        panelHeight = panelBottom - panelTop + 1;
        expectedTop = 0.147f * H;
        expectedHeight = 0.706f * H;
        // The rig row's preview: 0.2 to 0.622 of the panel's 0.633 width, its top 0.25 high.
        const float unit = static_cast<float>(fillRight - fillLeft + 1) / 0.633f;
        const int x0 = fillLeft + static_cast<int>(0.2f * unit), x1 = fillLeft + static_cast<int>(0.622f * unit);
        const int y0 = std::max(panelTop, 0), y1 = y0 + static_cast<int>(0.25f * H);
        std::vector<int> first, later;
        rigPixels = LitPixels(onlooker, x0, y0, x1, y1, first);
        // It turns: a later frame shows it otherwise (polled, five seconds at most).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!turned && std::chrono::steady_clock::now() < until) {
            onlooker.Grab(width, height);
            LitPixels(onlooker, x0, y0, x1, y1, later);
            turned = later != first;
        }
    } else if (ok) {
        steps.m_Failed.push_back("the window was not found");
    }

    ok = ok && step("Down Down Down Down Down", "passive item selection. ") &&
         step("Right", "narrator queueing up: selected Coolant Loop. 0.5 Health regenerated per second. ") &&
         step("Return", "PURCHASE FOR 100 CREDITS?") && step("Return", "LOADOUT: purchased item: CoolantLoop Coolant Loop\n") &&
         step(nullptr, "purchased and equipped. ");
    // Saved at once, before anything else happens.
    json afterPurchase;
    if (ok) {
        const json saved = json::parse(testsupport::ReadFile(progress), nullptr, false);
        afterPurchase = saved.is_object() ? saved.value("campaign-Default", json::object()) : json::object();
    }
    ok = ok && step("Escape", "LOADOUT: close");
    testsupport::WriteFile(dir.Path() / doneFile, "done");
    runner.join();
    const std::string log = testsupport::ReadFile(dir.Path() / "logs" / "log.txt");
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    for (const std::string& what : steps.m_Failed) ADD_FAILURE() << what << "\n" << log;
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NEAR(panelTop, expectedTop, 3);
    EXPECT_NEAR(panelHeight, expectedHeight, 4);
    EXPECT_GT(rigPixels, 200) << "no rig in the rig row";
    EXPECT_TRUE(turned) << "the rig does not turn";
    EXPECT_EQ(afterPurchase.value("credits", -1), 900) << afterPurchase.dump();
    EXPECT_EQ(afterPurchase.value("purchases", json::object()), json({{"CoolantLoop", 0}})) << afterPurchase.dump();
    const json atExit = json::parse(testsupport::ReadFile(progress), nullptr, false);
    ASSERT_TRUE(atExit.is_object());
    EXPECT_EQ(atExit["campaign-Default"].value("loadout", json::object()), json({{"passive", "CoolantLoop"}}))
        << atExit.dump();
    EXPECT_EQ(log.find("OPENGL ERROR"), std::string::npos) << log;
}

// The rig skin row and the appearance view: stepping through unlocked skins,
// the colour rows a rig offers, the colour picker's outcomes, the settings
// written on leaving, and rigs that have nothing to show.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/JsonHelpers.h"
#include "graphics/Model.h"
#include "render/RigAppearance.h"
#include "story/Customization.h"
#include "story/LoadoutTestSupport.h"
#include "story/RigCustomization.h"
#include "story/RigNames.h"
#include "support/LogCapture.h"
#include "ui/NamedColors.h"
#include "ui/RigPart.h"

namespace {

// A model with one vertex, or an empty one.
std::unique_ptr<Model> PartModel(bool empty) {
    // What makes a model empty here is that m_Data has no elements; one default element is enough
    // to count as a model.
    auto model = std::make_unique<Model>(0);
    if (!empty) model->m_Data.resize(1);
    return model;
}

class LoadoutAppearanceTest : public ::testing::Test, public LoadoutFixture {
protected:
    // Panels are not built here, because tests first set the selected rig and the unlocked skins
    // that the panels read.
    void SetUp() override {
        // Ruzezi's rig: five parts; Brivo's: an empty third part.
        const char* const names[5] = {"Body", "Stripes", "Wings", "Accents", "Extras"};
        // Only rigs 0 and 6 get parts; the other lists stay empty and serve as rigs without a
        // model.
        for (int rig : {0, 6})
            for (int i = 0; i < 5; ++i)
                G().m_RigParts[rig].push_back(RigPart{names[i], PartModel(rig == 6 && i == 2)});
        // Each pointer goes to the list itself, not to its elements, so adding parts later does
        // not break it.
        for (int r = 0; r < 7; ++r) G().m_PlayerRigAppearances[r].m_Parts = &G().m_RigParts[r];
    }
    std::vector<std::string> ColorRows(LoadoutUI& panel) {
        std::vector<std::string> labels;
        for (const auto& command : panel.m_ColorCommands) labels.push_back(command->m_Text);
        return labels;
    }
};

}  // namespace

TEST_F(LoadoutAppearanceTest, CountingColourablePartsStopsAtTheFirstEmptyOne) {
    std::vector<RigPart> parts;
    EXPECT_EQ(CountColorableParts(nullptr), 0);
    // At most four parts count, so five good ones give 4. An empty or absent model ends the count
    // at once: {1, 1, 0, 1, 1} gives 2, not 4.
    const std::pair<std::vector<int>, int> cases[] = {
        {{1, 1, 1, 1, 1}, 4}, {{1, 1, 0, 1, 1}, 2}, {{0, 1, 1, 1}, 0}, {{1, 1}, 2}, {{1, 2, 1}, 1}};
    for (const auto& [kinds, want] : cases) {
        parts.clear();
        // 0 empty model, 1 a model, 2 no model at all.
        for (int kind : kinds) parts.push_back(RigPart{"part", kind == 2 ? nullptr : PartModel(kind == 0)});
        EXPECT_EQ(CountColorableParts(&parts), want);
    }
}

TEST_F(LoadoutAppearanceTest, LeftAndRightStepThroughTheUnlockedSkinsAndRebuildTheColourRows) {
    struct Case {
        const char* what;
        uint32_t mask;
        int from;
        sf::Keyboard::Key key;
        int to;
        std::vector<std::string> rows;
    };
    // Bit r of the mask unlocks rig r, so 1 is rig 0 and 64 is rig 6. Left from 0 wraps to 6; rig
    // 3 is locked and counts as the first, so right from it also gives 6.
    const Case cases[] = {
        {"only Ruzezi's, left", 1, 0, sf::Keyboard::Left, 0, {"BODY COLOR", "STRIPES COLOR", "WINGS COLOR", "ACCENTS COLOR"}},
        {"only Ruzezi's, right", 1, 0, sf::Keyboard::Right, 0, {"BODY COLOR", "STRIPES COLOR", "WINGS COLOR", "ACCENTS COLOR"}},
        {"Brivo's wraps round to the left", 1 | 64, 0, sf::Keyboard::Left, 6, {"BODY COLOR", "STRIPES COLOR"}},
        {"a rig not unlocked counts from the first", 1 | 64, 3, sf::Keyboard::Right, 6, {"BODY COLOR", "STRIPES COLOR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mask and the rig must be set before the panel is built and opened.
        G().m_BadgeAndSkinMask = c.mask;
        G().m_SelectedRig[0] = static_cast<int16_t>(c.from);
        LoadoutUI& panel = SetUpPanels();
        panel.Open();
        // Row 0 is the rig row, which has to be selected for left and right to reach it.
        panel.m_StatsMenu.SetSelected(0, false);
        Sounds();
        narrator.requests.clear();
        Press(c.key);
        EXPECT_EQ(G().m_SelectedRig[0], c.to);
        // The sound plays even when the only unlocked skin leaves the rig as it was.
        EXPECT_EQ(Sounds(), std::vector<std::string>{"SettingAdjust"});
        EXPECT_EQ(LastSpoken(), g_RigDisplayNames.at(c.to) + ". " + g_RigDescriptions.at(c.to));
        // Brivo's third part is empty, so only the rows for the first two are offered.
        EXPECT_EQ(ColorRows(panel), c.rows);
    }
    // Depends on the loop's last case, which leaves rig 6 selected.
    EXPECT_EQ(panels[0].m_RigRow.GetNarrationText(),
              "rig skin selection. selected Brivo's Rig.  press left and right to change. press [confirmbutton] to "
              "customize. ");
}

TEST_F(LoadoutAppearanceTest, ThePickerMarksCancelsAndResetsAPartAndLeavingWritesTheSettings) {
    RigCustomization& record = G().m_RigCustomization[0][0];
    // Three different values, so that a cancel which mixes up or misses a component shows.
    record.m_Colors[0][0] = 10;
    record.m_Colors[0][1] = 20;
    record.m_Colors[0][2] = 30;
    LoadoutUI& panel = SetUpPanels();
    panel.Open();
    panel.m_StatsMenu.SetSelected(0, false);
    Press(sf::Keyboard::Return);
    ASSERT_TRUE(panel.IsInAppearanceView());
    Press(sf::Keyboard::Down);
    ASSERT_EQ(panel.m_AppearanceMenu.GetSelectedItem(), panel.m_ColorCommands[0].get());
    // Open BODY COLOR, change it, and close the picker three ways.
    auto openAndChange = [&] {
        // The ASSERT inside leaves only this lambda; the test goes on after it.
        Press(sf::Keyboard::Return);
        ASSERT_TRUE(panel.IsColorPickerOpen());
        EXPECT_EQ(record.m_ColorMask & 1, 1) << "opening marks the part custom";
        panel.m_ColorPicker.SetColor(PackColorBytes(sf::Color(200, 0, 0, 255)));
        // The record changes while the picker is still open, which is why cancelling has to put
        // the old bytes back.
        EXPECT_EQ(record.m_Colors[0][0], 200);
    };
    openAndChange();
    panel.m_ColorPicker.m_Cancel.Run();
    EXPECT_FALSE(panel.IsColorPickerOpen());
    // Cancelling restores the colour but leaves the part marked custom; only the reset below
    // clears the bit.
    EXPECT_EQ(record.m_ColorMask, 1);
    EXPECT_EQ(record.m_Colors[0][0], 10);
    EXPECT_EQ(record.m_Colors[0][2], 30);
    openAndChange();
    panel.m_ColorPicker.m_Reset.Run();
    EXPECT_EQ(record.m_ColorMask, 0);
    openAndChange();
    Press(sf::Keyboard::Escape);  // the picker's back keeps the colour
    EXPECT_FALSE(panel.IsColorPickerOpen());
    EXPECT_TRUE(panel.IsInAppearanceView());
    EXPECT_EQ(record.m_ColorMask, 1);
    // Removes any earlier file, so the one read below must have been written on leaving the view.
    std::filesystem::remove(folder.Path() / "settings.json");
    Press(sf::Keyboard::Escape);
    EXPECT_FALSE(panel.IsInAppearanceView());
    const nlohmann::json settings = nlohmann::json::parse(testsupport::ReadFile(folder.Path() / "settings.json"));
    // Bit 0 of ColorsUsed is the first part. Three components are saved for each colour, without
    // the alpha, and all four colours are written even when unused.
    EXPECT_EQ(settings["RigCustomization"]["Ruzezi0"],
              nlohmann::json::parse(R"({"ColorsUsed": 1, "Colors": [[200, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0]]})"));
}

TEST_F(LoadoutAppearanceTest, ARigOutsideTheTableOrWithoutModelShowsNoPreviewAndNoColourRows) {
    // 9 and -1 lie outside the seven rigs; 3 is inside but has no parts.
    for (int rig : {9, -1, 3}) {
        SCOPED_TRACE(rig);
        G().m_SelectedRig[0] = static_cast<int16_t>(rig);
        LoadoutUI& panel = SetUpPanels();
        panel.Open();
        EXPECT_TRUE(panel.m_ColorCommands.empty());
        canvas.Clear();
        panel.Draw();
        EXPECT_EQ(canvas.IndexOf(RecordingCanvas::Piece::Step, nullptr, "rig preview"), -1);
    }
    // The counter-check: a rig with parts does draw this step, so the -1 above is not just a wrong
    // step name.
    G().m_SelectedRig[0] = 0;
    SetUpPanels().Open();
    canvas.Clear();
    panels[0].Draw();
    EXPECT_NE(canvas.IndexOf(RecordingCanvas::Piece::Step, nullptr, "rig preview"), -1);
}

TEST(RigColourRecords, OutOfRangeNumbersTakeTheirLowBits) {
    struct Case {
        const char* json;
        uint8_t mask;
        uint8_t red;
    };
    // Numbers become integers and keep their low byte: 300 - 256 = 44, -1 gives 255, 5.9 is cut to
    // 5 and true is 1. 1e10 does not fit an int, so its expected value comes from the same
    // conversion function.
    const Case cases[] = {
        {R"({"ColorsUsed": 300, "Colors": [[300]]})", 44, 44},
        {R"({"ColorsUsed": -1, "Colors": [[-1]]})", 255, 255},
        {R"({"ColorsUsed": 5.9, "Colors": [[true]]})", 5, 1},
        {R"({"ColorsUsed": 1e10, "Colors": [[1e10]]})",
         static_cast<uint8_t>(JsonNumberToInt(nlohmann::json(1e10))),
         static_cast<uint8_t>(JsonNumberToInt(nlohmann::json(1e10)))},
    };
    for (const Case& c : cases) {
        RigCustomization record;
        record.LoadColors(nlohmann::json::parse(c.json));
        EXPECT_EQ(record.m_ColorMask, c.mask) << c.json;
        EXPECT_EQ(record.m_Colors[0][0], c.red) << c.json;
    }
    Customization badges;
    badges.LoadBadges(nlohmann::json::parse(R"({"Badges": [70000, -1, 3, "x", 7, 9, 9]})"));
    // Badges keep 16 bits: 70000 - 65536 = 4464, and -1 gives 65535. A string becomes 0, and only
    // five slots exist, so the two 9s are dropped.
    EXPECT_EQ(badges.SaveBadges(), nlohmann::json::parse(R"({"Badges": [4464, 65535, 3, 0, 7]})"));
    // A component of another type raises: the settings reader stops there.
    RigCustomization record;
    EXPECT_THROW(record.LoadColors(nlohmann::json::parse(R"({"ColorsUsed": 1, "Colors": [["red"]]})")),
                 nlohmann::json::type_error);
}

// The render thread draws the appearance view while the main thread changes
// the rig, which rebuilds its colour rows: no frame may meet a deleted row.
TEST_F(LoadoutAppearanceTest, RigChangesWhileFramesDrawTheAppearanceView) {
    // Two skins unlocked, so each step really changes the rig and rebuilds the rows.
    G().m_BadgeAndSkinMask = 1 | 64;
    LoadoutUI& panel = SetUpPanels();
    panel.Open();
    panel.m_AppearanceView = true;
    std::atomic<bool> done{false};
    // The thread uses locals by reference, so it must be joined before they go out of scope.
    std::thread render([&] {
        while (!done.load()) {
            canvas.Clear();
            panel.m_AppearanceMenu.DrawAt(0.483f, 0.147f);
        }
    });
    // Mixes both directions. What is looked for is a crash or a sanitizer report while frames are
    // drawn, not a particular value.
    for (int i = 0; i < 300; ++i) panel.m_AppearanceRigRow.ChangeRig(i % 3 == 0);
    // Must be set before the join, or the drawing loop would never end.
    done = true;
    render.join();
    EXPECT_FALSE(panel.m_ColorCommands.empty());
}

// A colour component, a rig record or a badge record of another type ends the
// settings read with "settings file load error"; what was read before stays.
TEST_F(LoadoutAppearanceTest, ARecordOfAnotherTypeEndsTheSettingsReadWithALoadError) {
    struct Case {
        const char* what;
        const char* rigs;    // "RigCustomization" after Ruzezi's first record
        const char* badges;  // "Customization"
        bool error;
        uint16_t badge;  // slot 0 afterwards (9 before the read)
    };
    // Badges are read after the rig records, so a bad rig leaves the 9 in place. A bad badge
    // record leaves 0: the slot has been cleared by the time the error ends the read.
    const Case cases[] = {
        {"all of their types", R"({"Bot0": {"ColorsUsed": 1, "Colors": [[1, 2, 3]]}})", R"({"Badges": [4]})", false, 4},
        {"a colour component of another type", R"({"Bot0": {"ColorsUsed": 1, "Colors": [["red", 0, 0]]}})",
         R"({"Badges": [4]})", true, 9},
        {"a rig record of another type", R"({"Bot0": 5})", R"({"Badges": [4]})", true, 9},
        {"a badge record of another type", R"({})", R"([4])", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json rigs = nlohmann::json::parse(c.rigs);
        // The JSON library sorts object keys, so "Bot0" stands before "Ruzezi0" in the file; the
        // read follows its own order, not the file's.
        rigs["Ruzezi0"] = {{"ColorsUsed", 1}, {"Colors", {{200, 0, 0}}}};
        const nlohmann::json file = {{"RigCustomization", rigs}, {"Customization", nlohmann::json::parse(c.badges)}};
        testsupport::WriteFile(folder.Path() / "settings.json", file.dump());
        // Both places are reset in each pass, since they outlive it; otherwise an earlier pass
        // could supply the values checked below.
        G().m_RigCustomization[0][0] = RigCustomization{};
        Customization::Get().m_Badges[0] = 9;
        testsupport::LogCapture log;
        G().LoadSettings();
        EXPECT_EQ(log.Text().find("settings file load error\n") != std::string::npos, c.error) << log.Text();
        // Ruzezi's record comes first in the read: it is kept.
        EXPECT_EQ(G().m_RigCustomization[0][0].m_ColorMask, 1);
        EXPECT_EQ(G().m_RigCustomization[0][0].m_Colors[0][0], 200);
        EXPECT_EQ(Customization::Get().m_Badges[0], c.badge);
    }
}

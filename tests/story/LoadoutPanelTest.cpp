// The loadout panel on the main thread and in a recorded frame: where it
// stands, when it draws, how it closes, and its hidden rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Gamepads.h"
#include "platform/RecordingSpeech.h"
#include "platform/ScriptedPads.h"
#include "story/LoadoutTestSupport.h"
#include "support/LogCapture.h"

namespace {

// Drives the loadout panel of a headless game and reads the outcome from the canvas, narrator,
// sounds and log. The tests put the campaign and game flags in place, build the panels with
// SetUpPanels, and then open or draw them. Input travels through Frame to the top of the modal
// focus stack, so a panel hears keys and pads while it holds that focus. Recorders keep what they
// collect until they are cleared or drained, which is why that happens just before the step being
// measured.
class LoadoutPanelTest : public ::testing::Test, public LoadoutFixture {};

// The (20, 20, 20) fill of the last frame, in pixels; h 0 when none was drawn.
ScreenRect PanelFill(const RecordingCanvas& canvas) {
    // The first match wins, alpha included, so the tests clear the canvas before the draw they
    // measure.
    for (const auto& p : canvas.Of(RecordingCanvas::Piece::Rect))
        if (p.colour == sf::Color(20, 20, 20, 255)) return p.rect;
    return {};
}

}  // namespace

struct PanelPlace {
    const char* what;
    bool roguelike;
    int players;
    int player;
    // In window heights, x counted from the left edge of the 16:10 area. The width has no field
    // because it is the same in all four cases.
    float x, y, h;
};

TEST_F(LoadoutPanelTest, StandsWhereThePlayersAndTheSlotsSay) {
    const PanelPlace cases[] = {
        {"base campaign, one player", false, 1, 0, 0.483f, 0.147f, 0.706f},
        {"two players, the first", false, 2, 0, 0.131f, 0.147f, 0.706f},
        {"two players, the second", false, 2, 1, 0.836f, 0.147f, 0.706f},
        {"three slots", true, 1, 0, 0.483f, 0.01f, 0.95f},
    };
    for (const PanelPlace& c : cases) {
        SCOPED_TRACE(c.what);
        // The switch to the per-stat campaign is not undone, so roguelike rows have to come after
        // the base campaign ones. The second condition keeps a further roguelike row from adding
        // another campaign.
        if (c.roguelike && G().m_CurrentCampaign == &Default()) UsePerStatCampaign();
        G().m_NumPlayers = c.players;
        // Set up again in each round, after the campaign and the player count are in place.
        SetUpPanels();
        canvas.Clear();
        panels[c.player].Draw();
        const ScreenRect fill = PanelFill(canvas);
        // The fixture's layout is 1152 wide in a 1280 window, so the area starts at (1280 - 1152)
        // / 2 = 64 pixels. For x = 0.483 the fill is expected at 64 + 347.76 = 411.76, within a
        // pixel.
        EXPECT_NEAR(fill.x, 64.0f + c.x * 720.0f, 1.0f);
        EXPECT_NEAR(fill.y, c.y * 720.0f, 1.0f);
        EXPECT_NEAR(fill.w, 0.633f * 720.0f, 1.0f);
        EXPECT_NEAR(fill.h, c.h * 720.0f, 1.0f);
    }
}

TEST_F(LoadoutPanelTest, DrawsNothingWhileTheShopIsClosed) {
    G().m_UnlockedShop = false;
    LoadoutUI& panel = SetUpPanels();
    panel.Open();
    canvas.Clear();
    panel.Draw();
    EXPECT_TRUE(canvas.pieces.empty());
    G().m_UnlockedShop = true;
    // The panel was opened while the shop was closed; unlocking alone makes it draw, with no
    // second Open.
    panel.Draw();
    EXPECT_GT(PanelFill(canvas).h, 0.0f);
}

struct CloseInput {
    const char* what;
    // Chooses between the two inputs: true sends code as a key press, false sends button as a pad
    // event. The other one is ignored.
    bool key;
    sf::Keyboard::Key code;
    int button;
};

TEST_F(LoadoutPanelTest, EscapeSpaceAndPadBAndYCloseAndLeaveTheAppearanceViewFirst) {
    const CloseInput inputs[] = {{"Escape", true, sf::Keyboard::Escape, 0},
                                 {"Space", true, sf::Keyboard::Space, 0},
                                 {"pad B", false, sf::Keyboard::Unknown, 3},
                                 {"pad Y", false, sf::Keyboard::Unknown, 5}};
    LoadoutUI& panel = SetUpPanels();
    for (const CloseInput& input : inputs) {
        SCOPED_TRACE(input.what);
        auto close = [&] { input.key ? Press(input.code) : Pad(input.button); };
        // Removed in each round, so that finding the file later proves this round wrote it.
        std::filesystem::remove(folder.Path() / "settings.json");
        testsupport::LogCapture log;
        panel.Open();
        // Frame hands input to the top of the focus stack; without the focus none of the presses
        // below would reach the panel.
        ASSERT_EQ(GetModalFocus(), &panel);
        // The rig row leads into the appearance view.
        panel.m_StatsMenu.SetSelected(0, false);
        Press(sf::Keyboard::Return);
        ASSERT_TRUE(panel.IsInAppearanceView());
        // The same input means two things: inside the appearance view it only leaves the view, and
        // the second time it closes the panel.
        close();
        EXPECT_TRUE(panel.IsOpen());
        EXPECT_FALSE(panel.IsInAppearanceView());
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "settings.json"));
        // Drains the sounds made so far, so the check below sees those of the second close alone.
        Sounds();
        close();
        EXPECT_FALSE(panel.IsOpen());
        EXPECT_EQ(GetModalFocus(), nullptr);
        EXPECT_EQ(Sounds(), std::vector<std::string>{"MenuSelection"});
        // The capture has run since before Open, so a count of 1 also shows that leaving the
        // appearance view logged no close.
        EXPECT_EQ(testsupport::CountOf(log.Text(), "LOADOUT: close\n"), 1);
    }
}

TEST_F(LoadoutPanelTest, OpeningSaysTheCreditsAndTheMenuAndHighlightsTheEquippedItem) {
    LoadoutItem& boots = AddItem(Default(), "boots", ItemSlot_Passive, 2);
    boots.m_Purchased = true;
    G().m_PlayerCars[0].m_EquippedItems[0] = &boots;
    LoadoutUI& panel = SetUpPanels();
    // Cleared after the set-up, so the highlight found below must come from Open.
    panel.m_EquipmentRows[0].m_Highlighted = nullptr;
    testsupport::LogCapture log;
    panel.Open();
    EXPECT_EQ(panel.m_EquipmentRows[0].Highlighted(), &boots);
    EXPECT_NE(log.Text().find("LOADOUT: open\n"), std::string::npos);
    ASSERT_FALSE(narrator.requests.empty());
    // The seven rows are the rig row (0), four stat rows (1 to 4), the points row (5) and one
    // passive row (6). HEALTH at index 1 is therefore selected on opening, not the rig row.
    EXPECT_EQ(LastSpoken().rfind("upgrades.  You have 1000 credits. vertical menu with 7 items, selected HEALTH stat point "
                                 "allocation. ", 0),
              0u)
        << LastSpoken();
    EXPECT_TRUE(narrator.requests.back().interrupt);
    const std::string end = " to close.";
    EXPECT_EQ(LastSpoken().substr(LastSpoken().size() - end.size()), end);
}

TEST_F(LoadoutPanelTest, AHiddenRowIsSkippedByUpAndDownAndTakesNoHeight) {
    G().m_UnlockedPassiveItems = false;
    AddItem(Default(), "boots", ItemSlot_Passive, 2);
    LoadoutUI& panel = SetUpPanels();
    panel.Open();
    EquipmentMenuItem& row = panel.m_EquipmentRows[0];
    ASSERT_TRUE(row.m_Hidden);
    // The points row is the last shown: Down goes round to the rig row.
    panel.m_StatsMenu.SetSelected(5, false);
    Press(sf::Keyboard::Down);
    EXPECT_EQ(panel.m_StatsMenu.m_SelectedIndex, 0);
    // Up from row 0 wraps to 5 rather than 6, so the hidden row is passed over in both directions.
    Press(sf::Keyboard::Up);
    EXPECT_EQ(panel.m_StatsMenu.m_SelectedIndex, 5);
    canvas.Clear();
    panel.Draw();
    EXPECT_TRUE(canvas.TextsOf(row.m_Caption).empty());
    // Unlocked, the row comes back below the points row.
    G().m_UnlockedPassiveItems = true;
    // Opening again is enough to bring the row back; the panels are not set up anew.
    panel.Open();
    canvas.Clear();
    panel.Draw();
    ASSERT_EQ(canvas.TextsOf(row.m_Caption).size(), 1u);
    // In window heights, from the panel's top at 0.147 past four rows of 0.075 and one of 0.072:
    // 0.147 + 0.321 + 0.3 + 0.072 = 0.84.
    const float rowsEnd = 0.147f + 0.321f + 4 * 0.075f + 0.072f;
    EXPECT_NEAR(canvas.TextsOf(row.m_Caption)[0].rect.y, rowsEnd, 1e-4f);
}

// A purchase as a pad player makes it: scripted pad states become the frame's
// button events, and what the narrator queues reaches a recording voice, the
// controls named for the pad.
TEST_F(LoadoutPanelTest, APadPlayerBuysAnItemAndHearsEachStep) {
    AddItem(Default(), "boots", ItemSlot_Passive, 2);
    platform::ScriptedPads pads;
    // This source and the narrator below are locals reached through global pointers, so both
    // pointers are put back at the end of the test.
    platform::SetGamepadSource(&pads);
    Narrator speaking;
    Narrator::SetInstance(&speaking);
    auto speech = std::make_unique<platform::RecordingSpeech>();
    // Kept for reading what was said, since ownership moves to the narrator in the next step.
    platform::RecordingSpeech* voice = speech.get();
    // With no thread, queued text reaches the voice when the test calls ServiceQueue, which makes
    // each step repeatable.
    speaking.SetUpWithoutThread(std::move(speech));
    std::vector<ControllerEvent> events;
    pads.script[0] = {platform::PadState{}};
    // A first poll with nothing pressed, its events dropped, so that later events come from the
    // scripted buttons.
    G().m_Controller.Poll(events);
    events.clear();
    // A button pressed at one poll and let go at the next, each poll one frame;
    // the voice then says what the frames queued.
    auto press = [&](uint16_t button) {
        platform::PadState down;
        down.buttons = button;
        pads.script[0] = {down, platform::PadState{}};
        for (int poll = 0; poll < 2; ++poll) {
            events.clear();
            G().m_Controller.Poll(events);
            // Set before the frame runs, so the words queued in it name pad buttons instead of
            // keys.
            if (!events.empty()) G().m_LastInputDevice.store(1);
            Frame({}, events);
        }
        // Dropping older speech makes the result the last text of this press, or an empty string
        // if it said nothing.
        voice->spoken.clear();
        speaking.ServiceQueue();
        return voice->spoken.empty() ? std::string() : voice->spoken.back().text;
    };
    LoadoutUI& panel = SetUpPanels();
    G().m_LastInputDevice.store(1);
    panel.Open();
    speaking.ServiceQueue();
    ASSERT_FALSE(voice->spoken.empty());
    EXPECT_EQ(voice->spoken.back().text.rfind("upgrades.  You have 1000 credits. ", 0), 0u) << voice->spoken.back().text;
    EXPECT_TRUE(voice->spoken.back().purge);
    const std::string end = ", press the B button to close.";
    EXPECT_EQ(voice->spoken.back().text.substr(voice->spoken.back().text.size() - end.size()), end);

    // The points row, then down to the passive row.
    panel.m_StatsMenu.SetSelected(5, false);
    const std::string passiveRow = press(platform::kPadDpadDown);
    EXPECT_NE(passiveRow.find("passive item selection. "), std::string::npos) << passiveRow;
    EXPECT_EQ(panel.m_StatsMenu.m_SelectedIndex, 6);
    // AddItem gives the first level an effect of 5 and the first price 100, hence "+5 Health" and
    // 100 credits.
    EXPECT_EQ(press(platform::kPadDpadRight),
              "selected The boots. +5 Health. press the A button to purchase this item for 100 credits. ");
    // The first A only opens the question; the second one answers it and takes the credits, 1000 -
    // 100 = 900.
    press(platform::kPadA);
    ASSERT_TRUE(panel.m_AskYesNo.IsOpen());
    EXPECT_EQ(panel.m_AskYesNo.m_QuestionText.GetString(), "PURCHASE FOR 100 CREDITS?");
    testsupport::LogCapture log;
    EXPECT_EQ(press(platform::kPadA), "purchased and equipped. ");
    EXPECT_EQ(Default().m_Credits, 900);
    EXPECT_NE(log.Text().find("LOADOUT: purchased item: boots The boots\n"), std::string::npos) << log.Text();
    press(platform::kPadB);
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_NE(log.Text().find("LOADOUT: close\n"), std::string::npos);

    // Shut down while its voice and the scripted pads still exist, before the fixture's narrator
    // takes over again.
    speaking.Shutdown();
    Narrator::SetInstance(&narrator);
    platform::SetGamepadSource(nullptr);
}

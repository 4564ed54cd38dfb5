// The accessibility options: what they show, store, say and rumble, and the
// way back to wherever they were opened from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Gamepads.h"
#include "platform/RecordingSpeech.h"
#include "platform/ScriptedPads.h"
#include "screens/AccessibilityScreen.h"
#include "screens/ScreensTestSupport.h"
#include "screens/SettingsScreen.h"

namespace {

// Drives the accessibility screen through the front-end fixture with keys, pad buttons and frames,
// then looks at the game's settings, the spoken text, the motor writes, the clipboard and the
// screen that follows. Some rows act at once, such as narration, its speed and the rumble
// previews; others, such as high contrast, reach the game only when the screen is left. Tests
// therefore set the game's values before opening the screen, which reads them into its rows, and
// check them after leaving.
class AccessibilityScreenTest : public ::testing::Test, public FrontEndFixture {
protected:
    // `returnTo` picks where leaving leads: 0 to the settings, 2 to the mission screen. The game
    // takes over the screen, so the returned reference is for use only while that screen is
    // current.
    AccessibilityScreen& Open(int returnTo = 0) {
        game->GoToScreen(std::make_unique<AccessibilityScreen>(returnTo));
        return ScreenAs<AccessibilityScreen>();
    }
    // Selects a row by its label, without a sound or a word.
    void Select(AccessibilityScreen& screen, const std::string& label) {
        // Ends at the first row with this label. FAIL leaves only this helper, so a test with a
        // wrong label is marked failed but runs on.
        for (const MenuItem* item : screen.m_Menu.m_Items)
            if (item->m_Text == label) return screen.m_Menu.SetSelected(item->m_Index, false);
        FAIL() << "no row " << label;
    }
};

}  // namespace

TEST_F(AccessibilityScreenTest, ListsItsRowsAndSaysSo) {
    // Set before opening, because the announcement is made as the screen opens.
    game->m_Narration = 1;
    AccessibilityScreen& screen = Open();
    // Fatal, since front() and back() below need a row to look at.
    ASSERT_EQ(screen.m_Menu.m_Items.size(), 29u);
    EXPECT_EQ(screen.m_Menu.m_Items.front()->m_Text, "NARRATION");
    EXPECT_EQ(screen.m_Menu.m_Items.back()->m_Text, "BACK");
    EXPECT_EQ(ui.Spoken().back(),
              "Accessibility Options, vertical menu with 29 items, selected NARRATION checkbox, checked, Provide spoken "
              "audio to describe the user interface, press enter to toggle");
    EXPECT_EQ(screen.m_ClipboardNarrationItem.m_Help, "Narrate using the clipboard instead of the speech voice.");
    EXPECT_EQ(screen.m_GameSpeedItem.m_Choices.size(), 39u);
    EXPECT_EQ(screen.m_DefaultGameSpeedIndex, 18);
    // A colour's value is drawn in that colour.
    for (int i = 0; i < 7; ++i) {
        const SelectionItem& item = screen.m_NoteColorItems[i];
        ASSERT_EQ(item.m_Choices.size(), 14u);
        // Two lookups: the lane's stored number picks an entry of the game's colour table, and the
        // row must draw its value in that colour.
        EXPECT_EQ(item.m_ValueText.m_FillColor, game->m_LaneColors[game->m_NoteColor[i]]) << i;
    }
    EXPECT_EQ(screen.m_NoteColorItems[0].m_Choices[13].m_Text, "Gray");
    EXPECT_EQ(screen.m_RumbleOnBeatItem.m_Choices[4].m_Description, "Long high vibration");
}

TEST_F(AccessibilityScreenTest, LeavingAppliesWhicheverWayAndLeadsToTheOpener) {
    struct Case {
        const char* way;
        int returnTo;
        const char* next;
    };
    const Case cases[] = {{"Escape", 0, "SettingsScreen"}, {"pad Back", 0, "SettingsScreen"},
                          {"pad B", 2, "MissionScreen"},    {"BACK", 0, "SettingsScreen"},
                          {"BACK", 2, "MissionScreen"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.way) + " to " + c.next);
        game->m_Narration = 2;  // not yet decided: unchecked, and leaving stores off
        game->m_HighContrast = false;
        game->m_GameSpeed = 1.03;  // hand-edited: the nearest choice, never 10%
        AccessibilityScreen& screen = Open(c.returnTo);
        EXPECT_FALSE(screen.m_NarrationItem.m_Value);
        EXPECT_EQ(screen.m_GameSpeedItem.SelectedText(), "105%");
        screen.m_HighContrastItem.SetValue(true);
        // Moves the first lane off its default so that the reset has something to undo: the list
        // expected below starts with 0, not 7.
        screen.m_NoteColorItems[0].SetSelected(7, false);
        // Called directly with the screen it is to act on, so no row has to be selected for it.
        AccessibilityScreen::UseDefaultColors(&screen);
        const std::string way = c.way;
        if (way == "Escape") Press(sf::Keyboard::Escape);
        if (way == "pad Back") Pad(0);
        if (way == "pad B") Pad(3);
        // Selecting the row does nothing by itself; Enter sets it off.
        if (way == "BACK") {
            Select(screen, "BACK");
            Press(sf::Keyboard::Enter);
        }
        // From here on `screen` has been left, so only the game is looked at.
        EXPECT_EQ(Current(), c.next);
        EXPECT_EQ(game->m_Narration, 0);
        EXPECT_TRUE(game->m_HighContrast);
        // The stored 1.03 was shown as 105%, and leaving writes back that choice, not the old
        // value.
        EXPECT_NEAR(game->m_GameSpeed.load(), 1.05, 1e-9);
        EXPECT_EQ(std::vector<int>(game->m_NoteColor, game->m_NoteColor + 7),
                  (std::vector<int>{0, 2, 4, 1, 13, 9, 6}));
    }
}

TEST_F(AccessibilityScreenTest, NarrationItemsApplyAndAnnounceAgain) {
    game->m_Narration = 1;
    AccessibilityScreen& screen = Open();
    // Off: "narration off. " forced, once, and nothing after it.
    ui.narrator.requests.clear();
    // NARRATION is the row selected on opening, so Enter toggles it without a Select.
    Press(sf::Keyboard::Enter);
    EXPECT_EQ(game->m_Narration, 0);
    ASSERT_EQ(ui.narrator.requests.size(), 1u) << ::testing::PrintToString(ui.Spoken());
    EXPECT_EQ(ui.narrator.requests[0].text, "narration off. ");
    EXPECT_TRUE(ui.narrator.requests[0].interrupt);
    // On again: the screen announces itself to a player who had no narration.
    Press(sf::Keyboard::Enter);
    EXPECT_EQ(game->m_Narration, 1);
    bool announced = false;
    // rfind with position 0 tests whether the text starts so; any one announcement in the list is
    // enough.
    for (const std::string& text : ui.Spoken()) announced |= text.rfind("Accessibility Options, ", 0) == 0;
    EXPECT_TRUE(announced);
    (void)screen;
}

TEST_F(AccessibilityScreenTest, TheRepeatedAnnounceSpeaksAtTheNewSpeed) {
    game->m_Narration = 1;
    game->m_NarrationSpeed = 3;
    // A narrator that speaks, on this thread.
    Narrator narrator;
    // Has to come before Open, so that the screen's words go to this narrator and not to the
    // fixture's.
    Narrator::SetInstance(&narrator);
    auto speech = std::make_unique<platform::RecordingSpeech>();
    // The narrator takes ownership below, so this plain pointer is kept to read the recording; it
    // is used only before Shutdown.
    platform::RecordingSpeech* voice = speech.get();
    narrator.SetUpWithoutThread(std::move(speech));
    AccessibilityScreen& screen = Open();
    Select(screen, "NARRATION SPEED");
    // Speaks what opening the screen queued; the clear after it leaves only what the key press
    // brings.
    narrator.ServiceQueue();
    voice->spoken.clear();
    Press(sf::Keyboard::Right);  // FASTEST
    narrator.ServiceQueue();
    EXPECT_EQ(game->m_NarrationSpeed, 4);
    bool fastest = false;
    // Should several announcements have been spoken, the last one decides. Speed 4 is expected to
    // reach the voice as rate step 9.
    for (const auto& u : voice->spoken)
        if (u.text.rfind("Accessibility Options, ", 0) == 0) fastest = u.rateStep == 9;
    EXPECT_TRUE(fastest);
    narrator.Shutdown();
    // Puts the fixture's narrator back before the local one goes out of scope.
    Narrator::SetInstance(&ui.narrator);
}

TEST_F(AccessibilityScreenTest, RumbleChoicesArePlayedOnceOnPadZero) {
    platform::ScriptedPads pads;
    platform::SetGamepadSource(&pads);
    pads.script[0] = {platform::PadState{}};
    std::vector<ControllerEvent> ignored;
    // Lets the controller see the pad in slot 0 before a rumble is asked for.
    game->m_Controller.Poll(ignored);
    // Polls once and returns the first motor write of that poll. With no write the slot is -1, so
    // a rumble that never came fails the slot check.
    auto motors = [&] {
        pads.motorWrites.clear();
        std::vector<ControllerEvent> events;
        game->m_Controller.Poll(events);
        return pads.motorWrites.empty() ? platform::ScriptedPads::MotorWrite{-1, 0, 0} : pads.motorWrites.front();
    };
    AccessibilityScreen& screen = Open();
    struct Case {
        const char* row;
        int presses;  // Right presses from the choice before
        uint16_t strong, weak;
    };
    // The rows build on each other, as the screen stays open: beat goes from 0 to 1, then by three
    // to 4, then round the end of its five choices to 0.
    const Case cases[] = {{"RUMBLE ON BEAT", 1, 60000, 0},  // "1": short, strong motor
                          {"RUMBLE ON BEAT", 3, 0, 60000},  // "4": long, weak motor
                          {"RUMBLE ON BEAT", 1, 0, 0},      // "OFF"
                          {"RUMBLE ON NOTES", 3, 0, 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " +" + std::to_string(c.presses));
        Select(screen, c.row);
        for (int i = 0; i < c.presses; ++i) {
            // Time moves on before each press, so the presses do not fall on the same instant.
            clock.AdvanceMs(1000);
            Press(sf::Keyboard::Right);
        }
        const auto write = motors();
        EXPECT_EQ(write.slot, 0);
        EXPECT_EQ(write.strong, c.strong);
        EXPECT_EQ(write.weak, c.weak);
        clock.AdvanceMs(1000);
        Frame();
        // Passes both for a write that stops the motors and for no write at all, as each sums to
        // 0.
        EXPECT_EQ(motors().weak + motors().strong, 0) << "once";
    }
    // Both changed in one frame: beat first, then notes; both motors run.
    screen.m_RumbleOnBeatItem.SetSelected(1, false);
    screen.m_RumbleOnNotesItem.SetSelected(4, false);
    Frame();
    // Beat choice 1 uses the strong motor and notes choice 4 the weak one; a second request that
    // replaced the first would leave one of them at 0.
    const auto both = motors();
    EXPECT_EQ(both.strong, 60000);
    EXPECT_EQ(both.weak, 60000);
    // The source was given as a pointer to the local `pads`, so it is taken back before that
    // object ends.
    platform::SetGamepadSource(nullptr);
    // Without a pad nothing happens.
    screen.m_RumbleOnBeatItem.SetSelected(2, false);
    Frame();
}

TEST_F(AccessibilityScreenTest, AudioCuesDropsUnappliedEditsAndLeadsToTheOptions) {
    game->m_HighContrast = false;
    AccessibilityScreen& screen = Open(1);
    Select(screen, "HIGH CONTRAST MODE");
    // Turns on the row only; the game's own value must still be false once the other screen has
    // opened.
    Press(sf::Keyboard::Enter);
    Select(screen, "AUDIO CUES...");
    Press(sf::Keyboard::Enter);
    ASSERT_EQ(Current(), "AudioCuesScreen");
    EXPECT_FALSE(game->m_HighContrast);
    Press(sf::Keyboard::Escape);
    ASSERT_EQ(Current(), "AccessibilityScreen");
    // The screen was opened with 1, but the one made on the way back has 0, so the next Escape
    // leads to the settings.
    EXPECT_EQ(ScreenAs<AccessibilityScreen>().m_ReturnTo, 0);
    Press(sf::Keyboard::Escape);
    EXPECT_EQ(Current(), "SettingsScreen") << "not back to the arcade list";
}

TEST_F(AccessibilityScreenTest, ClipboardNarrationPutsTheNextAnnounceOnTheClipboard) {
    game->m_Narration = 1;
    AccessibilityScreen& screen = Open();
    Select(screen, "CLIPBOARD NARRATION");
    Press(sf::Keyboard::Enter);
    // Empties the clipboard after the toggle, so that what is found later was put there by
    // leaving.
    clipboard.text.clear();
    Press(sf::Keyboard::Escape);
    EXPECT_TRUE(game->m_ClipboardNarration);
    EXPECT_EQ(Current(), "SettingsScreen");
    EXPECT_FALSE(clipboard.text.empty()) << "the options screen's announce";
    // The text must come from the screen arrived at, not from a late announcement of the one just
    // left.
    EXPECT_EQ(clipboard.text.find("Accessibility"), std::string::npos);
    game->m_ClipboardNarration = false;
}

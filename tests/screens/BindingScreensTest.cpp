// The key, gamepad and arcade-controller binding pages as a player drives them:
// captures, defaults, the way back and what reaches the Game when.
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "screens/ButtonMappingScreen.h"
#include "screens/MouseScreen.h"
#include "screens/ScreensTestSupport.h"
#include "screens/SettingsScreen.h"

namespace {

using K = sf::Keyboard;

// The parameters take ctrl before shift, while KeyBinding is filled with shift before ctrl.
// BoundKey(K::Up, true) is thus Ctrl+Up, and BoundKey(K::Up, false, true) is Shift+Up.
KeyBinding BoundKey(int key, bool ctrl = false, bool shift = false) { return KeyBinding{key, shift, ctrl, false}; }

// Empties the shared player's queue, so each call returns just the commands queued since the last
// one.
std::vector<SoundEffectPlayer::SfxCommand> TakeBindingEffects() {
    std::vector<SoundEffectPlayer::SfxCommand> commands;
    SoundEffectPlayer::SfxCommand command;
    while (SoundEffectPlayer::Get().m_Commands.try_dequeue(command)) commands.push_back(command);
    return commands;
}

// Tests open a page through the helpers, drive it with presses and frames, and then compare three
// things: the item on the page, the value in the game and the last spoken text. The gap between
// the first two shows when a page applies its edits.
class BindingScreensTest : public ::testing::Test, public FrontEndFixture {
protected:
    // Narration must be on for LastSpoken to have anything to report, and the resets give every
    // test the same starting bindings.
    BindingScreensTest() {
        game->m_Narration = 1;
        game->ResetKeyboardBindings();
        game->ResetControllerBindingsA();
    }
    // Page 1 is the keyboard and page 3 the gamepad. The opening announcement is cleared so that
    // LastSpoken reports what the test itself caused. The game owns the screen, so the reference
    // must not be used once that screen has been replaced and deleted.
    ButtonMappingScreen& OpenPage(int page) {
        game->GoToScreen(std::make_unique<ButtonMappingScreen>(page));
        ui.narrator.requests.clear();
        return ScreenAs<ButtonMappingScreen>();
    }
    MouseScreen& OpenMouse() {
        game->GoToScreen(std::make_unique<MouseScreen>());
        ui.narrator.requests.clear();
        return ScreenAs<MouseScreen>();
    }
    // Down until the row with this label is selected.
    void SelectRow(Menu& menu, const std::string& label) {
        // The number of presses is capped at the number of rows, so a label that does not exist
        // ends in the assertion below and not in an endless loop. That assertion leaves this
        // helper alone; the calling test goes on.
        for (size_t i = 0; i < menu.m_Items.size() && menu.GetSelectedItem()->m_Text != label; ++i) Press(K::Down);
        ASSERT_EQ(menu.GetSelectedItem()->m_Text, label);
    }
    // Silence gives an empty string, so a text check fails normally and back() is never called on
    // an empty list.
    std::string LastSpoken() const { return ui.narrator.requests.empty() ? "" : ui.narrator.requests.back().text; }
    static sf::Event Click(sf::Mouse::Button button) {
        // Zeroes the whole event first, since only the type and the button are filled in.
        sf::Event e{};
        e.type = sf::Event::MouseButtonPressed;
        e.mouseButton.button = button;
        return e;
    }
};

std::vector<std::string> Labels(const Menu& menu) {
    std::vector<std::string> labels;
    for (const MenuItem* item : menu.m_Items) labels.push_back(item->m_Text);
    return labels;
}

}  // namespace

TEST_F(BindingScreensTest, PagesListTheirEntriesInOrder) {
    // Thirteen actions, each followed by its alternate, shared by both pages. With USE DEFAULTS at
    // row 0 they take rows 1 to 26, and what follows differs by page.
    const std::vector<std::string> rhythm = {
        "WIDE NOTES",        "WIDE NOTES ALTERNATE",        "COLUMN 0",       "COLUMN 0 ALTERNATE",
        "COLUMN 1",          "COLUMN 1 ALTERNATE",          "COLUMN 2",       "COLUMN 2 ALTERNATE",
        "COLUMN 3",          "COLUMN 3 ALTERNATE",          "ORANGE LINE LEFT", "ORANGE LINE LEFT ALTERNATE",
        "ORANGE LINE RIGHT", "ORANGE LINE RIGHT ALTERNATE", "BLUE LINE LEFT", "BLUE LINE LEFT ALTERNATE",
        "BLUE LINE RIGHT",   "BLUE LINE RIGHT ALTERNATE",   "STEER LEFT",     "STEER LEFT ALTERNATE",
        "STEER RIGHT",       "STEER RIGHT ALTERNATE",       "BOOST",          "BOOST ALTERNATE",
        "DEDICATED HYPER",   "DEDICATED HYPER ALTERNATE"};
    std::vector<std::string> keyboard = {"USE DEFAULTS"};
    keyboard.insert(keyboard.end(), rhythm.begin(), rhythm.end());
    for (const char* label : {"PAUSE", "NARRATE GAME INFO", "JUDGEMENT TIMING +", "JUDGEMENT TIMING -",
                              "DISPLAY TIMING +", "DISPLAY TIMING -", "BACK"})
        keyboard.push_back(label);
    std::vector<std::string> gamepad = {"USE DEFAULTS"};
    gamepad.insert(gamepad.end(), rhythm.begin(), rhythm.end());
    for (const char* label : {"TRIGGER SENSITIVITY", "THUMBSTICK SENSITIVITY", "PAUSE", "NARRATE GAME INFO", "BACK"})
        gamepad.push_back(label);

    struct Case {
        int page;
        const char* header;
        std::vector<std::string> labels;
        std::vector<int> gapsAfter;  // 0-based rows
    };
    // On both pages row 18 ends the line entries and row 26 the shared block. Row 28 is NARRATE
    // GAME INFO on the keyboard page but THUMBSTICK SENSITIVITY on the gamepad page, whose two
    // extra rows push NARRATE GAME INFO to 30.
    const Case cases[] = {
        {1, "SETTINGS > KEYBOARD", keyboard, {0, 18, 26, 28}},
        {3, "SETTINGS > GAMEPAD", gamepad, {0, 2, 10, 18, 26, 28, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ButtonMappingScreen& screen = OpenPage(c.page);
        EXPECT_EQ(screen.m_HeaderText.m_String, c.header);
        EXPECT_EQ(Labels(screen.m_Menu), c.labels);
        std::vector<int> gaps;
        // Collects the rows that have a gap after them, so a surplus gap fails the comparison just
        // as a missing one does.
        for (size_t i = 0; i < screen.m_Menu.m_Items.size(); ++i)
            if (screen.m_Menu.m_Items[i]->m_GapAfter) gaps.push_back(static_cast<int>(i));
        EXPECT_EQ(gaps, c.gapsAfter);
        EXPECT_EQ(screen.m_Menu.m_SelectedIndex.load(), 0);
    }
}

// The keyboard page: a capture ends with the key that binds, Escape included,
// and only the next Escape leaves, applying the page.
TEST_F(BindingScreensTest, KeyboardCaptureBindsEscapeAndTheNextEscapeLeaves) {
    ButtonMappingScreen& screen = OpenPage(1);
    Press(K::Down);
    Press(K::Return);
    EXPECT_EQ(LastSpoken(), "Press the new button, or the delete key to cancel");
    // WIDE NOTES is the first binding row but item 4, because items follow the slot order, in
    // which columns 0 to 3 come first.
    EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), &screen.m_KeyItems[4]);
    // The same press could be read as a binding and as the way back; the capture has to use it up.
    Press(K::Escape);
    ASSERT_EQ(Current(), "ButtonMappingScreen") << "the key that ends a capture does not also leave";
    EXPECT_NE(LastSpoken().find("WIDE NOTES key mapping, bound to Escape"), std::string::npos) << LastSpoken();
    EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0 + 4].key, K::Space) << "applied only on leaving";
    Press(K::Escape);
    ASSERT_EQ(Current(), "SettingsScreen");
    // The settings menu is told which entry to return to, here the same number as the page.
    EXPECT_EQ(ScreenAs<SettingsScreen>().m_ReturnItem, 1);
    // The whole binding is compared, so a stray modifier picked up during the capture would fail
    // here.
    EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0 + 4], BoundKey(K::Escape));
}

// One table over the page rules that decide what reaches the Game.
TEST_F(BindingScreensTest, KeysAndPages) {
    struct Case {
        const char* name;
        // A failed ASSERT inside one of these functions ends that case alone, and the loop goes on
        // with the next.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"one key on two actions is accepted",
         [&] {
             ButtonMappingScreen& screen = OpenPage(1);
             Press(K::Down);
             Press(K::Return);
             Press(K::D);
             EXPECT_EQ(screen.m_KeyItems[4].m_Binding, BoundKey(K::D));
             // Binding D to WIDE NOTES must not take it away from COLUMN 0, which has it by
             // default.
             EXPECT_EQ(screen.m_KeyItems[0].m_Binding, BoundKey(K::D));
             Press(K::Escape);
             EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0 + 4], BoundKey(K::D));
             EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0], BoundKey(K::D));
         }},
        {"keyboard USE DEFAULTS writes the key codes and keeps what the table does not name",
         [&] {
             // Fills every slot with Z, so a slot that still shows Z afterwards was left alone by
             // the defaults, and one that changed was written.
             for (int slot = 0; slot < KeySlot::Count; ++slot) game->m_KeyBindings[slot] = BoundKey(K::Z);
             game->m_KeyBindings[KeySlot::Boost1] = BoundKey(K::X);
             // The Ctrl flag is there to show that the defaults replace the key code of a slot and
             // leave its modifiers standing.
             game->m_KeyBindings[KeySlot::Button0] = BoundKey(K::S, true);
             game->m_ButtonTimingUpMapping = game->m_ButtonTimingDownMapping = BoundKey(K::A);
             game->m_DrawTimingUpMapping = game->m_DrawTimingDownMapping = BoundKey(K::A);
             // A marker on the pad side, checked at the end of the case.
             game->m_ControllerBindings[ControllerSlot::Button0] = 7;
             ButtonMappingScreen& old = OpenPage(1);
             Press(K::Down);
             old.m_KeyItems[4].m_Binding = BoundKey(K::Q);  // an edit never applied
             // Returns to USE DEFAULTS on row 0, so that Return there runs the reset while the
             // edit is still pending on row 1.
             Press(K::Up);
             Press(K::Return);
             ASSERT_EQ(Current(), "ButtonMappingScreen");
             ButtonMappingScreen& fresh = ScreenAs<ButtonMappingScreen>();
             // The reset opens a new page and does not refresh the old one, so old serves just for
             // its address from here on.
             EXPECT_NE(&fresh, &old);
             EXPECT_EQ(fresh.m_Page, 1);
             EXPECT_EQ(fresh.m_Menu.m_SelectedIndex.load(), 0) << "reopens on its first row";
             const int keys[9] = {K::D, K::F, K::J, K::K, K::Space, K::E, K::R, K::U, K::I};
             // Starts at 1 because slot 0 carries the Ctrl flag and is checked on its own below.
             for (int i = 1; i < 9; ++i) EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0 + i], BoundKey(keys[i])) << i;
             EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0], BoundKey(K::D, true)) << "Ctrl+S becomes Ctrl+D";
             EXPECT_EQ(game->m_KeyBindings[KeySlot::ButtonAlternate0 + 4], BoundKey(K::V));
             // The defaults have no alternate for this slot, so the Z from the fill stays.
             EXPECT_EQ(game->m_KeyBindings[KeySlot::ButtonAlternate0], BoundKey(K::Z));
             // X and Z at places 5 and 7 match what was stored before the reset, so those slots
             // are kept, while the others change to their default keys.
             const int movement[8] = {K::E, K::U, K::R, K::I, K::H, K::X, K::G, K::Z};
             for (int i = 0; i < 8; ++i)
                 EXPECT_EQ(game->m_KeyBindings[KeySlot::MoveLeft0 + i], BoundKey(movement[i])) << i;
             EXPECT_EQ(game->m_KeyBindings[KeySlot::Pause], BoundKey(K::Escape));
             EXPECT_EQ(game->m_KeyBindings[KeySlot::NarrateHelp], BoundKey(K::F1));
             // The four timing mappings are written with their modifiers: a plain A becomes
             // Ctrl+Up here, where the slots above keep the flags they had.
             EXPECT_EQ(game->m_ButtonTimingUpMapping, BoundKey(K::Up, true));
             EXPECT_EQ(game->m_ButtonTimingDownMapping, BoundKey(K::Down, true));
             EXPECT_EQ(game->m_DrawTimingUpMapping, BoundKey(K::Up, false, true));
             EXPECT_EQ(game->m_DrawTimingDownMapping, BoundKey(K::Down, false, true));
             // Had the old page been applied on its way out, its pending Q would have overwritten
             // the default just written.
             EXPECT_EQ(fresh.m_KeyItems[4].m_Binding, BoundKey(K::Space)) << "the fresh page shows the defaults";
             EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::Button0], 7) << "no pad entry";
         }},
        {"gamepad USE DEFAULTS writes layout A and leaves every key",
         [&] {
             game->m_KeyBindings[KeySlot::Button0] = BoundKey(K::Z);
             // 11 appears nowhere in the values expected below, so a slot that was not written
             // shows up.
             for (int slot = 0; slot < ControllerSlot::Count; ++slot) game->m_ControllerBindings[slot] = 11;
             OpenPage(3);
             // The page opens on USE DEFAULTS, so the confirm button runs it at once.
             Pad(2);
             ASSERT_EQ(Current(), "ButtonMappingScreen");
             EXPECT_EQ(ScreenAs<ButtonMappingScreen>().m_Page, 3);
             const int layoutA[9] = {12, 6, 7, 13, 2, 16, 17, 20, 21};
             for (int i = 0; i < 9; ++i) EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::Button0 + i], layoutA[i]);
             EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::ButtonAlternate0 + 4], 9);
             // Layout A clears an alternate it does not use, in contrast to the keyboard defaults,
             // which leave such a slot as it was.
             EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::ButtonAlternate0], kControllerButtonNotSet);
             EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0], BoundKey(K::Z));
         }},
        {"leaving page 1 applies no pad entry and page 3 no key",
         [&] {
             OpenPage(1);
             // Changed after the page was opened, so its pad items would still hold the older
             // binding. Were page 1 to apply them on Escape, the 7 would be lost.
             game->m_ControllerBindings[ControllerSlot::Button0] = 7;
             Press(K::Escape);
             EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::Button0], 7);
             OpenPage(3);
             // The same check the other way round: the key changes behind the open gamepad page
             // and has to survive leaving it.
             game->m_KeyBindings[KeySlot::Button0] = BoundKey(K::Z);
             Pad(3);
             ASSERT_EQ(Current(), "SettingsScreen");
             EXPECT_EQ(ScreenAs<SettingsScreen>().m_ReturnItem, 3);
             EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0], BoundKey(K::Z));
         }},
        {"the sensitivities reach the Game on leaving",
         [&] {
             ButtonMappingScreen& screen = OpenPage(3);
             SelectRow(screen.m_Menu, "TRIGGER SENSITIVITY");
             Press(K::Right);
             Press(K::Down);
             Press(K::Left);
             // Both values start at 3. One step up and one step down are pending on the page, and
             // the game sees 4 and 2 after Escape.
             EXPECT_EQ(game->m_TriggerSensitivity, 3);
             EXPECT_EQ(game->m_ThumbstickSensitivity, 3);
             Press(K::Escape);
             EXPECT_EQ(game->m_TriggerSensitivity, 4);
             EXPECT_EQ(game->m_ThumbstickSensitivity, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->ResetKeyboardBindings();
        game->ResetControllerBindingsA();
        c.run();
    }
}

// The gamepad page: B binds during a capture and leaves outside one; Back
// cancels; Y unbinds; a pad that goes away leaves the capture waiting.
TEST_F(BindingScreensTest, GamepadCaptureUnbindAndWayBack) {
    ButtonMappingScreen& screen = OpenPage(3);
    Pad(9);  // d-pad down: WIDE NOTES
    Pad(2);
    EXPECT_EQ(LastSpoken(), "Press the new button, or the back button to cancel");
    // Button 3 is B, which leaves the page at any other time, so the capture must take it before
    // the way back does.
    Pad(3);
    ASSERT_EQ(Current(), "ButtonMappingScreen") << "B during a capture binds";
    EXPECT_EQ(screen.m_PadItems[4].m_Button, 3);
    EXPECT_NE(LastSpoken().find("WIDE NOTES button mapping, bound to "), std::string::npos) << LastSpoken();

    Pad(2);
    Frame();  // the pad is gone: nothing arrives, the capture waits
    EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), &screen.m_PadItems[4]);
    // The first number is the pad, so this is button 0 on pad 1, although the capture was started
    // from the other helper's pad.
    Frame({}, {ControllerEvent{1, 0, 0}});  // Back on another pad cancels
    EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), nullptr);
    // Cancelling keeps the 3 captured earlier and does not fall back to the default.
    EXPECT_EQ(screen.m_PadItems[4].m_Button, 3) << "the binding stays";
    Pad(2);
    // On this page Escape cancels a capture, where the keyboard page binds it. Either way the
    // press must not leave as well.
    Press(K::Escape);
    EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), nullptr) << "Escape cancels too";
    ASSERT_EQ(Current(), "ButtonMappingScreen");

    SelectRow(screen.m_Menu, "COLUMN 0");
    // Button 5 is Y, which clears the selected row directly, with no capture in between.
    Pad(5);
    EXPECT_EQ(screen.m_PadItems[0].m_Button, kControllerButtonNotSet);
    EXPECT_EQ(screen.m_PadItems[0].m_ValueText.m_String, "Not Set");
    EXPECT_EQ(screen.m_PadItems[0].m_ValueText.m_FillColor, sf::Color(85, 85, 85, 255));
    EXPECT_NE(LastSpoken().find("COLUMN 0 button mapping, not bound"), std::string::npos) << LastSpoken();

    Pad(3);
    ASSERT_EQ(Current(), "SettingsScreen");
    EXPECT_EQ(ScreenAs<SettingsScreen>().m_ReturnItem, 3);
    // Both edits, the new button and the cleared one, arrive in the game together once B has left
    // the page.
    EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::Button0 + 4], 3);
    EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::Button0], kControllerButtonNotSet);
}

TEST_F(BindingScreensTest, MouseBindingNames) {
    struct Case {
        MouseBinding binding;
        const char* text;
        bool grey;
    };
    // The first number is a direction and the second a button. A button of 0 or more decides the
    // name and is shown one higher, so {4, 0} reads Mouse Button 1. With button -1, directions 0
    // to 3 have names, and 4, 7 or -3 read Not Set.
    const Case cases[] = {
        {{0, -1}, "Move Up", false},          {{1, -1}, "Move Down", false},   {{2, -1}, "Move Left", false},
        {{3, -1}, "Move Right", false},       {{4, -1}, "Not Set", true},      {{7, -1}, "Not Set", true},
        {{-3, -1}, "Not Set", true},          {{4, 0}, "Mouse Button 1", false}, {{4, 4}, "Mouse Button 5", false},
    };
    MouseScreen& screen = OpenMouse();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MouseBindingName(c.binding), c.text);
        // One row stands in for the rest; the test sets bindings on the item and does not go
        // through the menu.
        MouseMappingItem& item = screen.m_MappingItems[MouseSlot::Pause];
        item.SetBinding(c.binding);
        EXPECT_EQ(item.m_ValueText.m_String, c.text);
        EXPECT_EQ(item.m_ValueText.m_FillColor, c.grey ? sf::Color(85, 85, 85, 255) : sf::Color::White);
    }
}

TEST_F(BindingScreensTest, MouseScreenListsItsEntriesAndDevices) {
    game->m_DirectionalMouseSensitivity = 1.5f;
    // Stored before the screen is opened, because the rows take their first values from the game.
    game->m_MouseBindings[MouseSlot::MoveLeft] = MouseBinding{2, -1};
    MouseScreen& screen = OpenMouse();
    EXPECT_EQ(Labels(screen.m_Menu),
              (std::vector<std::string>{"ENABLE MOUSE AXIS INPUT", "DIRECTINPUT DEVICE", "ENABLE DirectInput BUTTONS",
                                        "ENABLE GAMEPAD AXES INPUT", "ANALOG INPUT MULTIPLIER", "WIDE NOTES",
                                        "COLUMN 0 NOTES", "COLUMN 1 NOTES", "COLUMN 2 NOTES", "COLUMN 3 NOTES",
                                        "LEFT LINE LEFT", "LEFT LINE RIGHT", "RIGHT LINE LEFT", "RIGHT LINE RIGHT",
                                        "STEER LEFT", "STEER RIGHT", "STEER LeftAlternate", "STEER RightAlternate",
                                        "BOOST", "DEDICATED HYPER", "PAUSE", "BACK"}));
    EXPECT_EQ(Labels(screen.m_BindMenu),
              (std::vector<std::string>{"BIND TO A CLICK", "BIND TO ANALOG UP", "BIND TO ANALOG DOWN",
                                        "BIND TO ANALOG LEFT", "BIND TO ANALOG RIGHT", "UNBIND", "BACK"}));
    EXPECT_EQ(screen.m_HeaderText.m_String, "ARCADE STYLE CONTROLLER SETTINGS");
    EXPECT_EQ(screen.m_FastInput, 1);
    // The flag is read through load() because the input thread shares it with the screen.
    EXPECT_FALSE(game->m_InputPollOnMenuScreen.load()) << "the input thread polls at its short interval";
    // The list has eight entries whatever is plugged in, and an empty slot is named as such.
    ASSERT_EQ(screen.m_DeviceItem.m_Choices.size(), 8u);
    EXPECT_EQ(screen.m_DeviceItem.m_Choices[0].m_Text, "0: No Joystick");
    EXPECT_EQ(screen.m_DeviceItem.m_Choices[7].m_Text, "7: No Joystick");
    EXPECT_EQ(screen.m_MultiplierItem.m_Value, 1.5f);
    EXPECT_EQ(screen.m_MappingItems[MouseSlot::MoveLeft].m_ValueText.m_String, "Move Left");

    // A stored device past the eight slots selects none and stays as it was.
    game->m_DirectInputDeviceIndex = 8;
    MouseScreen& far = OpenMouse();
    EXPECT_EQ(far.m_DeviceItem.SelectedText(), "");
    // This page writes its values to the game on every update, so a frame must run to show that an
    // empty selection does not overwrite the stored 8.
    Frame();
    EXPECT_EQ(game->m_DirectInputDeviceIndex, 8);
}

// Everything on the page reaches the Game with the next update, not on leaving.
TEST_F(BindingScreensTest, MouseScreenAppliesEveryUpdate) {
    MouseScreen& screen = OpenMouse();
    // The page opens on the mouse axis option and Space toggles it. From here the presses walk
    // down the rows in menu order.
    Press(K::Space);
    EXPECT_TRUE(game->m_EnableMouseDirectionalInput);
    Press(K::Down);
    Press(K::Right);
    EXPECT_EQ(game->m_DirectInputDeviceIndex, 1);
    Press(K::Down);
    Press(K::Return);
    EXPECT_TRUE(game->m_EnableDirectInputButtons);
    Press(K::Down);
    // Two presses down, because the gamepad axes option lies between the buttons option and the
    // multiplier.
    Press(K::Down);
    Press(K::Right);
    // One step adds 0.1 to the starting 1.0; the tolerance covers rounding.
    EXPECT_NEAR(game->m_DirectionalMouseSensitivity, 1.1f, 1e-5f);
    // Typed values: text that is no number gives 0, a negative stays, "inf" and "nan" change nothing.
    struct Typed {
        const char* text;
        float value;
    };
    // The order matters: the last two entries expect the -2.5 left by the one before them, which
    // shows that they were ignored.
    for (const Typed& t : {Typed{"abc", 0.0f}, Typed{"-2.5", -2.5f}, Typed{"inf", -2.5f}, Typed{"nan", -2.5f}}) {
        screen.m_MultiplierItem.ApplyTypedText(t.text);
        Frame();
        EXPECT_EQ(game->m_DirectionalMouseSensitivity, t.value) << t.text;
    }
    Press(K::Escape);
    ASSERT_EQ(Current(), "SettingsScreen");
    EXPECT_EQ(ScreenAs<SettingsScreen>().m_ReturnItem, 4);
    // Leaving neither undoes nor toggles what the updates had already applied.
    EXPECT_TRUE(game->m_EnableMouseDirectionalInput);
}

// The bind pop-up on a mapping row, and the click capture that Escape can leave.
TEST_F(BindingScreensTest, MouseBindPopUpAndClickCapture) {
    MouseScreen& screen = OpenMouse();
    MouseMappingItem& steer = screen.m_MappingItems[MouseSlot::MoveLeft];
    // Counted before the pop-up opens, so that its single sound can be checked as a difference.
    const int popUpSounds = ui.SettingAdjusts();
    SelectRow(screen.m_Menu, "STEER LEFT");
    Press(K::Return);
    ASSERT_TRUE(screen.m_BindMenuOpen.load());
    EXPECT_EQ(GetModalFocus(), &screen.m_BindMenu);
    EXPECT_EQ(ui.SettingAdjusts(), popUpSounds + 1);

    struct Choice {
        // Presses needed from the first pop-up row, BIND TO A CLICK, to reach the choice.
        int downs;
        const char* shows;
        MouseBinding binding;
    };
    const Choice choices[] = {{1, "Move Up", {0, -1}}, {2, "Move Down", {1, -1}}, {3, "Move Left", {2, -1}},
                              {4, "Move Right", {3, -1}}, {5, "Not Set", {4, -1}}};
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.shows);
        // The pop-up is already open on the first pass; a choice closes it, so later passes have
        // to open it again.
        if (!screen.m_BindMenuOpen.load()) Press(K::Return);
        ASSERT_TRUE(screen.m_BindMenuOpen.load());
        // Puts the selection back to the top, so downs counts from a fixed row and not from
        // wherever the last choice ended.
        screen.m_BindMenu.SetSelected(0, false);
        for (int i = 0; i < c.downs; ++i) Press(K::Down);
        Press(K::Return);
        EXPECT_FALSE(screen.m_BindMenuOpen.load());
        // The focus has to be given back, or the main menu would not receive the next key.
        EXPECT_EQ(GetModalFocus(), nullptr);
        EXPECT_EQ(steer.m_ValueText.m_String, c.shows);
        EXPECT_EQ(game->m_MouseBindings[MouseSlot::MoveLeft], c.binding) << "in the Game at once";
    }

    // The pop-up's BACK changes nothing.
    Press(K::Return);
    // Row 6 is BACK, the last of the seven.
    screen.m_BindMenu.SetSelected(6, false);
    Press(K::Return);
    EXPECT_FALSE(screen.m_BindMenuOpen.load());
    // Still the unbound value from the last choice of the table above.
    EXPECT_EQ(game->m_MouseBindings[MouseSlot::MoveLeft], (MouseBinding{4, -1}));

    // BIND TO A CLICK: keys and the pad's Back wait, a right click binds Mouse Button 2.
    Press(K::Return);
    screen.m_BindMenu.SetSelected(0, false);
    Press(K::Return);
    ASSERT_EQ(screen.m_Menu.m_CaptureItem.load(), &steer);
    // Neither a key, nor the pad's Back, nor its B ends this capture, as the checks below confirm.
    Press(K::A);
    Pad(0);
    Pad(3);
    ASSERT_EQ(Current(), "MouseScreen") << "no way back during a capture";
    EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), &steer);
    // SFML numbers the right button 1, which is stored as {4, 1} and shown one higher as Mouse
    // Button 2. Direction 4 means that no direction is bound.
    Frame({Click(sf::Mouse::Right)});
    EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), nullptr);
    EXPECT_EQ(steer.m_ValueText.m_String, "Mouse Button 2");
    EXPECT_EQ(game->m_MouseBindings[MouseSlot::MoveLeft], (MouseBinding{4, 1}));

    // Escape ends a click capture without a change and speaks the row again; it does not leave.
    Press(K::Return);
    screen.m_BindMenu.SetSelected(0, false);
    Press(K::Return);
    ASSERT_EQ(screen.m_Menu.m_CaptureItem.load(), &steer);
    // Cleared so that the check below finds the row spoken by Escape and not an earlier
    // announcement of it.
    ui.narrator.requests.clear();
    Press(K::Escape);
    EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), nullptr);
    ASSERT_EQ(Current(), "MouseScreen");
    EXPECT_NE(LastSpoken().find("selected STEER LEFT"), std::string::npos) << LastSpoken();
    EXPECT_EQ(game->m_MouseBindings[MouseSlot::MoveLeft], (MouseBinding{4, 1}));
    // With the capture ended, the same key is the way back again.
    Press(K::Escape);
    ASSERT_EQ(Current(), "SettingsScreen");
    EXPECT_EQ(ScreenAs<SettingsScreen>().m_ReturnItem, 4);
}

// Return on a row that binds nothing opens no pop-up, and a pop-up choice made
// while such a row is selected changes nothing.
TEST_F(BindingScreensTest, BindChoicesActOnlyOnMappingRows) {
    // A copy of every mouse binding, so that a change to any slot is caught at the end.
    std::vector<MouseBinding> before(game->m_MouseBindings, game->m_MouseBindings + MouseSlot::Count);
    MouseScreen& screen = OpenMouse();
    SelectRow(screen.m_Menu, "DIRECTINPUT DEVICE");
    Press(K::Return);
    EXPECT_FALSE(screen.m_BindMenuOpen.load());
    for (int choice = 0; choice < 7; ++choice) {
        screen.m_BindMenu.SetSelected(choice, false);
        // Calls the handler directly, because the pop-up cannot be opened by Return on this row.
        // The choices cover the click capture, the four directions, UNBIND and BACK.
        MouseScreen::OnBindChoice(&screen);
        EXPECT_EQ(screen.m_Menu.m_CaptureItem.load(), nullptr) << choice;
    }
    // Gives the page one update in which to write its rows to the game, where a wrongly changed
    // row would show.
    Frame();
    EXPECT_EQ(std::vector<MouseBinding>(game->m_MouseBindings, game->m_MouseBindings + MouseSlot::Count), before);
}

// Each analog direction that goes down plays the power-gain blip, panned and
// pitched by direction, only while an axis option is on.
TEST_F(BindingScreensTest, DirectionBlips) {
    // The blips come from the race effects, so the test gives the game a set of its own.
    game->m_RaceSoundEffects = std::make_unique<RaceSoundEffects>();
    MouseScreen& screen = OpenMouse();
    TakeBindingEffects();
    struct Case {
        MouseInputEvent event;
        bool plays;
        float pan, rate;
    };
    // Up and left sound on the left side, down and right on the right. Down and left are pitched
    // up to 1.2, so side and pitch together tell the four apart. Direction 4, a release and a
    // mouse click are silent.
    const Case cases[] = {
        {{-1, 0, true}, true, -1.0f, 1.0f}, {{-1, 1, true}, true, 1.0f, 1.2f},  {{-1, 2, true}, true, -1.0f, 1.2f},
        {{-1, 3, true}, true, 1.0f, 1.0f},  {{-1, 4, true}, false, 0.0f, 0.0f}, {{-1, 0, false}, false, 0.0f, 0.0f},
        {{1, 4, true}, false, 0.0f, 0.0f},
    };
    // Option 0 turns both axis options off, 1 turns on the mouse axes alone and 2 the DirectInput
    // axes alone, which shows that either one is enough.
    for (int option = 0; option < 3; ++option) {
        screen.m_MouseAxesItem.SetValue(option == 1);
        screen.m_DirectInputAxesItem.SetValue(option == 2);
        for (const Case& c : cases) {
            SCOPED_TRACE("option " + std::to_string(option) + " direction " + std::to_string(c.event.direction));
            // Replaces the list, so a frame sees exactly one event and the sounds belong to it.
            game->m_MouseEvents = {c.event};
            Frame();
            const std::vector<SoundEffectPlayer::SfxCommand> played = TakeBindingEffects();
            if (!c.plays || option == 0) {
                EXPECT_TRUE(played.empty());
                continue;
            }
            // Needed before the loop, which would pass without checking anything if no command had
            // been queued.
            ASSERT_FALSE(played.empty());
            for (const SoundEffectPlayer::SfxCommand& command : played) {
                EXPECT_EQ(RaceSoundEffects::FilePath(*command.m_Effect), "Sounds\\boostPowerUp.wav");
                EXPECT_EQ(command.m_Source, -1);
                EXPECT_EQ(command.m_Volume, 0.5f);
                EXPECT_EQ(command.m_Pan, c.pan);
                // The margin allows for a slight variation in rate, yet is far too small to
                // confuse 1.0 with 1.2.
                EXPECT_NEAR(command.m_Rate, c.rate, 0.011f);
            }
        }
    }
    // Removes the last event of the table, which would otherwise stay in the game's list.
    game->m_MouseEvents.clear();
}

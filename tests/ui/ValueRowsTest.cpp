/*
 * Checks the menu rows that hold a value: how input changes it, how it is written on screen and
 * how it is narrated. Most tests walk a table of cases and build a new fixture, menu and row for
 * each, so no value, sound or spoken text carries over. Input goes in through the game's frame
 * lists and Menu::HandleInput, or straight to a row's own method; results are read from the row's
 * fields and the fixture's records. Except in the key-name table, the fixture is made before any
 * menu or row, so these are destroyed first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "UiTestSupport.h"
#include "ui/NarrationPlaceholders.h"
#include "ui/BooleanItem.h"
#include "ui/ButtonMappingItem.h"
#include "ui/ControllerButtonMappingItem.h"
#include "ui/FloatItem.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/MouseMappingItem.h"
#include "ui/SelectionItem.h"

// Stepping past an end lands on the opposite end, and the surplus is not carried over.
TEST(ValueRows, StepsWrapAroundTheirRange) {
    struct Case {
        const char* name;
        int value, minimum, maximum, step;
        sf::Keyboard::Key key;
        int expected;
    };
    // In the step 3 case 9 + 3 = 12 lies past 10, so the result is the minimum 0, not 1 or 2. In
    // the last case the maximum is the largest int, so value + step can't be computed as an int
    // before it is compared with the maximum.
    const Case cases[] = {
        {"right at the maximum", 10, 0, 10, 1, sf::Keyboard::Right, 0},
        {"left at the minimum", 0, 0, 10, 1, sf::Keyboard::Left, 10},
        {"step 3 past the maximum", 9, 0, 10, 3, sf::Keyboard::Right, 0},
        {"D steps up", 4, 0, 10, 1, sf::Keyboard::D, 5},
        {"no overflow at the int limit", 2147483647, 0, 2147483647, 1, sf::Keyboard::Right, 0},
    };
    for (const Case& c : cases) {
        UiFixture f;
        Menu menu(0.04f, 2);
        // No case expects -1, so a callback that was never called shows up as a mismatch.
        int changed = -1;
        IntegerItem row;
        // There is no AddItem here, yet the menu has to pass the key on to the row:
        // InitWithCallback puts the row into the menu by itself.
        row.InitWithCallback(&menu, "LEVEL", "", c.value, c.minimum, c.maximum, [&](int v) { changed = v; });
        row.m_Step = c.step;
        f.game->m_FrameEvents = {UiFixture::Key(c.key)};
        menu.HandleInput();
        EXPECT_EQ(row.m_Value, c.expected) << c.name;
        EXPECT_EQ(changed, c.expected) << c.name;
        EXPECT_EQ(row.m_ValueText.m_String, std::to_string(c.expected)) << c.name;
        // One key press gives exactly one sound and one spoken text, also when the value wraps.
        // The text is the bare number, without the row's label.
        EXPECT_EQ(f.SettingAdjusts(), 1) << c.name;
        EXPECT_EQ(f.Spoken(), std::vector<std::string>{std::to_string(c.expected)}) << c.name;
    }
}

TEST(ValueRows, SelectionWrapsToTheLastChoice) {
    struct Case {
        int start;
        bool left;
        int expected;
    };
    // With three choices, left from 0 gives 2 and right from 2 gives 0. The third case is a plain
    // step from 1 to 0.
    for (const Case& c : {Case{0, true, 2}, Case{2, false, 0}, Case{1, true, 0}}) {
        UiFixture f;
        Menu menu(0.04f, 2);
        SelectionItem row;
        row.Init(&menu, "MODE", "HELP. ", nullptr, nullptr);
        row.AddChoice("EASY", "");
        row.AddChoice("NORMAL", "the usual");
        row.AddChoice("HARD", "");
        row.SetSelected(c.start, false);
        row.Change(c.left);
        EXPECT_EQ(row.m_SelectedIndex, c.expected);
        EXPECT_EQ(row.m_ValueText.m_String, row.m_Choices[static_cast<size_t>(c.expected)].m_Text);
        // The help is the row's own text followed by the description of the current choice. The
        // third case leaves NORMAL, so "the usual" must be gone and only "HELP. " remains.
        EXPECT_EQ(row.m_HelpText.m_String, "HELP. " + row.m_Choices[static_cast<size_t>(c.expected)].m_Description);
    }
}

TEST(ValueRows, TypedNumbersAreParsedSafely) {
    struct Case {
        const char* text;
        float expected;
    };
    // The row starts at 5 with a minimum of 0, which tells the outcomes apart. Typed "inf" and
    // "nan" leave the 5 alone, "-3" is raised to the minimum, and "2.5x" counts up to the first
    // bad character. "1e999", too large for a float, ends at 0 and not at the old value as "inf"
    // does.
    const Case cases[] = {
        {"letters", 0.0f}, {"-3", 0.0f}, {"inf", 5.0f}, {"nan", 5.0f}, {"1e999", 0.0f}, {"2.5x", 2.5f}, {"", 0.0f},
    };
    for (const Case& c : cases) {
        UiFixture f;
        // The row has no Init and no menu, so applying typed text must work without either.
        FloatItem row;
        row.m_Value = 5.0f;
        row.m_Minimum = 0.0f;
        row.ApplyTypedText(c.text);
        EXPECT_FLOAT_EQ(row.m_Value, c.expected) << c.text;
    }
}

TEST(ValueRows, KeyCaptureBindsCancelsAndTakesLoneModifiers) {
    struct Case {
        const char* name;
        std::vector<sf::Event> events;
        KeyBinding expected;
        const char* shown;
    };
    // The fields are key, shift, ctrl, alt, so this is Alt+B. It differs from what the binding
    // cases expect, which makes a cancel visible as an unchanged value.
    const KeyBinding old{sf::Keyboard::B, false, false, true};
    // A modifier may be the start of a combination, so LShift alone needs its release as well
    // before it is bound, and its own shift flag is left out of the result. Neither event carries
    // Alt; the old binding has it set.
    const Case cases[] = {
        {"Ctrl+S", {UiFixture::Key(sf::Keyboard::S, true, true)}, {18, false, true, false}, "Ctrl+S"},
        {"Delete cancels", {UiFixture::Key(sf::Keyboard::Delete)}, old, "Alt+B"},
        {"LShift alone",
         {UiFixture::Key(sf::Keyboard::LShift, true, false, true), UiFixture::Key(sf::Keyboard::LShift, false)},
         {sf::Keyboard::LShift, false, false, true},
         "Alt+LShift"},
    };
    for (const Case& c : cases) {
        UiFixture f;
        Menu menu(0.04f, 2);
        int changes = 0;
        ButtonMappingItem row;
        row.Init(&menu, "JUMP", "", old, [](void* n, MenuItem*) { ++*static_cast<int*>(n); }, &changes);
        menu.AddItem(&row);
        // Return only opens the capture. The keys to capture come in a second HandleInput call,
        // and the check between the two makes sure they reach a waiting row.
        f.game->m_FrameEvents = {UiFixture::Key(sf::Keyboard::Return)};
        menu.HandleInput();
        ASSERT_EQ(menu.m_CaptureItem.load(), &row) << c.name;
        f.game->m_FrameEvents = c.events;
        menu.HandleInput();
        EXPECT_EQ(menu.m_CaptureItem.load(), nullptr) << c.name;
        EXPECT_EQ(row.m_Binding, c.expected) << c.name;
        EXPECT_EQ(row.m_ValueText.m_String, c.shown) << c.name;
        // The callback counts through the data pointer given to Init. It must run once for a new
        // binding and not at all after a cancel.
        EXPECT_EQ(changes, c.expected == old ? 0 : 1) << c.name;
        ASSERT_FALSE(f.Spoken().empty());
        EXPECT_EQ(f.Spoken().front(), "Press the new button, or the delete key to cancel");
        // When the capture ends the menu introduces itself again. rfind with position 0 matches
        // only at the start, so the rest of the sentence is left open.
        EXPECT_EQ(f.Spoken().back().rfind("vertical menu with 1 items, selected JUMP key mapping", 0), 0u);
    }
}

TEST(ValueRows, PadCaptureBindsOrCancelsAndYUnbinds) {
    struct Case {
        const char* name;
        std::vector<ControllerEvent> pads;
        int expected;
    };
    // The last number of an event is the button. In the first case A opens the capture, and the
    // second event, again for button 2, must not be taken as the answer: the result is 4, not 2. A
    // cancel keeps the old 6. Y works without a capture and stores 24, the value for no button.
    const Case cases[] = {
        {"A, then X binds", {{0, 0, 2}, {0, 1, 2}, {0, 0, 4}}, 4},
        {"A, then Back cancels", {{0, 0, 2}, {0, 0, 0}}, 6},
        {"Y unbinds", {{0, 0, 5}}, 24},
    };
    for (const Case& c : cases) {
        UiFixture f;
        Menu menu(0.04f, 2);
        ControllerButtonMappingItem row;
        row.Init(&menu, "JUMP", "", 6, nullptr, nullptr);
        menu.AddItem(&row);
        // Each event gets its own frame, so the press that opens the capture is never in the same
        // list as the answer.
        for (const ControllerEvent& e : c.pads) {
            f.game->m_FrameControllerEvents = {e};
            menu.HandleInput();
        }
        EXPECT_EQ(row.m_Button, c.expected) << c.name;
        EXPECT_EQ(menu.m_CaptureItem.load(), nullptr) << c.name;
    }
}

TEST(ValueRows, KeyNames) {
    struct Case {
        KeyBinding binding;
        bool spoken;
        const char* text;
    };
    // Spoken names join the parts with spaces, written ones with plus signs. Keys 40 and 97 have
    // no name, which leaves just the modifier prefix. The first and last of a run pin down its
    // offsets: 75 to 84 are Numpad 0 to 9, and 85 to 96 are F1 to F12.
    const Case cases[] = {
        {{40, true, false, false}, false, "Shift+"},
        {{18, false, true, false}, false, "Ctrl+S"},
        {{18, true, true, true}, true, "Shift Ctrl Alt S"},
        {{-1}, false, "NOT SET"},
        {{53}, false, "\\"},
        {{50}, false, "Period"},
        {{75}, false, "Numpad 0"},
        {{84}, false, "Numpad 9"},
        {{85}, false, "F1"},
        {{96}, false, "F12"},
        {{26}, false, "0"},
        {{97, false, false, true}, false, "Alt+"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.binding.ToString(c.spoken), c.text) << c.binding.key;
}

TEST(ValueRows, UnsetMappingsAreGreyAndTheHelpHintFillsAnEmptyHelp) {
    UiFixture f;
    Menu menu(0.04f, 2);
    ButtonMappingItem keys;
    keys.Init(&menu, "JUMP", "", KeyBinding{}, nullptr, nullptr);
    EXPECT_EQ(keys.m_ValueText.m_String, "NOT SET");
    EXPECT_EQ(keys.m_ValueText.m_FillColor, sf::Color(85, 85, 85, 255));
    ControllerButtonMappingItem pad;
    // Button 24 means unbound: the value turns grey, and because the help passed in is empty the
    // unbind hint takes its place. The next row has help of its own, which must be kept.
    pad.Init(&menu, "JUMP", "", 24, nullptr, nullptr);
    EXPECT_EQ(pad.m_Help, "PRESS DELETE OR Y BUTTON TO UNBIND");
    EXPECT_EQ(pad.m_ValueText.m_FillColor, sf::Color(85, 85, 85, 255));
    ControllerButtonMappingItem withHelp;
    withHelp.Init(&menu, "JUMP", "OWN HELP", 2, nullptr, nullptr);
    EXPECT_EQ(withHelp.m_Help, "OWN HELP");
    EXPECT_EQ(withHelp.m_ValueText.m_FillColor, sf::Color::White);
}

TEST(ValueRows, NarrationTexts) {
    UiFixture f;
    Menu menu(0.04f, 2);
    BooleanItem check;
    check.Init(&menu, "SOUND", "", false, nullptr);
    BooleanItem checked;
    checked.Init(&menu, "MUSIC", "plays music", true, nullptr);
    IntegerItem number;
    number.InitWithCallback(&menu, "LEVEL", "", 3, 0, 10, nullptr);
    IntegerItem helped;
    helped.InitWithCallback(&menu, "LEVEL", "how hard", 3, 0, 10, nullptr);
    FloatItem real;
    real.InitWithCallback(&menu, "SPEED", "", 1.5f, 0.1f, nullptr);
    SelectionItem mode;
    mode.Init(&menu, "MODE", "", nullptr, nullptr);
    mode.AddChoice("HARD", "for experts");
    // Left without choices on purpose: its text must skip the "selected:" part and not read a
    // choice that isn't there.
    SelectionItem empty;
    empty.Init(&menu, "EMPTY", "pick one", nullptr, nullptr);
    ButtonMappingItem unbound;
    unbound.Init(&menu, "JUMP", "", KeyBinding{}, nullptr, nullptr);
    ButtonMappingItem bound;
    bound.Init(&menu, "JUMP", "", KeyBinding{18, false, true, false}, nullptr, nullptr);
    ControllerButtonMappingItem pad;
    pad.Init(&menu, "BOOST", "", 2, nullptr, nullptr);
    ControllerButtonMappingItem unsetPad;
    unsetPad.Init(&menu, "BOOST", "", 24, nullptr, nullptr);
    MenuCommand save;
    // The shortcut shows up in two forms: the label gets the written "Ctrl+S", the narration the
    // spoken "Ctrl S".
    save.InitAndAdd(&menu, "SAVE", "writes it", KeyBinding{18, false, true, false}, nullptr);
    MenuItem plain;
    plain.Init(&menu, "PLAIN...", "", nullptr, nullptr);

    struct Case {
        const MenuItem* row;
        std::string text;
    };
    // The button's name is asked for, not spelled out, so the expectation follows the display name
    // of button 2.
    const std::string pressA = std::string(", bound to ") + Controller::ButtonDisplayName(2);
    // Parts that are empty, such as a missing help text, are left out along with their separator.
    // Number rows are the exception: their value part ends in a comma of its own, hence the ", ,
    // ". The plain row loses its trailing dots and gets no key hint.
    const Case cases[] = {
        {&check, "SOUND checkbox, not checked, press [confirmbutton] to toggle"},
        {&checked, "MUSIC checkbox, checked, plays music, press [confirmbutton] to toggle"},
        {&number, "LEVEL, value 3, , press left and right to change"},
        {&helped, "LEVEL, value 3, , how hard, press left and right to change"},
        {&real, "SPEED, value 1.5, , press left and right to change"},
        {&mode, "MODE selection, selected: HARD, for experts, press left and right to change"},
        {&empty, "EMPTY selection, pick one, press left and right to change"},
        {&unbound, "JUMP key mapping, not bound, press [confirmbutton] to change"},
        {&bound, "JUMP key mapping, bound to Ctrl+S, press [confirmbutton] to change"},
        {&pad, "BOOST button mapping" + pressA + ", press [confirmbutton] to change, press [unbindbutton] to unbind"},
        {&unsetPad, "BOOST button mapping, not bound, press [confirmbutton] to change, press [unbindbutton] to unbind"},
        {&save, "SAVE button, writes it. Ctrl S, press [confirmbutton] to activate"},
        {&plain, "PLAIN"},
    };
    // The row returns the bracketed placeholders as they are. They are replaced only on the way to
    // the narrator, which is why the spoken text below is compared with an expanded string.
    for (const Case& c : cases) EXPECT_EQ(c.row->GetNarrationText(), c.text);
    EXPECT_EQ(save.m_LabelText.m_String, "SAVE (Ctrl+S)");

    // The menu speaks the selected row's text; the check box its new value.
    menu.SetSelected(0, true);
    // Toggling speaks only the new state, not the whole row again.
    check.OnKeyPressed(sf::Keyboard::Space);
    // The narrator names the confirm button of the device used last.
    EXPECT_EQ(f.Spoken(), (std::vector<std::string>{
                              ExpandNarrationPlaceholders("vertical menu with 6 items, selected SOUND checkbox, "
                                                          "not checked, press [confirmbutton] to toggle"),
                              "checked"}));
    EXPECT_EQ(check.m_ValueText.m_String, "[ON]");
}

TEST(ValueRows, ValueTextForms) {
    struct Case {
        std::function<std::string()> make;
        const char* text;
    };
    // The table holds functions, not finished texts, so the rows are built only in the loop, when
    // the fixture already exists.
    const Case cases[] = {
        {[] {
             IntegerItem r;
             // The flags are set before SetValue because that call writes the text. Percent only
             // appends the sign here: 255 becomes FF, then FF%, with no scaling.
             r.m_Hexadecimal = r.m_Percent = true;
             r.SetValue(255);
             return r.m_ValueText.m_String;
         },
         "FF%"},
        {[] {
             FloatItem r;
             // Here the percentage does scale: 0.5 is shown as 50, with two decimals.
             r.m_ShowAsPercentage = true;
             r.SetValue(0.5f);
             return r.m_ValueText.m_String;
         },
         "50.00%"},
        {[] {
             FloatItem r;
             r.SetValue(1.0f / 3.0f);
             return r.m_ValueText.m_String;
         },
         "0.333333"},
        {[] {
             BooleanItem r;
             r.SetValue(false);
             // The empty box has two spaces, so it is as many characters long as "[ON]".
             return r.m_ValueText.m_String;
         },
         "[  ]"},
    };
    UiFixture f;
    for (const Case& c : cases) EXPECT_EQ(c.make(), c.text);
}

TEST(ValueRows, EveryRowKindChangesItsValueTextWhileTheRenderThreadDrawsTheMenu) {
    // The render thread draws the rows' value texts under the menu's lock;
    // the main thread changes them. Under the thread sanitizer any row kind
    // that rewrites its text outside that lock shows here.
    UiFixture f;
    Menu menu(0.04f, 2);
    BooleanItem boolean;
    boolean.Init(&menu, "SOUND", "", false, nullptr);
    IntegerItem integer;
    integer.Init(&menu, "LEVEL", "", 0, 0, 100, nullptr, nullptr);
    FloatItem real;
    real.Init(&menu, "SPEED", "", 0.0f, nullptr, nullptr);
    SelectionItem selection;
    selection.Init(&menu, "MODE", "", nullptr, nullptr);
    selection.AddChoice("EASY", "");
    selection.AddChoice("HARD", "");
    ButtonMappingItem keys;
    keys.Init(&menu, "JUMP", "", KeyBinding{}, nullptr, nullptr);
    ControllerButtonMappingItem pad;
    pad.Init(&menu, "JUMP", "", 24, nullptr, nullptr);
    MouseMappingItem mouse;
    mouse.Init(&menu, "JUMP", "", MouseBinding{}, nullptr, nullptr);
    // The list type is spelled out because the pointers are to different row classes, from which
    // no common element type can be deduced.
    for (MenuItem* row : std::initializer_list<MenuItem*>{&boolean, &integer, &real, &selection, &keys, &pad, &mouse})
        menu.AddItem(row);

    std::atomic<bool> stop{false};
    std::thread render([&] {
        while (!stop.load()) menu.DrawAt(0.5f, 0.2f);
    });
    // The last pass has i = 299, which fixes the values checked at the end: odd, so the box is on,
    // HARD is selected and the pad is unbound; 299 % 100 gives 99, and 299 % 26 gives key 13.
    for (int i = 0; i < 300; ++i) {
        boolean.SetValue(i % 2 == 1);
        integer.SetValue(i % 100);
        real.SetValue(static_cast<float>(i) / 8.0f);
        selection.SetSelected(i % 2, false);
        keys.m_Binding = KeyBinding{i % 26};
        // Writing the field doesn't change the text shown; the mapping rows need this call after
        // it. The SetValue, SetSelected and SetBinding rows need no such second step.
        keys.RefreshValueText();
        pad.m_Button = i % 2 ? 24 : 3;
        pad.RefreshValueText();
        mouse.SetBinding(MouseBinding{4, i % 2 ? -1 : 0});
    }
    stop = true;
    // The texts are read without a lock below, so the drawing thread must have ended first.
    render.join();

    // The last change of each row is what it shows.
    EXPECT_EQ(boolean.m_ValueText.m_String, "[ON]");
    EXPECT_EQ(integer.m_ValueText.m_String, "99");
    EXPECT_EQ(selection.m_ValueText.m_String, "HARD");
    EXPECT_EQ(keys.m_ValueText.m_String, KeyBinding{299 % 26}.ToString(false));
    EXPECT_EQ(pad.m_ValueText.m_FillColor, sf::Color(85, 85, 85, 255));
}

/*
 * Shows the key bindings or the gamepad bindings, depending on m_Page, and lets the player change
 * them. SetUp fills one page of rows from the Game; the rows then hold the edits until GoBack runs
 * ApplyBindings, which writes back the page being shown and nothing else. USE DEFAULTS goes the
 * other way: it resets the Game's bindings and opens the page afresh, dropping the edits. Update
 * keeps input meant for a capture from also leaving the page.
 */
#include "screens/ButtonMappingScreen.h"

#include <SFML/Window/Keyboard.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "screens/SettingsScreen.h"
#include "ui/Narrator.h"

// The index is the offset from Button0 and ButtonAlternate0 in the binding slots, not the position
// on the page. Reordering the names would label the wrong bindings; kPageInputOrder is the place
// to change the order shown.
const char* const g_RhythmInputNames[9] = {"COLUMN 0",         "COLUMN 1",          "COLUMN 2",
                                           "COLUMN 3",         "WIDE NOTES",        "ORANGE LINE LEFT",
                                           "ORANGE LINE RIGHT", "BLUE LINE LEFT",   "BLUE LINE RIGHT"};

namespace {

// The movement entries in slot order (left, right, boost, hyper; each primary then alternate).
const char* const kMovementLabels[8] = {"STEER LEFT", "STEER LEFT ALTERNATE", "STEER RIGHT", "STEER RIGHT ALTERNATE",
                                        "BOOST",      "BOOST ALTERNATE",      "DEDICATED HYPER",
                                        "DEDICATED HYPER ALTERNATE"};
// Must stay in the order of the array in TimingBinding, which pairs each label with its setting.
const char* const kTimingLabels[4] = {"JUDGEMENT TIMING +", "JUDGEMENT TIMING -", "DISPLAY TIMING +",
                                      "DISPLAY TIMING -"};

// The rhythm inputs in the order both pages list them: wide notes first, then columns, then lines.
constexpr int kPageInputOrder[9] = {4, 0, 1, 2, 3, 5, 6, 7, 8};

// Pad ids of the way back outside a capture.
constexpr int kMappingPadBack = 0;
constexpr int kMappingPadB = 3;

// The timing keys are separate members of the Game and not slots in m_KeyBindings, so this maps a
// row to its member. The pointer is used both to load a row and to store it again. There is no
// range check: i must be 0 to 3.
KeyBinding* TimingBinding(Game& game, int i) {
    KeyBinding* const bindings[4] = {&game.m_ButtonTimingUpMapping, &game.m_ButtonTimingDownMapping,
                                     &game.m_DrawTimingUpMapping, &game.m_DrawTimingDownMapping};
    return bindings[i];
}

}  // namespace

// The menu points at items that are members of this screen, so the capture and the list are
// cleared while those items still exist. Members are destroyed only after this body has run.
// Holding the menu's mutex keeps a thread that uses the same lock from walking the list meanwhile.
ButtonMappingScreen::~ButtonMappingScreen() {
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.m_CaptureItem = nullptr;
    m_Menu.Clear();
}

void ButtonMappingScreen::SetUp() {
    Game& game = *Game::Get();
    m_HeaderText.SetFont(&game.m_FontRajdhaniBold, 0.012f, 1);
    m_HeaderText.SetString(m_Page == 3 ? "SETTINGS > GAMEPAD" : "SETTINGS > KEYBOARD");
    {
        // Held for the whole rebuild, so a thread that takes this lock sees either the old list or
        // the finished one. Clearing first also means that a second SetUp does not add the rows
        // twice.
        std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
        m_Menu.Clear();
        m_Menu.m_ShowHelp = true;
        m_Menu.m_HelpXOffset = 0.43f;
        if (m_Page == 3)
            BuildGamepadPage();
        else
            BuildKeyboardPage();
        // A separate atomic count lets Draw centre the page without taking the menu's mutex.
        m_RowCount.store(m_Menu.m_Items.size(), std::memory_order_relaxed);
    }
    m_Menu.SetSelected(0, false);
}

// Each item is initialised with the binding now in the Game, and the item arrays are indexed by
// slot offset, so ApplyBindings can store them without knowing the order on the page.
void ButtonMappingScreen::BuildKeyboardPage() {
    Game& game = *Game::Get();
    m_KeyboardDefaultsCommand.Init(&m_Menu, "USE DEFAULTS", "", &ButtonMappingScreen::OnUseDefaults, this);
    m_KeyboardDefaultsCommand.m_GapAfter = true;
    m_Menu.AddItem(&m_KeyboardDefaultsCommand);
    // The first pass has input 4, so WIDE NOTES and its alternate come first although they use
    // entry 4 of both arrays.
    for (int input : kPageInputOrder) {
        const std::string name = g_RhythmInputNames[input];
        m_KeyItems[input].Init(&m_Menu, name, "", game.m_KeyBindings[KeySlot::Button0 + input], nullptr, nullptr);
        m_KeyAlternateItems[input].Init(&m_Menu, name + " ALTERNATE", "",
                                        game.m_KeyBindings[KeySlot::ButtonAlternate0 + input], nullptr, nullptr);
        m_Menu.AddItem(&m_KeyItems[input]);
        m_Menu.AddItem(&m_KeyAlternateItems[input]);
    }
    // Input 8 is the last one listed, so this puts the gap between the rhythm rows and the
    // movement rows.
    m_KeyAlternateItems[8].m_GapAfter = true;
    // The eight movement slots follow one another from MoveLeft0, a primary and its alternate in
    // turn, so row 2, STEER RIGHT, uses MoveLeft0 + 2.
    for (int i = 0; i < 8; ++i) {
        m_KeyMoveItems[i].Init(&m_Menu, kMovementLabels[i], "", game.m_KeyBindings[KeySlot::MoveLeft0 + i], nullptr,
                               nullptr);
        m_Menu.AddItem(&m_KeyMoveItems[i]);
    }
    m_KeyMoveItems[7].m_GapAfter = true;
    m_KeyPauseItem.Init(&m_Menu, "PAUSE", "", game.m_KeyBindings[KeySlot::Pause], nullptr, nullptr);
    m_KeyNarrateItem.Init(&m_Menu, "NARRATE GAME INFO", "", game.m_KeyBindings[KeySlot::NarrateHelp], nullptr,
                          nullptr);
    m_KeyNarrateItem.m_GapAfter = true;
    m_Menu.AddItem(&m_KeyPauseItem);
    m_Menu.AddItem(&m_KeyNarrateItem);
    for (int i = 0; i < 4; ++i) {
        m_TimingItems[i].Init(&m_Menu, kTimingLabels[i], "", *TimingBinding(game, i), nullptr, nullptr);
        m_Menu.AddItem(&m_TimingItems[i]);
    }
    m_BackCommand.Init(&m_Menu, "BACK", "", &ButtonMappingScreen::GoBack, this);
    m_Menu.AddItem(&m_BackCommand);
}

// Follows the keyboard page, with button numbers in place of key bindings. It has the two
// sensitivity rows instead of the timing rows, which exist for the keyboard only.
void ButtonMappingScreen::BuildGamepadPage() {
    Game& game = *Game::Get();
    m_GamepadDefaultsCommand.Init(&m_Menu, "USE DEFAULTS", "", &ButtonMappingScreen::OnUseDefaults, this);
    m_GamepadDefaultsCommand.m_GapAfter = true;
    m_Menu.AddItem(&m_GamepadDefaultsCommand);
    for (int input : kPageInputOrder) {
        const std::string name = g_RhythmInputNames[input];
        m_PadItems[input].Init(&m_Menu, name, "", game.m_ControllerBindings[ControllerSlot::Button0 + input], nullptr,
                               nullptr);
        m_PadAlternateItems[input].Init(&m_Menu, name + " ALTERNATE", "",
                                        game.m_ControllerBindings[ControllerSlot::ButtonAlternate0 + input], nullptr,
                                        nullptr);
        m_Menu.AddItem(&m_PadItems[input]);
        m_Menu.AddItem(&m_PadAlternateItems[input]);
    }
    // The gaps follow the display order: after the wide notes (4), after the last column (3) and
    // after the last line (8).
    m_PadAlternateItems[4].m_GapAfter = true;
    m_PadAlternateItems[3].m_GapAfter = true;
    m_PadAlternateItems[8].m_GapAfter = true;
    for (int i = 0; i < 8; ++i) {
        m_PadMoveItems[i].Init(&m_Menu, kMovementLabels[i], "", game.m_ControllerBindings[ControllerSlot::MoveLeft0 + i],
                               nullptr, nullptr);
        m_Menu.AddItem(&m_PadMoveItems[i]);
    }
    m_PadMoveItems[7].m_GapAfter = true;
    m_TriggerSensitivityItem.Init(&m_Menu, "TRIGGER SENSITIVITY", "", game.m_TriggerSensitivity, 1, 5, nullptr,
                                  nullptr);
    m_ThumbstickSensitivityItem.Init(&m_Menu, "THUMBSTICK SENSITIVITY", "", game.m_ThumbstickSensitivity, 1, 5,
                                     nullptr, nullptr);
    m_ThumbstickSensitivityItem.m_GapAfter = true;
    m_Menu.AddItem(&m_TriggerSensitivityItem);
    m_Menu.AddItem(&m_ThumbstickSensitivityItem);
    m_PadPauseItem.Init(&m_Menu, "PAUSE", "", game.m_ControllerBindings[ControllerSlot::Pause], nullptr, nullptr);
    m_PadNarrateItem.Init(&m_Menu, "NARRATE GAME INFO", "", game.m_ControllerBindings[ControllerSlot::NarrateHelp],
                          nullptr, nullptr);
    m_PadNarrateItem.m_GapAfter = true;
    m_Menu.AddItem(&m_PadPauseItem);
    m_Menu.AddItem(&m_PadNarrateItem);
    m_BackCommand.Init(&m_Menu, "BACK", "", &ButtonMappingScreen::GoBack, this);
    m_Menu.AddItem(&m_BackCommand);
}

// Stores the rows of the current page only. The other page's items were never loaded from the
// Game, so copying them too would overwrite good bindings with initial values. Rows are not
// compared with each other, so one key given to two actions is stored for both.
void ButtonMappingScreen::ApplyBindings() {
    Game& game = *Game::Get();
    if (m_Page == 3) {
        // Counts through the slots in plain order; the order on the page does not matter here
        // because the items are indexed by slot.
        for (int i = 0; i < 9; ++i) {
            game.m_ControllerBindings[ControllerSlot::Button0 + i] = m_PadItems[i].m_Button;
            game.m_ControllerBindings[ControllerSlot::ButtonAlternate0 + i] = m_PadAlternateItems[i].m_Button;
        }
        for (int i = 0; i < 8; ++i) game.m_ControllerBindings[ControllerSlot::MoveLeft0 + i] = m_PadMoveItems[i].m_Button;
        game.m_TriggerSensitivity = m_TriggerSensitivityItem.m_Value;
        game.m_ThumbstickSensitivity = m_ThumbstickSensitivityItem.m_Value;
        game.m_ControllerBindings[ControllerSlot::Pause] = m_PadPauseItem.m_Button;
        game.m_ControllerBindings[ControllerSlot::NarrateHelp] = m_PadNarrateItem.m_Button;
        return;
    }
    for (int i = 0; i < 9; ++i) {
        game.m_KeyBindings[KeySlot::Button0 + i] = m_KeyItems[i].m_Binding;
        game.m_KeyBindings[KeySlot::ButtonAlternate0 + i] = m_KeyAlternateItems[i].m_Binding;
    }
    for (int i = 0; i < 8; ++i) game.m_KeyBindings[KeySlot::MoveLeft0 + i] = m_KeyMoveItems[i].m_Binding;
    // Assigns through the returned pointer, straight into the Game's timing member.
    for (int i = 0; i < 4; ++i) *TimingBinding(game, i) = m_TimingItems[i].m_Binding;
    game.m_KeyBindings[KeySlot::Pause] = m_KeyPauseItem.m_Binding;
    game.m_KeyBindings[KeySlot::NarrateHelp] = m_KeyNarrateItem.m_Binding;
}

// The bindings are stored before the settings screen is created, and that screen is given the page
// number the player came from.
void ButtonMappingScreen::GoBack(void* context) {
    ButtonMappingScreen* screen = static_cast<ButtonMappingScreen*>(context);
    Game& game = *Game::Get();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    screen->ApplyBindings();
    game.GoToScreen(std::make_unique<SettingsScreen>(screen->m_Page));
}

// Turns the page into the kind UseDefaults expects: 2 for the gamepad page, 1 for the keyboard
// page.
void ButtonMappingScreen::OnUseDefaults(void* context) {
    ButtonMappingScreen* screen = static_cast<ButtonMappingScreen*>(context);
    screen->UseDefaults(screen->m_Page == 3 ? 2 : 1);
}

// Resets the bindings in the Game itself and then replaces the screen. ApplyBindings must not run
// on this path, as it would write the old rows over the fresh defaults.
void ButtonMappingScreen::UseDefaults(int kind) {
    Game& game = *Game::Get();
    if (kind == 1)
        ResetKeyboardBindings(game);
    else
        ResetControllerBindingsA(game);
    // Opens the same page again, 1 for the keyboard or 3 for the gamepad, so that its SetUp loads
    // the reset bindings into new rows.
    game.GoToScreen(std::make_unique<ButtonMappingScreen>(kind == 1 ? 1 : 3));
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

void ButtonMappingScreen::Update() {
    // The key or button that ends a capture must not also leave the page.
    if (m_Menu.m_CaptureItem.load()) {
        // The capture was tested before this call, so even if the call ends it, this frame's
        // presses are not looked at again below.
        m_Menu.HandleInput();
        return;
    }
    m_Menu.HandleInput();
    // A command of the list (BACK, USE DEFAULTS) may have replaced the page already.
    if (m_Left.load(std::memory_order_acquire)) return;
    Game& game = *Game::Get();
    // Collects the result of both event lists first, so a pad button and Escape in the same frame
    // lead to a single GoBack.
    bool back = false;
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0 && (event.button == kMappingPadBack || event.button == kMappingPadB)) back = true;
    for (const sf::Event& event : game.m_FrameEvents)
        if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) back = true;
    if (back) GoBack(this);
}

void ButtonMappingScreen::Draw() {
    Game& game = *Game::Get();
    game.DrawWaveformBackground();
    const float n = static_cast<float>(m_RowCount.load(std::memory_order_relaxed));
    // Centres the rows on the window's height without counting the gaps. The keyboard page has 34
    // rows, which take 34 * 0.016 * 1.5 = 0.816, so t is 0.092, the header is at 0.042 and the
    // rule at 0.059.
    const float t = 0.5f - n * 0.016f * 1.5f * 0.5f;
    m_HeaderText.Draw(0.1f, t - 0.05f, 1.0f);
    DrawAreaRule(game, t - 0.033f);
    m_Menu.DrawAt(0.1f, t);
}

// Names the page before the menu's own text, since both pages have the same rhythm and movement
// labels and could not be told apart by ear.
void ButtonMappingScreen::Announce() {
    const char* page = m_Page == 3 ? "controller settings, " : "keyboard settings, ";
    Narrator::Get().Narrate(page + m_Menu.GetNarrationText(), false, true, false);
}

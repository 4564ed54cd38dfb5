/*
 * Runs the arcade-style controller settings: a list of switches and mapping rows, a bind pop-up
 * over it, and a live test area. SetUp fills the items from the Game; from then on the items lead,
 * and ApplySettings copies them back at the end of SetUp, on updates and on leaving. Binding a
 * click passes from OpenBindMenu through OnBindChoice to a capture item, which Update then feeds
 * with the frame's events. For the test area, Draw reads atomics that ApplySettings publishes,
 * because it runs on the render thread. The item lists are rebuilt and emptied under each menu's
 * mutex.
 */
#include "screens/MouseScreen.h"

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "library/DrawOutlinedBox.h"
#include "library/SongSelectionAssets.h"
#include "platform/Gamepads.h"
#include "race/RaceEffects.h"
#include "screens/SettingsScreen.h"
#include "ui/Narrator.h"

namespace {

// The rows of the mapping list: label and mouse binding slot.
struct MouseRow {
    const char* label;
    int slot;
};
// Listed in display order, which is not slot order: WIDE NOTES comes first but is slot Button0 +
// 4. Each slot needs exactly one row, because ApplySettings copies every slot back, and an item
// that had no row would overwrite its binding without having been loaded from the Game.
const MouseRow kMouseRows[MouseSlot::Count] = {
    {"WIDE NOTES", MouseSlot::Button0 + 4},
    {"COLUMN 0 NOTES", MouseSlot::Button0 + 0},
    {"COLUMN 1 NOTES", MouseSlot::Button0 + 1},
    {"COLUMN 2 NOTES", MouseSlot::Button0 + 2},
    {"COLUMN 3 NOTES", MouseSlot::Button0 + 3},
    {"LEFT LINE LEFT", MouseSlot::Button0 + 5},
    {"LEFT LINE RIGHT", MouseSlot::Button0 + 6},
    {"RIGHT LINE LEFT", MouseSlot::Button0 + 7},
    {"RIGHT LINE RIGHT", MouseSlot::Button0 + 8},
    {"STEER LEFT", MouseSlot::MoveLeft},
    {"STEER RIGHT", MouseSlot::MoveRight},
    {"STEER LeftAlternate", MouseSlot::MoveLeftAlternate},
    {"STEER RightAlternate", MouseSlot::MoveRightAlternate},
    {"BOOST", MouseSlot::Boost},
    {"DEDICATED HYPER", MouseSlot::DedicatedHyper},
    {"PAUSE", MouseSlot::Pause},
};

// The position is the meaning here. OnBindChoice treats index 0 as the capture, 1 to 5 as binding
// values 0 to 4, and 6 as a plain close, so reordering the labels means changing that code too.
const char* const kBindLabels[7] = {"BIND TO A CLICK",      "BIND TO ANALOG UP",    "BIND TO ANALOG DOWN",
                                    "BIND TO ANALOG LEFT",  "BIND TO ANALOG RIGHT", "UNBIND",
                                    "BACK"};

// The blip of each analog direction: pan and rate.
struct DirectionBlip {
    float pan;
    float rate;
};
// Indexed by direction in the order up, down, left, right. Pan alone would leave up equal to left
// and down equal to right, so the rate separates each pair: up is 1.0 and left 1.2, both on the
// left side.
constexpr DirectionBlip kDirectionBlips[4] = {{-1.0f, 1.0f}, {1.0f, 1.2f}, {-1.0f, 1.2f}, {1.0f, 1.0f}};

// Pad ids of the way back outside a capture.
constexpr int kMousePadBack = 0;
constexpr int kMousePadB = 3;

// Shared by the BACK row and by the pad and Escape test in Update. The settings are applied here
// because Update returns before its own ApplySettings once m_Left is set.
void LeaveMouseScreen(MouseScreen& screen) {
    Game& game = *Game::Get();
    screen.ApplySettings();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    game.GoToScreen(std::make_unique<SettingsScreen>(4));
}

}  // namespace

MouseScreen::MouseScreen() { m_MultiplierItem.m_Step = 0.1f; }

// The menus hold pointers to items that are members of this screen, and members declared later are
// destroyed earlier, so the items go before m_Menu does. Dropping focus, capture and lists first
// keeps either menu from pointing at a destroyed item.
MouseScreen::~MouseScreen() {
    SetModalFocus(&m_BindMenu, false);
    SetModalFocus(&m_MultiplierDialog, false);
    for (Menu* menu : {&m_Menu, &m_BindMenu}) {
        std::lock_guard<std::recursive_mutex> lock(menu->m_Mutex);
        menu->m_CaptureItem = nullptr;
        menu->Clear();
    }
}

void MouseScreen::SetUp() {
    Game& game = *Game::Get();
    game.StartTitleMusic(0.85f);
    m_FastInput = 1;
    game.StartHighlightFade(sf::Color(85, 85, 85, 255), game.GetClockMilliseconds());

    m_HeaderText.SetFont(&game.m_FontRajdhaniBold, 0.024f, 1);
    m_HeaderText.SetString("ARCADE STYLE CONTROLLER SETTINGS");
    m_WarningText.SetFont(&game.m_FontRajdhaniRegular, 0.02f, 1);
    m_WarningText.m_Centered = true;
    m_WarningText.SetString("WARNING: Tutorials and UI prompts will not show ASC controls.");
    m_TestLabel.SetFont(&game.m_FontRajdhaniRegular, 0.02f, 2);
    m_TestLabel.SetString("TEST:");

    {
        std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
        m_Menu.Clear();
        m_Menu.m_ArrowXOffset = 0.26f;
        m_Menu.m_ShowHelp = true;
        m_Menu.m_HelpXOffset = 0.42f;
        m_MouseAxesItem.Init(&m_Menu, "ENABLE MOUSE AXIS INPUT", "Enable support for controllers that use mouse axes.",
                             game.m_EnableMouseDirectionalInput, nullptr);
        m_MouseAxesItem.m_GapAfter = true;

        m_DeviceItem.Init(&m_Menu, "DIRECTINPUT DEVICE", "", nullptr, nullptr);
        m_DeviceItem.ClearChoices();
        // Every slot is offered, connected or not; an empty one has the library's own name for it.
        const std::vector<std::string> names = platform::OtherControllerNames();
        // The choice index equals the device index, so the Game's value goes in and comes back
        // unconverted. With one name in the list the choices read "0: " and that name, then "1: No
        // Joystick" up to "7: No Joystick".
        for (int i = 0; i < 8; ++i) {
            const std::string name = i < static_cast<int>(names.size()) && !names[i].empty() ? names[i] : "No Joystick";
            m_DeviceItem.AddChoice(std::to_string(i) + ": " + name, "");
        }
        m_DeviceItem.SetSelected(game.m_DirectInputDeviceIndex, false);
        m_Menu.AddItem(&m_DeviceItem);

        m_DirectInputButtonsItem.Init(&m_Menu, "ENABLE DirectInput BUTTONS",
                                      "Enable support for controllers that use DirectInput buttons.\n"
                                      "This currently assumes these bindings:\n"
                                      "0 is start, 1-4 are columns, 5-6 are effects.\n"
                                      "XInput game pads will not work when this is enabled.",
                                      game.m_EnableDirectInputButtons, nullptr);
        m_DirectInputAxesItem.Init(&m_Menu, "ENABLE GAMEPAD AXES INPUT",
                                   "Enable support for controllers that use\nDirectInput analog axes.",
                                   game.m_EnableDirectInputAxes, nullptr);
        m_DirectInputAxesItem.m_GapAfter = true;

        m_MultiplierItem.Init(&m_Menu, "ANALOG INPUT MULTIPLIER",
                              "Press enter to adjust sensitivity.\nFor example, enter 1.2 for 20% more sensitivity.",
                              game.m_DirectionalMouseSensitivity, nullptr, nullptr);
        m_MultiplierItem.m_GapAfter = true;
        m_Menu.AddItem(&m_MultiplierItem);

        for (const MouseRow& row : kMouseRows) {
            MouseMappingItem& item = m_MappingItems[row.slot];
            item.Init(&m_Menu, row.label, "", game.m_MouseBindings[row.slot], nullptr, nullptr);
            m_Menu.AddItem(&item);
        }
        // Gaps are set by slot and not by row position. These three close the note and line rows,
        // the steering and boost rows, and the row above BACK.
        m_MappingItems[MouseSlot::Button0 + 8].m_GapAfter = true;
        m_MappingItems[MouseSlot::DedicatedHyper].m_GapAfter = true;
        m_MappingItems[MouseSlot::Pause].m_GapAfter = true;

        m_BackCommand.Init(&m_Menu, "BACK", "", &MouseScreen::GoBack, this);
        m_Menu.AddItem(&m_BackCommand);
        // Published separately so that Draw can centre the list without touching m_Items.
        m_RowCount.store(m_Menu.m_Items.size(), std::memory_order_relaxed);
    }
    m_Menu.SetSelected(0, false);

    {
        std::lock_guard<std::recursive_mutex> lock(m_BindMenu.m_Mutex);
        m_BindMenu.Clear();
        for (int i = 0; i < 7; ++i) {
            // All seven entries share one callback, which learns the chosen one from the pop-up's
            // selected index.
            m_BindCommands[i].Init(&m_BindMenu, kBindLabels[i], "", &MouseScreen::OnBindChoice, this);
            m_BindMenu.AddItem(&m_BindCommands[i]);
        }
        m_BindCommands[0].m_GapAfter = true;
        m_BindCommands[4].m_GapAfter = true;
        m_BindCommands[5].m_GapAfter = true;
        m_BindMenu.SetScaleMode(2);
    }
    m_BindMenu.SetSelected(0, false);
    // Publishes the test area's state before the first update, so the area can already show if an
    // axis option was on.
    ApplySettings();
}

// Copies without checking for changes, so while this screen is updating, a value written straight
// into one of these Game fields lasts only until the next call.
void MouseScreen::ApplySettings() {
    Game& game = *Game::Get();
    game.m_EnableMouseDirectionalInput = m_MouseAxesItem.m_Value;
    game.m_DirectInputDeviceIndex = m_DeviceItem.m_SelectedIndex;
    game.m_EnableDirectInputButtons = m_DirectInputButtonsItem.m_Value;
    game.m_EnableDirectInputAxes = m_DirectInputAxesItem.m_Value;
    game.m_DirectionalMouseSensitivity = m_MultiplierItem.m_Value;
    for (int slot = 0; slot < MouseSlot::Count; ++slot) game.m_MouseBindings[slot] = m_MappingItems[slot].m_Binding;
    // Comes after the copies so that it runs with the new device and DirectInput values in place.
    game.SetJoystickHandling();
    m_ShowTestArea.store(m_MouseAxesItem.m_Value || m_DirectInputAxesItem.m_Value, std::memory_order_relaxed);
    for (int i = 0; i < 4; ++i) m_DirectionHeld[i].store(game.m_MouseDirectionHeld[i], std::memory_order_relaxed);
    for (int i = 0; i < 2; ++i) m_Axis[i].store(game.m_MouseAverage[i], std::memory_order_relaxed);
}

// The row being bound is not remembered here. OnBindChoice asks m_Menu for its selected item
// again, so that selection has to stay put while the pop-up is open.
void MouseScreen::OpenBindMenu() {
    Game& game = *Game::Get();
    PlayInstrument(&game.m_SettingAdjustInstrument, 0, 1.0f, 0, false);
    m_BindMenuOpen = true;
    SetModalFocus(&m_BindMenu, true);
    m_BindMenu.NarrateSelection();
}

// Closes the pop-up before looking at the choice, so every path, including the start of a capture,
// leaves it shut and its focus released.
void MouseScreen::OnBindChoice(void* context) {
    MouseScreen* screen = static_cast<MouseScreen*>(context);
    screen->m_BindMenuOpen = false;
    SetModalFocus(&screen->m_BindMenu, false);
    auto* item = dynamic_cast<MouseMappingItem*>(screen->m_Menu.GetSelectedItem());
    // Choices 1 to 5 are stored one lower: BIND TO ANALOG LEFT is choice 3 and becomes 2, the same
    // index as the left arrow in Draw, and UNBIND becomes 4. A selected item that is not a mapping
    // row is handled like BACK.
    const int choice = screen->m_BindMenu.m_SelectedIndex.load();
    if (!item || choice == 6) {
        screen->m_Menu.NarrateSelection();
        return;
    }
    if (choice == 0) {
        // From the next update on, events go to this item instead of the menu, until m_CaptureItem
        // is null again.
        screen->m_Menu.m_CaptureItem = item;
        Narrator::Get().Narrate("Click the new mouse button, or press escape to cancel", false, true, false);
        return;
    }
    // Up, down, left, right, or unbound.
    if (choice >= 1 && choice <= 5) item->SetBinding(MouseBinding{choice - 1, -1});
    screen->m_Menu.NarrateSelection();
}

void MouseScreen::GoBack(void* context) { LeaveMouseScreen(*static_cast<MouseScreen*>(context)); }

void MouseScreen::Update() {
    Game& game = *Game::Get();
    // A frame that began in a capture or in the pop-up never also leaves: its Escape ended that.
    const bool wasBusy = m_Menu.m_CaptureItem.load() || m_BindMenuOpen.load();
    if (MenuItem* capture = m_Menu.m_CaptureItem.load()) {
        // The capture takes the frame's events before any row sees a click.
        for (const sf::Event& event : game.m_FrameEvents) {
            // The loop stops as soon as the item ends its capture, so later events of the same
            // frame cannot bind a second time. The menu does not get them this frame either.
            capture->OnCaptureEvent(event);
            if (!m_Menu.m_CaptureItem.load()) break;
        }
    } else {
        m_Menu.HandleInput();
    }
    // The BACK row may have left the screen inside HandleInput. Going on could leave a second time
    // if Escape arrived in the same frame.
    if (m_Left.load(std::memory_order_acquire)) return;
    ApplySettings();
    // wasBusy covers a capture or pop-up from before this frame's input; the other two tests cover
    // one that this input has just opened.
    if (!wasBusy && !m_Menu.m_CaptureItem.load() && !m_BindMenuOpen.load()) {
        bool padBack = false, escape = false;
        for (const ControllerEvent& event : game.m_FrameControllerEvents)
            if (event.released == 0 && (event.button == kMousePadBack || event.button == kMousePadB)) padBack = true;
        for (const sf::Event& event : game.m_FrameEvents)
            if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) escape = true;
        if (padBack || escape) {
            LeaveMouseScreen(*this);
            return;
        }
    }
    if (!m_MouseAxesItem.m_Value && !m_DirectInputAxesItem.m_Value) return;
    for (const MouseInputEvent& event : game.m_MouseEvents) {
        // Passes analog presses and drops mouse buttons and releases. The range test also guards
        // the index into the four blips.
        if (event.mouseButton != -1 || !event.pressed || event.direction < 0 || event.direction > 3) continue;
        const DirectionBlip& blip = kDirectionBlips[event.direction];
        race::PlaySound("boostPowerUp", -1, 0.5f, blip.rate, blip.pan);
    }
}

void MouseScreen::Draw() {
    Game& game = *Game::Get();
    game.DrawWaveformBackground();
    const float n = static_cast<float>(m_RowCount.load(std::memory_order_relaxed));
    // Half the list's height above the middle, at 0.03 per row: 20 rows give 0.5 - 0.3 = 0.2. Gaps
    // between rows are not counted.
    const float t = 0.5f - n * 0.02f * 1.5f * 0.5f;
    m_HeaderText.Draw(0.1f, t - 0.07f, 1.0f);
    m_WarningText.Draw(0.0f, 0.956f, 1.0f);
    DrawAreaRule(game, t - 0.025f);
    m_Menu.DrawAt(0.1f, t);

    if (m_ShowTestArea.load(std::memory_order_relaxed)) {
        struct Arrow {
            Bitmap* image;
            float x, y;
        };
        // Must keep the order of m_DirectionHeld: up, down, left, right.
        const Arrow arrows[4] = {{&g_UpArrowImage, 1.05f, 0.5f},
                                 {&g_DownArrowImage, 1.05f, 0.6f},
                                 {&g_LeftArrowImage, 1.0f, 0.55f},
                                 {&g_RightArrowImage, 1.1f, 0.55f}};
        for (int i = 0; i < 4; ++i) {
            const float alpha = m_DirectionHeld[i].load(std::memory_order_relaxed) ? 1.0f : 0.3f;
            const ScreenRect pixels = arrows[i].image->Draw({arrows[i].x, arrows[i].y, 0.05f, 0.05f}, alpha, 0, 2);
            DrawOutlinedBox(pixels, alpha, 0xFFFFFFFFu);
        }
        m_TestLabel.Draw(1.0f, 0.46f, 1.0f);
        game.SetPackedColor(255, 255, 255, 255);
        // Each bar grows from a fixed centre, and a rectangle needs a positive size, so a negative
        // value moves the start instead. An axis of -1 gives a = -0.05 and a bar from 1.025 to
        // 1.075; +1 gives one from 1.075 to 1.125.
        const float a = m_Axis[0].load(std::memory_order_relaxed) * 0.05f;
        DrawFilledScreenRect(game, {a < 0.0f ? 1.075f + a : 1.075f, 0.57f, std::fabs(a), 0.01f}, 2);
        const float b = m_Axis[1].load(std::memory_order_relaxed) * 0.05f;
        DrawFilledScreenRect(game, {1.07f, b < 0.0f ? 0.575f + b : 0.575f, 0.01f, std::fabs(b)}, 2);
    }

    if (m_BindMenuOpen.load()) {
        // The dark layer is drawn after the list and before the pop-up, so it dims just what lies
        // behind.
        game.SetPackedColor(0, 0, 0, 0xCC);
        DrawFilledScreenRect(game, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
        game.SetPackedColor(255, 255, 255, 255);
        m_BindMenu.DrawAt(0.4f, 0.333f);
    }
    m_MultiplierDialog.Draw();
}

void MouseScreen::Announce() {
    Narrator::Get().Narrate("arcade-style controller settings, " + m_Menu.GetNarrationText(), false, true, false);
}

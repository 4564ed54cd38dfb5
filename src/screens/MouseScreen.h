#pragma once
#include <atomic>
#include <cstddef>

#include "graphics/RenderText.h"
#include "ui/BooleanItem.h"
#include "ui/FloatItem.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/MouseMappingItem.h"
#include "ui/Screen.h"
#include "ui/SelectionItem.h"

// Arcade-style controller settings: the mouse-axis and DirectInput switches, the
// device, the analog multiplier and a mouse binding per action, with a live test
// area and a panned blip per analog direction. Every value reaches the Game on
// every update.
class MouseScreen : public Screen {
public:
    MouseScreen();
    ~MouseScreen() override;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "MouseScreen"; }

    // Every entry into the Game, then the window's joystick switch.
    void ApplySettings();
    // The bind pop-up for the selected mapping row.
    void OpenBindMenu();
    // Any entry of the pop-up: closes it and acts on the selected mapping row.
    static void OnBindChoice(void* context);
    // BACK and the pad's Back or B: apply, then the options screen on its row.
    static void GoBack(void* context);

    RenderText m_HeaderText;
    RenderText m_WarningText;
    RenderText m_TestLabel;
    Menu m_Menu{0.02f, 1};
    BooleanItem m_MouseAxesItem;
    SelectionItem m_DeviceItem;
    BooleanItem m_DirectInputButtonsItem;
    BooleanItem m_DirectInputAxesItem;
    GetTextFromUser m_MultiplierDialog;
    FloatItem m_MultiplierItem{&m_MultiplierDialog};
    // By mouse binding slot (rhythm inputs 0..8, then steering, boost, hyper, pause).
    MouseMappingItem m_MappingItems[MouseSlot::Count];
    MenuCommand m_BackCommand;
    Menu m_BindMenu{0.02f, 2};
    // Click, up, down, left, right, unbind, back.
    MenuCommand m_BindCommands[7];
    std::atomic<bool> m_BindMenuOpen{false};
    // Read by the render thread: the test area shows while either axis option is on.
    std::atomic<bool> m_ShowTestArea{false};
    std::atomic<size_t> m_RowCount{0};
    // The Game's held directions and axis values as the last update saw them, for the test area.
    std::atomic<bool> m_DirectionHeld[4] = {false, false, false, false};
    std::atomic<float> m_Axis[2] = {0.0f, 0.0f};
};

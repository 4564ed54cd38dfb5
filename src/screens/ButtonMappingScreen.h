#pragma once
#include <atomic>
#include <cstddef>

#include "graphics/RenderText.h"
#include "ui/ButtonMappingItem.h"
#include "ui/ControllerButtonMappingItem.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/Screen.h"

// The nine rhythm inputs by input action, as the binding screens label them.
extern const char* const g_RhythmInputNames[9];

// Key (page 1) and gamepad (page 3) bindings: a primary and an alternate entry
// per action, captured by the rows themselves. Edits stay in the rows until the
// player leaves, when the page's entries reach the Game.
class ButtonMappingScreen : public Screen {
public:
    explicit ButtonMappingScreen(int page) : m_Page(page) {}
    ~ButtonMappingScreen() override;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "ButtonMappingScreen"; }

    // The current page's entries into the Game's bindings.
    void ApplyBindings();
    // BACK, Escape and the pad's Back or B: apply, then the options screen on this page's row.
    static void GoBack(void* context);
    // 1 the keyboard defaults, 2 the first gamepad layout; a fresh page shows them.
    void UseDefaults(int kind);

    RenderText m_HeaderText;
    // 1 keyboard, 3 gamepad.
    int m_Page = 0;
    Menu m_Menu{0.016f, 1};
    // By slot: primary and alternate rhythm inputs, the eight movement keys, pause,
    // narrate, then the four timing keys.
    ButtonMappingItem m_KeyItems[9];
    ButtonMappingItem m_KeyAlternateItems[9];
    ButtonMappingItem m_KeyMoveItems[8];
    ButtonMappingItem m_KeyPauseItem;
    ButtonMappingItem m_KeyNarrateItem;
    ButtonMappingItem m_TimingItems[4];
    ControllerButtonMappingItem m_PadItems[9];
    ControllerButtonMappingItem m_PadAlternateItems[9];
    ControllerButtonMappingItem m_PadMoveItems[8];
    ControllerButtonMappingItem m_PadPauseItem;
    ControllerButtonMappingItem m_PadNarrateItem;
    IntegerItem m_TriggerSensitivityItem;
    IntegerItem m_ThumbstickSensitivityItem;
    MenuCommand m_KeyboardDefaultsCommand;
    MenuCommand m_GamepadDefaultsCommand;
    MenuCommand m_BackCommand;
    // The row count the render thread lays the page out with.
    std::atomic<size_t> m_RowCount{0};

private:
    void BuildKeyboardPage();
    void BuildGamepadPage();
    static void OnUseDefaults(void* context);
};

#pragma once
#include "graphics/RenderText.h"
#include "ui/Screen.h"

class Game;

// The options screen. For now only its heading and its way back: Escape and
// the pad's Back or B save the settings and return to the title. The 29 items
// come with the options screen itself.
class SettingsScreen : public Screen {
public:
    // `selectedItem`: the item selected on arrival, -1 none.
    explicit SettingsScreen(int selectedItem) : m_SelectedItem(selectedItem) {}
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "SettingsScreen"; }
    // BACK: save the settings (logged), the menu-selection sound, a new title.
    void OnBack();
    // Escape, or the pad's Back or B, pressed this frame: the way back of the
    // options pages.
    static bool BackRequested(const Game& game);

    int m_SelectedItem = -1;
    RenderText m_TitleText;
};

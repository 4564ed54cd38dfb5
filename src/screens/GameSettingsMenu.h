#pragma once
#include <atomic>

#include "graphics/RenderText.h"
#include "ui/Menu.h"

// The "GAME SETTINGS" pop-up of the mission grid and the arcade list. Its items,
// input and drawing come with the game settings screens; for now it is set up
// and stays closed.
class GameSettingsMenu : public Menu {
public:
    GameSettingsMenu();

    void SetUp() override;
    // Opening is not wired yet: it logs and stays closed.
    void Open();
    void Close();
    bool IsOpen() const { return m_IsOpen.load(std::memory_order_relaxed); }

    RenderText m_TitleText;
    std::atomic<bool> m_IsOpen{false};
    bool m_SetUpDone = false;
};

#pragma once
#include "screens/GameSettingsMenu.h"
#include "ui/Screen.h"

// The mission grid. For now only its game settings pop-up (the 1 key, the
// tilde key or the pad's left shoulder); the grid comes with the campaign screens.
class MissionScreen : public Screen {
public:
    // `afterRace`: it follows a finished race.
    explicit MissionScreen(bool afterRace);
    void SetUp() override;
    void Update() override;
    void Draw() override;
    const char* GetName() const override { return "MissionScreen"; }

    bool m_AfterRace = false;
    GameSettingsMenu m_GameSettingsMenu;
};

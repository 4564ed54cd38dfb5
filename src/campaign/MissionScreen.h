#pragma once
#include "ui/Screen.h"

// The mission grid. Nothing to show yet: the campaign screens come later.
class MissionScreen : public Screen {
public:
    // `afterRace`: it follows a finished race.
    explicit MissionScreen(bool afterRace);
    const char* GetName() const override { return "MissionScreen"; }

    bool m_AfterRace = false;
};

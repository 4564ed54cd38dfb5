#pragma once
#include "ui/Screen.h"

// The arcade track list. Nothing to show yet: the catalogue screens come later.
class SongSelectionScreen : public Screen {
public:
    // `afterRace`: it follows a finished race.
    explicit SongSelectionScreen(bool afterRace);
    const char* GetName() const override { return "SongSelectionScreen"; }

    bool m_AfterRace = false;
};

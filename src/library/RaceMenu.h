#pragma once
#include "ui/Menu.h"

class SongSelectionScreen;

// The arcade list's race settings (mode, rivals, rival difficulty, START). Its
// items are filled, and its input and START wired, with the race settings.
class RaceMenu : public Menu {
public:
    RaceMenu() : Menu(0.03f, 1) {}

    SongSelectionScreen* m_Screen = nullptr;
};

#pragma once
#include "ui/Menu.h"

class SongSelectionScreen;

// The arcade list's user-track menu (new track, tracks folder, read-me,
// refresh, cancel). Its commands join it with the user-track tools.
class UGCMenu : public Menu {
public:
    UGCMenu() : Menu(0.03f, 1) {}

    SongSelectionScreen* m_Screen = nullptr;
};

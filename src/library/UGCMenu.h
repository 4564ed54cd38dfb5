#pragma once
#include "ui/Menu.h"

class SongSelectionScreen;

// The arcade list's user-track menu (new track, refresh, tracks folder, read-me,
// cancel). Escape, F2 or the pad's B close it.
class UGCMenu : public Menu {
public:
    UGCMenu() : Menu(0.03f, 1) {}
    ~UGCMenu() override;

    void HandleInput() override;

    SongSelectionScreen* m_Screen = nullptr;
};

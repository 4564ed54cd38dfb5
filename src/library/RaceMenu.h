#pragma once
#include <atomic>

#include "ui/Menu.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

class SongSelectionScreen;

// The arcade list's race settings: MODE, RIVALS and RIVAL DIFFICULTY (items the
// screen owns and adds), with START and BACK in the corner. It holds the modal
// focus while open; START hands over to the screen's race start.
class RaceMenu : public Menu {
public:
    explicit RaceMenu(float lineHeight = 0.03f);
    ~RaceMenu() override;

    void HandleInput() override;
    void DrawAt(float x, float y) override;

    SongSelectionScreen* m_Screen = nullptr;
    // Set by the buttons' clicks and acted upon at the next frame; cleared when
    // the menu opens. The render thread reads them for the buttons' look.
    std::atomic<bool> m_StartPressed{false};
    std::atomic<bool> m_BackPressed{false};
    UIButton m_BackButton;
    UIButton m_StartButton;
    UIButtonCornerLayout m_CornerButtons;
};

#pragma once
#include <cstdint>

#include "ui/Screen.h"

// The story screen of the current mission: 0 plays its epilog, any other value
// its prolog. The story lines come with the story; until then the screen has
// nothing to play and hands over to the menus at its first update.
class DialogScreen : public Screen {
public:
    explicit DialogScreen(int prolog = 0) : m_Prolog(prolog) {}
    void Update() override;
    const char* GetName() const override { return "DialogScreen"; }

    // Loads every speaker portrait into the portrait cache (the story issue's).
    static void LoadPortraits();

    int32_t m_Prolog = 0;
};

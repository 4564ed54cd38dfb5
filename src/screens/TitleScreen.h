#pragma once
#include "ui/Screen.h"

// The title screen the start-up loading hands over to. The menu, logo and
// music handling come with the front-end screens; for now it only toggles
// full screen on F11 while no dialog holds the input.
class TitleScreen : public Screen {
public:
    TitleScreen() = default;
    void Update() override;
    const char* GetName() const override { return "TitleScreen"; }
};

#pragma once
#include "graphics/RenderText.h"
#include "ui/Screen.h"

// Mouse and arcade-controller bindings. For now only its title and its way back; the rows,
// the test area and the blips come with the binding screens.
class MouseScreen : public Screen {
public:
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "MouseScreen"; }

    RenderText m_TitleText;
};

#pragma once
#include "graphics/RenderText.h"
#include "ui/Screen.h"

// Key (page 1) and gamepad (page 3) bindings. For now only its title and its way back; the
// binding rows come with the binding screens.
class ButtonMappingScreen : public Screen {
public:
    explicit ButtonMappingScreen(int page) : m_Page(page) {}
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "ButtonMappingScreen"; }

    int m_Page = 0;
    RenderText m_TitleText;
};

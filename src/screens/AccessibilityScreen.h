#pragma once
#include "graphics/RenderText.h"
#include "ui/Screen.h"

// Accessibility options. For now only its title and its way back; the 29 items come with the
// accessibility screens. `target`: 0 the options screen, 1 the arcade list, 2 the mission
// screen.
class AccessibilityScreen : public Screen {
public:
    explicit AccessibilityScreen(int target) : m_Target(target) {}
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "AccessibilityScreen"; }

    int m_Target = 0;
    RenderText m_TitleText;
};

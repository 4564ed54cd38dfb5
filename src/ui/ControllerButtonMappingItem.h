#pragma once
#include <cstdint>
#include <string>

#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

// A gamepad binding row. A (or Return) starts a capture: the next pressed
// button binds, Back or Escape cancels. Y (or Delete) unbinds.
class ControllerButtonMappingItem : public MenuItem {
public:
    // Does not add the row. An empty help becomes the unbinding hint.
    void Init(Menu* menu, const std::string& label, const std::string& help, int button, ChangeCallback callback,
              void* context);
    bool IsCapturing() const;

    void RefreshValueText() override;
    ScreenRect GetBounds(float x, float y) override { return ArrowBounds(x, y); }
    // Only check-box, number and selection rows fade their value when disabled.
    float DrawRow(float x, float y) override { return DrawValueRow(m_ValueText, x, y, false); }
    void AfterLayout() override;
    bool OnKeyPressed(int key) override;
    void OnCaptureEvent(const sf::Event& event) override;
    bool OnAction(const ControllerEvent& event) override;
    std::string GetNarrationText() const override;

    RenderText m_ValueText;
    // 24: not set.
    int32_t m_Button = 24;
    RenderText m_CapturePromptText;

private:
    void StartCapture(const char* narration);
    void Unbind();
    void EndCapture();
};

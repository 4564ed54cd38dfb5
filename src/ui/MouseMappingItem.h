#pragma once
#include <string>

#include "core/InputBindings.h"
#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

// The text of a mouse binding: an analog direction, a mouse button (counted
// from 1) or "Not Set".
std::string MouseBindingName(const MouseBinding& binding);

// A mouse binding row. Return or a click opens the arcade-controller screen's
// bind pop-up; while the row captures, the next mouse-button press binds and
// Escape cancels.
class MouseMappingItem : public MenuItem {
public:
    // Does not add the row. The row starts not set, then takes `binding`.
    void Init(Menu* menu, const std::string& label, const std::string& help, const MouseBinding& binding,
              ChangeCallback callback, void* context);
    bool IsCapturing() const;
    // The binding and its value text.
    void SetBinding(const MouseBinding& binding);

    void RefreshValueText() override;
    bool OnMouseReleased() override;
    ScreenRect GetBounds(float x, float y) override { return ArrowBounds(x, y); }
    float DrawRow(float x, float y) override { return DrawValueRow(m_ValueText, x, y, false); }
    void AfterLayout() override;
    bool OnKeyPressed(int key) override;
    void OnCaptureEvent(const sf::Event& event) override;

    RenderText m_ValueText;
    MouseBinding m_Binding;
    RenderText m_CapturePromptText;

private:
    void OpenBindMenu();
    void EndCapture();
};

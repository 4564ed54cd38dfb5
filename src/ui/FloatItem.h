#pragma once
#include <functional>
#include <optional>
#include <string>

#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

class GetTextFromUser;

// A real number stepped by Left and Right, kept within optional limits; Return
// asks for a typed value through the prompt when the row has one.
class FloatItem : public MenuItem {
public:
    // Without a prompt the row only steps.
    explicit FloatItem(GetTextFromUser* prompt = nullptr) : m_Prompt(prompt) {}
    // A row labelled before it joins a menu (the Game's own rows).
    FloatItem(std::string label, float value, float step, std::function<void()> onChange);

    // Does not add the row.
    void Init(Menu* menu, const std::string& label, const std::string& help, float value, ChangeCallback callback,
              void* context);
    // Adds the row.
    void InitWithCallback(Menu* menu, const std::string& label, const std::string& help, float value, float step,
                          std::function<void()> onChange);
    // Clamped to the limits; unlike the other rows, setting a value notifies.
    void SetValue(float value);
    // A confirmed typed text: a leading number, 0 for text that is no number or
    // out of range; infinite and not-a-number results change nothing.
    void ApplyTypedText(const std::string& text);

    // The row's own hover, then the prompt's (the dialog takes its keys as the
    // top of the focus stack).
    void HandleInput() override;
    void RefreshValueText() override;
    bool HasArrows() const override { return true; }
    ScreenRect GetBounds(float x, float y) override { return ArrowBounds(x, y); }
    float DrawRow(float x, float y) override { return DrawValueRow(m_ValueText, x, y); }
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    void NarrateValue() override;
    std::string GetNarrationText() const override;

    RenderText m_ValueText;
    float m_Value = 0.0f;
    std::function<void()> m_OnChange;
    float m_Step = 1.0f;
    std::optional<float> m_Minimum;
    std::optional<float> m_Maximum;
    // Shown as value x 100 with "%".
    bool m_ShowAsPercentage = false;
    // Not owned.
    GetTextFromUser* m_Prompt = nullptr;

private:
    void Step(float delta);
};

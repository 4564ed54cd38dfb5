#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

// A whole number between a minimum and a maximum, stepped with wrap-around.
class IntegerItem : public MenuItem {
public:
    // Does not add the row.
    void Init(Menu* menu, const std::string& label, const std::string& help, int value, int minimum, int maximum,
              ChangeCallback callback, void* context);
    // Adds the row.
    void InitWithCallback(Menu* menu, const std::string& label, const std::string& help, int value, int minimum,
                          int maximum, std::function<void(int)> onChange);
    // No callback, no sound, no speech.
    void SetValue(int value);
    // One step down (below the minimum wraps to the maximum) or up (above the maximum wraps to the minimum).
    void Decrement();
    void Increment();

    void RefreshValueText() override;
    bool HasArrows() const override { return true; }
    ScreenRect GetBounds(float x, float y) override { return ArrowBounds(x, y); }
    float DrawRow(float x, float y) override { return DrawValueRow(m_ValueText, x, y); }
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    void Change(bool towardsLeft) override;
    void NarrateValue() override;
    std::string GetNarrationText() const override;

    RenderText m_ValueText;
    int32_t m_Minimum = 0;
    int32_t m_Maximum = 10;
    int32_t m_Value = 0;
    std::function<void(int)> m_OnChange;
    int32_t m_Step = 1;
    // Append "%".
    bool m_Percent = false;
    bool m_Hexadecimal = false;

private:
    void AfterChange();
};

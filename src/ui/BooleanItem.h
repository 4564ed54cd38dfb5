#pragma once
#include <functional>
#include <string>

#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

// A check box row: "[ON]" or "[  ]".
class BooleanItem : public MenuItem {
public:
    BooleanItem() = default;
    // A row labelled before it joins a menu (the Game's own rows).
    BooleanItem(std::string label, bool value, std::function<void(bool)> onChange);

    // Sets the value, prepares the row and adds it to the menu.
    void Init(Menu* menu, const std::string& label, const std::string& help, bool value,
              std::function<void(bool)> onChange);
    // No callback, no sound, no speech.
    void SetValue(bool value);
    void Toggle();

    bool OnMousePressed() override { return true; }
    bool OnMouseReleased() override;
    void RefreshValueText() override;
    ScreenRect GetBounds(float x, float y) override;
    float DrawRow(float x, float y) override;
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    void NarrateValue() override;
    std::string GetNarrationText() const override;

    RenderText m_ValueText;
    bool m_Value = false;
    std::function<void(bool)> m_OnChange;
};

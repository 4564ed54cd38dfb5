#pragma once
#include <functional>
#include <string>

#include "ui/MenuItem.h"

// A row holding a number that steps between a minimum and a maximum.
class FloatItem : public MenuItem {
public:
    FloatItem(std::string text, float value, float step, std::function<void(float)> onChange)
        : MenuItem(std::move(text)), m_Value(value), m_Step(step), m_OnChange(std::move(onChange)) {}

    float m_Value;
    float m_Step;
    std::function<void(float)> m_OnChange;
    float m_Minimum = 0.0f;
    float m_Maximum = 1.0f;
    bool m_ShowAsPercentage = false;
};

#pragma once
#include <functional>
#include <string>

#include "ui/MenuItem.h"

// An on/off row.
class BooleanItem : public MenuItem {
public:
    BooleanItem(std::string text, bool value, std::function<void(bool)> onChange)
        : MenuItem(std::move(text)), m_Value(value), m_OnChange(std::move(onChange)) {}

    bool m_Value;
    std::function<void(bool)> m_OnChange;
};

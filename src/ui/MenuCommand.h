#pragma once
#include <functional>
#include <string>

#include "ui/MenuItem.h"

// A row that runs its callback when chosen.
class MenuCommand : public MenuItem {
public:
    MenuCommand(std::string text, std::string helpText, std::function<void()> callback)
        : MenuItem(std::move(text)), m_HelpText(std::move(helpText)), m_Callback(std::move(callback)) {}

    std::string m_HelpText;
    std::function<void()> m_Callback;
};

#pragma once
#include <functional>
#include <string>

#include "core/InputBindings.h"
#include "ui/MenuItem.h"

// A row that runs its command when chosen: Return, the pad's A button, a click,
// or its keyboard shortcut from anywhere on an active screen.
class MenuCommand : public MenuItem {
public:
    using Callback = void (*)(void* context);

    MenuCommand() = default;
    // A row labelled before it joins a menu (the Game's own rows).
    MenuCommand(std::string label, std::string help, std::function<void()> command);

    // Stores the plain callback; does not add the row.
    void Init(Menu* menu, const std::string& label, const std::string& help, Callback callback, void* context);
    void InitAndAdd(Menu* menu, const std::string& label, const std::string& help, const KeyBinding& shortcut,
                    std::function<void()> command);

    void HandleInput() override;
    bool OnMousePressed() override { return true; }
    bool OnMouseReleased() override;
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    std::string GetLabel() const override;
    std::string GetNarrationText() const override;

    // The plain callback when set, else the command function.
    void Run();

    Callback m_Callback = nullptr;
    void* m_CallbackContext = nullptr;
    std::function<void()> m_Command;
    // Keys other than Return while this row is selected.
    std::function<void(int key)> m_OtherKeyHandler;
    KeyBinding m_Shortcut;
};

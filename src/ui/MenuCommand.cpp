/*
 * Turns a press of Return, pad A, a click or a shortcut into one call of Run, which picks the
 * callback or the command function. Return, pad A and clicks arrive through the event methods,
 * while HandleInput scans the frame's events for the shortcut itself. The shortcut also shapes the
 * drawn label and the spoken text.
 */
#include "ui/MenuCommand.h"

#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "ui/Menu.h"

MenuCommand::MenuCommand(std::string label, std::string help, std::function<void()> command)
    : MenuItem(std::move(label)), m_Command(std::move(command)) {
    m_Help = std::move(help);
}

void MenuCommand::Init(Menu* menu, const std::string& label, const std::string& help, Callback callback,
                       void* context) {
    m_Callback = callback;
    m_CallbackContext = context;
    // The base gets no callback: its slot is for value changes, while this one is called by Run.
    MenuItem::Init(menu, label, help, nullptr, nullptr);
}

void MenuCommand::InitAndAdd(Menu* menu, const std::string& label, const std::string& help,
                             const KeyBinding& shortcut, std::function<void()> command) {
    m_Command = std::move(command);
    // Must be set before the base Init, which calls GetLabel for the drawn text; set later, the
    // label would lack its shortcut.
    m_Shortcut = shortcut;
    MenuItem::Init(menu, label, help, nullptr, nullptr);
    if (menu) menu->AddItem(this);
}

void MenuCommand::Run() {
    if (m_Callback)
        m_Callback(m_CallbackContext);
    else if (m_Command)
        m_Command();
}

bool MenuCommand::OnMouseReleased() {
    if (!m_Disabled) Run();
    return true;
}

bool MenuCommand::OnAction(const ControllerEvent& event) {
    if (!IsParentChainEnabled() || !m_Enabled || event.released || event.button != 2) return false;
    // A greyed row can stay selected; like a click on it, pad A is taken and nothing runs.
    if (!m_Disabled) Run();
    return true;
}

bool MenuCommand::OnKeyPressed(int key) {
    // A row that is disabled or under a disabled parent leaves the key to others; a greyed but
    // enabled one still takes Return.
    if (!IsParentChainEnabled() || !m_Enabled) return false;
    if (key == sf::Keyboard::Return) {
        if (!m_Disabled) Run();
        return true;
    }
    if (IsSelected() && m_OtherKeyHandler) m_OtherKeyHandler(key);
    // The handler sees the key, yet it is reported as unhandled so others can use it too.
    return false;
}

void MenuCommand::HandleInput() {
    UIBase::HandleInput();
    // A shown drop-down's shortcuts are the bar's to check (it opens by its access keys).
    if (m_Menu && m_Menu->m_OwnerBar && IsParentChainEnabled() && m_Enabled) return;
    if (!IsActive() || m_Shortcut.key == -1) return;
    Game* game = Game::Get();
    if (!game) return;
    std::vector<sf::Event>& events = game->m_FrameEvents;
    for (size_t i = 0; i < events.size(); ++i) {
        // A copy taken by index, since a command run below may change the event list.
        const sf::Event event = events[i];
        if (event.type != sf::Event::KeyPressed || event.key.code != m_Shortcut.key) continue;
        // A modifier pressed on its own reports itself as held: that is not a combination.
        const int code = event.key.code;
        const bool shift = event.key.shift && code != sf::Keyboard::LShift && code != sf::Keyboard::RShift;
        const bool ctrl = event.key.control && code != sf::Keyboard::LControl && code != sf::Keyboard::RControl;
        const bool alt = event.key.alt && code != sf::Keyboard::LAlt && code != sf::Keyboard::RAlt;
        // Every modifier must agree: a shortcut of Ctrl and S does not run on Ctrl, Shift and S.
        if (shift == m_Shortcut.shift && ctrl == m_Shortcut.ctrl && alt == m_Shortcut.alt) Run();
    }
}

std::string MenuCommand::GetLabel() const {
    if (m_Shortcut.key == -1) return m_Text;
    return m_Text + " (" + m_Shortcut.ToString(false) + ")";
}

std::string MenuCommand::GetNarrationText() const {
    std::string text = SpokenLabel() + " button" + HelpPart();
    if (m_Shortcut.key != -1) text += ". " + m_Shortcut.ToString(true);
    return text + ", press [confirmbutton] to activate";
}

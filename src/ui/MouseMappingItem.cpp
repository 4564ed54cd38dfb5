/*
 * Shows a mouse binding as a menu row and lets the next mouse-button press replace it. The text on
 * screen is derived from m_Binding by RefreshValueText, so a change of binding is followed by a
 * refresh. Whether the row is capturing is held by the menu: this code compares m_CaptureItem with
 * itself and clears it, but never points it at a row. While it points here, AfterLayout draws the
 * prompt and OnCaptureEvent waits for a button or Escape.
 */
#include "ui/MouseMappingItem.h"

#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "screens/MouseScreen.h"
#include "ui/ButtonMappingItem.h"
#include "ui/Menu.h"

std::string MouseBindingName(const MouseBinding& binding) {
    // A mouse button takes precedence over a direction, and -1 means no button. Button 0 reads
    // "Mouse Button 1"; with no button, a direction outside 0..3 reads "Not Set".
    if (binding.mouseButton != -1) return "Mouse Button " + std::to_string(binding.mouseButton + 1);
    switch (binding.direction) {
        case 0: return "Move Up";
        case 1: return "Move Down";
        case 2: return "Move Left";
        case 3: return "Move Right";
        default: return "Not Set";
    }
}

void MouseMappingItem::Init(Menu* menu, const std::string& label, const std::string& help,
                            const MouseBinding& binding, ChangeCallback callback, void* context) {
    // Cleared before SetBinding, whose refresh then picks the font again at this menu's line
    // height.
    m_ValueFontSet = false;
    MenuItem::Init(menu, label, help, callback, context);
    m_Binding = MouseBinding{};
    PrepareCapturePrompt(m_CapturePromptText, "CLICK THE NEW MOUSE BUTTON");
    SetBinding(binding);
}

bool MouseMappingItem::IsCapturing() const { return m_Menu && m_Menu->m_CaptureItem == this; }

void MouseMappingItem::SetBinding(const MouseBinding& binding) {
    m_Binding = binding;
    RefreshValueText();
}

void MouseMappingItem::RefreshValueText() {
    const auto rows = LockRows();
    if (!m_ValueFontSet) {
        Game* game = Game::Get();
        m_ValueText.SetFont(game ? &game->m_FontRajdhaniBold : nullptr, LineHeight(), 1);
        m_ValueFontSet = true;
    }
    // The grey is chosen by comparing the text, so this literal must match the one in
    // MouseBindingName.
    const std::string name = MouseBindingName(m_Binding);
    const sf::Color color = name == "Not Set" ? sf::Color(85, 85, 85, 255) : sf::Color::White;
    m_ValueText.SetColors(color, m_ValueText.m_OutlineColor);
    m_ValueText.SetString(name);
}

void MouseMappingItem::AfterLayout() {
    if (IsCapturing()) DrawCaptureOverlay(m_CapturePromptText);
}

// Only the arcade-controller screen has the pop-up; elsewhere the row does nothing.
void MouseMappingItem::OpenBindMenu() {
    Game* game = Game::Get();
    if (!game) return;
    if (auto* screen = dynamic_cast<MouseScreen*>(game->m_CurrentScreen.get())) screen->OpenBindMenu();
}

bool MouseMappingItem::OnMouseReleased() {
    // A click during any capture of the list belongs to the capture.
    if (m_Disabled || !m_Menu || m_Menu->m_CaptureItem.load()) return false;
    OpenBindMenu();
    return true;
}

bool MouseMappingItem::OnKeyPressed(int key) {
    if (key != sf::Keyboard::Return || IsCapturing()) return false;
    OpenBindMenu();
    return true;
}

void MouseMappingItem::EndCapture() {
    if (!m_Menu) return;
    m_Menu->m_CaptureItem = nullptr;
    m_Menu->NarrateSelection();
}

// A mouse-button press binds. Escape leaves the binding as it was, so a player
// without a mouse is never held in the capture.
void MouseMappingItem::OnCaptureEvent(const sf::Event& event) {
    if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) {
        EndCapture();
        return;
    }
    if (event.type != sf::Event::MouseButtonPressed) return;
    // Direction 4 names no direction. SFML's left button is 0, so it is stored as {4, 0}. The
    // binding is set before the callback, which can read it from the row.
    m_Binding = MouseBinding{4, static_cast<int>(event.mouseButton.button)};
    if (m_ChangeCallback) m_ChangeCallback(m_ChangeCallbackContext, this);
    RefreshValueText();
    EndCapture();
}

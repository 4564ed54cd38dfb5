/*
 * Implements a check box row whose mouse, keyboard and controller handlers all end in Toggle.
 * Toggle flips the value, informs the callbacks, then updates the text, sound and speech. SetValue
 * changes the value and text alone, for callers that must not trigger the callbacks.
 */
#include "ui/BooleanItem.h"

#include <SFML/Window/Keyboard.hpp>

#include "ui/Menu.h"
#include "ui/Narrator.h"

BooleanItem::BooleanItem(std::string label, bool value, std::function<void(bool)> onChange)
    : MenuItem(std::move(label)), m_Value(value), m_OnChange(std::move(onChange)) {
    RefreshValueText();
}

void BooleanItem::Init(Menu* menu, const std::string& label, const std::string& help, bool value,
                       std::function<void(bool)> onChange) {
    m_Value = value;
    // No plain callback is passed on; changes of a row set up here are reported through
    // m_OnChange.
    MenuItem::Init(menu, label, help, nullptr, nullptr);
    m_OnChange = std::move(onChange);
    if (menu) menu->AddItem(this);
}

void BooleanItem::SetValue(bool value) {
    m_Value = value;
    RefreshValueText();
}

// The flip comes first so that both callbacks see the new value: from false, m_OnChange gets true,
// the text becomes "[ON]" and "checked" is spoken. Text and speech come last, so they also reflect
// a value that a callback sets in turn.
void BooleanItem::Toggle() {
    m_Value = !m_Value;
    if (m_ChangeCallback) m_ChangeCallback(m_ChangeCallbackContext, this);
    if (m_OnChange) m_OnChange(m_Value);
    RefreshValueText();
    PlaySettingAdjust();
    NarrateValue();
}

// Anywhere on the row, and used up even when the row is greyed (which does not toggle).
bool BooleanItem::OnMouseReleased() {
    if (!m_Disabled) Toggle();
    return true;
}

void BooleanItem::RefreshValueText() {
    const auto rows = LockRows();
    PrepareValueText(m_ValueText, m_ScaleMode);
    m_ValueText.SetString(m_Value ? "[ON]" : "[  ]");
}

// The width is that of the value text plus the arrow offset and one extra line height.
ScreenRect BooleanItem::GetBounds(float x, float y) {
    return {x, y, m_ValueText.GetWidthInMode(m_ScaleMode) + ArrowXOffset() + LineHeight(), LineHeight()};
}

float BooleanItem::DrawRow(float x, float y) { return DrawValueRow(m_ValueText, x, y); }

// With two states there is no direction, so left and right do the same. True reports the key as
// used.
bool BooleanItem::OnKeyPressed(int key) {
    switch (key) {
        case sf::Keyboard::A:
        case sf::Keyboard::D:
        case sf::Keyboard::Space:
        case sf::Keyboard::Return:
        case sf::Keyboard::Tab:
        case sf::Keyboard::Left:
        case sf::Keyboard::Right: Toggle(); return true;
        default: return false;
    }
}

bool BooleanItem::OnAction(const ControllerEvent& event) {
    // Releases are ignored, so a press and its release toggle once, not twice.
    if (event.released) return false;
    switch (event.button) {
        case 2:
        case 10:
        case 11:
        case 16:
        case 17: Toggle(); return true;
        default: return false;
    }
}

void BooleanItem::NarrateValue() { Narrator::Get().Narrate(m_Value ? "checked" : "not checked", false, true, false); }

// A checked row reads as its label, then "checkbox, checked", the help part and the toggle hint.
std::string BooleanItem::GetNarrationText() const {
    return SpokenLabel() + " checkbox" + (m_Value ? ", checked" : ", not checked") + HelpPart() +
           ", press [confirmbutton] to toggle";
}

/*
 * Keeps a whole number in a menu row and steps it with wrap-around. Keys, pad buttons and Change
 * all end in Decrement or Increment, which set m_Value and hand over to AfterChange for the
 * callbacks, the new text, the sound and the speech. Init and SetValue store the number directly
 * and refresh just the text, without checking it against the range.
 */
#include "ui/IntegerItem.h"

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "ui/Menu.h"
#include "ui/Narrator.h"

void IntegerItem::Init(Menu* menu, const std::string& label, const std::string& help, int value, int minimum,
                       int maximum, ChangeCallback callback, void* context) {
    MenuItem::Init(menu, label, help, callback, context);
    m_Value = value;
    m_Minimum = minimum;
    m_Maximum = maximum;
    RefreshValueText();
}

void IntegerItem::InitWithCallback(Menu* menu, const std::string& label, const std::string& help, int value,
                                   int minimum, int maximum, std::function<void(int)> onChange) {
    // Init gets no plain callback, so changes reach onChange alone; the row is added last, when
    // its text and callback are ready.
    Init(menu, label, help, value, minimum, maximum, nullptr, nullptr);
    m_OnChange = std::move(onChange);
    if (menu) menu->AddItem(this);
}

void IntegerItem::SetValue(int value) {
    m_Value = value;
    RefreshValueText();
}

// Stepped in 64 bits, so a step past the int range wraps instead of overflowing.
// A stored value outside the range steps back into it (the nearer end).
void IntegerItem::Decrement() {
    // With a range of 0 to 10 and a step of 3, 2 gives -1 and wraps to 10; the overshoot is not
    // carried over. A stored 15 becomes 10 at once.
    const int64_t next = static_cast<int64_t>(m_Value) - m_Step;
    m_Value = m_Value > m_Maximum ? m_Maximum : next < m_Minimum ? m_Maximum : static_cast<int32_t>(next);
    AfterChange();
}

void IntegerItem::Increment() {
    const int64_t next = static_cast<int64_t>(m_Value) + m_Step;
    m_Value = m_Value < m_Minimum ? m_Minimum : next > m_Maximum ? m_Minimum : static_cast<int32_t>(next);
    AfterChange();
}

void IntegerItem::AfterChange() {
    // The callbacks run before the text and speech, so a value they correct through SetValue is
    // the one shown and spoken.
    if (m_ChangeCallback) m_ChangeCallback(m_ChangeCallbackContext, this);
    if (m_OnChange) m_OnChange(m_Value);
    RefreshValueText();
    PlaySettingAdjust();
    NarrateValue();
}

void IntegerItem::RefreshValueText() {
    const auto rows = LockRows();
    PrepareValueText(m_ValueText, m_ScaleMode);
    std::ostringstream text;
    // Hex output prints a negative number as its unsigned bit pattern, so -1 shows as FFFFFFFF;
    // 255 shows as FF once upper-cased below.
    if (m_Hexadecimal)
        text << std::hex << m_Value;
    else
        text << m_Value;
    if (m_Percent) text << "%";
    std::string value = text.str();
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    m_ValueText.SetString(value);
}

bool IntegerItem::OnKeyPressed(int key) {
    if (key == sf::Keyboard::A || key == sf::Keyboard::Left) {
        Decrement();
        return true;
    }
    if (key == sf::Keyboard::D || key == sf::Keyboard::Right) {
        Increment();
        return true;
    }
    return false;
}

bool IntegerItem::OnAction(const ControllerEvent& event) {
    if (event.released) return false;
    if (event.button == 10 || event.button == 16) {
        Decrement();
        return true;
    }
    if (event.button == 11 || event.button == 17) {
        Increment();
        return true;
    }
    return false;
}

void IntegerItem::Change(bool towardsLeft) {
    if (towardsLeft)
        Decrement();
    else
        Increment();
}

// Speaks decimal even when the row shows hexadecimal: FF is read as 255.
void IntegerItem::NarrateValue() { Narrator::Get().Narrate(std::to_string(m_Value), false, true, false); }

// The value is followed by ", " and the help part begins with one too: a row
// without help reads "..., , press left and right to change".
std::string IntegerItem::GetNarrationText() const {
    return SpokenLabel() + ", value " + std::to_string(m_Value) + ", " + HelpPart() +
           ", press left and right to change";
}

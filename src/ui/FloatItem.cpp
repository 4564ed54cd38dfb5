/*
 * Holds a float that is stepped, typed or set from code, and keeps its displayed text in line with
 * it. Steps and accepted typed text end in SetValue, which clamps, refreshes the text under the
 * row lock and then calls m_OnChange. Init, InitWithCallback and the labelled constructor write
 * m_Value directly, so they neither clamp nor notify.
 */
#include "ui/FloatItem.h"

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/Narrator.h"

namespace {

// Default stream formatting gives up to six significant digits without trailing zeros: 0.5 becomes
// "0.5" and 1234567 becomes "1.23457e+06".
std::string StreamForm(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

FloatItem::FloatItem(std::string label, float value, float step, std::function<void()> onChange)
    : MenuItem(std::move(label)), m_Value(value), m_OnChange(std::move(onChange)), m_Step(step) {
    RefreshValueText();
}

void FloatItem::Init(Menu* menu, const std::string& label, const std::string& help, float value,
                     ChangeCallback callback, void* context) {
    MenuItem::Init(menu, label, help, callback, context);
    m_Value = value;
    RefreshValueText();
}

void FloatItem::InitWithCallback(Menu* menu, const std::string& label, const std::string& help, float value,
                                 float step, std::function<void()> onChange) {
    MenuItem::Init(menu, label, help, nullptr, nullptr);
    m_Value = value;
    m_Step = step;
    m_OnChange = std::move(onChange);
    RefreshValueText();
    if (menu) menu->AddItem(this);
}

void FloatItem::SetValue(float value) {
    {
        // The menu draws its rows' value texts under its lock on the render
        // thread; a typed value arrives from the text-entry dialog outside it.
        const auto rows = LockRows();
        m_Value = value;
        if (m_Minimum) m_Value = std::max(m_Value, *m_Minimum);
        // The maximum is applied last, so it wins if the limits cross.
        if (m_Maximum) m_Value = std::min(m_Value, *m_Maximum);
        // Takes the row lock again while it is held here, so that lock must allow the same thread
        // to enter twice.
        RefreshValueText();
    }
    // Called after the lock is released, and also when clamping left the value unchanged.
    if (m_OnChange) m_OnChange();
}

void FloatItem::ApplyTypedText(const std::string& text) {
    float result = 0.0f;
    try {
        result = std::stof(text);
    } catch (const std::invalid_argument&) {
        result = 0.0f;
    } catch (const std::out_of_range&) {
        result = 0.0f;
    }
    // "12abc" gives 12 and "abc" gives 0, both then clamped; "inf" and "nan" parse without an
    // exception but fail this test. Zero needs its own check because it does not count as a normal
    // number.
    if (std::isnormal(result) || result == 0.0f) SetValue(result);
}

void FloatItem::HandleInput() {
    UIBase::HandleInput();
    // The qualified call runs just the base part on the prompt and bypasses any override of its
    // own.
    if (m_Prompt) m_Prompt->UIBase::HandleInput();
}

void FloatItem::Step(float delta) {
    SetValue(m_Value + delta);
    NarrateValue();
}

void FloatItem::RefreshValueText() {
    const auto rows = LockRows();
    PrepareValueText(m_ValueText, m_ScaleMode);
    if (m_ShowAsPercentage) {
        std::ostringstream text;
        // Two fixed decimals, so 0.125 shows as "12.50%", while NarrateValue speaks "12.5%".
        text << std::fixed << std::setprecision(2) << m_Value * 100.0f << "%";
        m_ValueText.SetString(text.str());
    } else {
        m_ValueText.SetString(StreamForm(m_Value));
    }
}

bool FloatItem::OnKeyPressed(int key) {
    if (key == sf::Keyboard::Left) {
        Step(-m_Step);
        return true;
    }
    if (key == sf::Keyboard::Right) {
        Step(m_Step);
        return true;
    }
    // Typed entry; the key counts as handled with or without a prompt.
    if (key == sf::Keyboard::Return) {
        // The callback keeps this row's address, so the row must outlive an open prompt.
        if (m_Prompt)
            m_Prompt->Open("Enter the new value",
                           [this](const std::string& text, bool accepted) {
                               if (accepted) ApplyTypedText(text);
                           },
                           StreamForm(m_Value));
        return true;
    }
    return false;
}

bool FloatItem::OnAction(const ControllerEvent& event) {
    if (event.released) return false;
    if (event.button == 10 || event.button == 16) {
        Step(-m_Step);
        return true;
    }
    if (event.button == 11 || event.button == 17) {
        Step(m_Step);
        return true;
    }
    return false;
}

void FloatItem::NarrateValue() {
    const std::string text = m_ShowAsPercentage ? StreamForm(m_Value * 100.0f) + "%" : StreamForm(m_Value);
    Narrator::Get().Narrate(text, false, true, false);
}

std::string FloatItem::GetNarrationText() const {
    return SpokenLabel() + ", value " + StreamForm(m_Value) + ", " + HelpPart() + ", press left and right to change";
}

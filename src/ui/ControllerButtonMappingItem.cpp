/*
 * Edits one gamepad binding held in m_Button. Return or button 2 makes the row the menu's
 * m_CaptureItem; the next button press then reaches OnAction and is stored, while Escape reaches
 * OnCaptureEvent and cancels. The capture state lives in the menu alone, so a row without a menu
 * cannot start one. Each change of m_Button made here is followed by RefreshValueText, since the
 * drawn text is prepared there.
 */
#include "ui/ControllerButtonMappingItem.h"

#include <SFML/Window/Keyboard.hpp>

#include "core/Controller.h"
#include "ui/ButtonMappingItem.h"
#include "ui/Menu.h"
#include "ui/Narrator.h"

void ControllerButtonMappingItem::Init(Menu* menu, const std::string& label, const std::string& help, int button,
                                       ChangeCallback callback, void* context) {
    MenuItem::Init(menu, label, help.empty() ? "PRESS DELETE OR Y BUTTON TO UNBIND" : help, callback, context);
    m_Button = button;
    PrepareCapturePrompt(m_CapturePromptText, "PRESS THE NEW BUTTON OR PRESS [BACK] TO CANCEL");
    RefreshValueText();
}

bool ControllerButtonMappingItem::IsCapturing() const { return m_Menu && m_Menu->m_CaptureItem == this; }

void ControllerButtonMappingItem::RefreshValueText() {
    const auto rows = LockRows();
    PrepareValueText(m_ValueText, 1);
    const sf::Color color = m_Button == 24 ? sf::Color(85, 85, 85, 255) : sf::Color::White;
    m_ValueText.SetColors(color, m_ValueText.m_OutlineColor);
    m_ValueText.SetString(Controller::ButtonDisplayName(m_Button));
}

void ControllerButtonMappingItem::AfterLayout() {
    if (IsCapturing()) DrawCaptureOverlay(m_CapturePromptText);
}

void ControllerButtonMappingItem::StartCapture(const char* narration) {
    if (!m_Menu) return;
    m_Menu->m_CaptureItem = this;
    Narrator::Get().Narrate(narration, false, true, false);
    PlaySettingAdjust();
}

void ControllerButtonMappingItem::Unbind() {
    m_Button = 24;
    RefreshValueText();
    if (m_Menu) m_Menu->NarrateSelection();
    PlaySettingAdjust();
}

void ControllerButtonMappingItem::EndCapture() {
    if (!m_Menu) return;
    m_Menu->m_CaptureItem = nullptr;
    m_Menu->NarrateSelection();
}

bool ControllerButtonMappingItem::OnKeyPressed(int key) {
    // While capturing, Return and Delete must not restart the capture or unbind, so keys are left
    // to OnCaptureEvent.
    if (IsCapturing()) return false;
    if (key == sf::Keyboard::Return) {
        StartCapture("Press the new button, or back button to cancel");
        return true;
    }
    if (key == sf::Keyboard::Delete) {
        Unbind();
        return true;
    }
    return false;
}

void ControllerButtonMappingItem::OnCaptureEvent(const sf::Event& event) {
    if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) EndCapture();
}

bool ControllerButtonMappingItem::OnAction(const ControllerEvent& event) {
    // Ignoring releases matters after button 2 starts a capture: letting it go would otherwise
    // bind button 2 at once.
    if (event.released) return false;
    // Tested before buttons 2 and 5, so that both can be bound: pressing 5 here stores 5 instead
    // of unbinding.
    if (IsCapturing()) {
        // Button 0 cancels, so it cannot be bound by a capture; the old binding stays and the
        // callback is not called.
        if (event.button != 0) {
            m_Button = event.button;
            // The callback runs with the new m_Button already in place, and the text is refreshed
            // after it.
            if (m_ChangeCallback) m_ChangeCallback(m_ChangeCallbackContext, this);
            RefreshValueText();
        }
        EndCapture();
        return true;
    }
    if (event.button == 2) {
        StartCapture("Press the new button, or the back button to cancel");
        return true;
    }
    if (event.button == 5) {
        Unbind();
        return true;
    }
    return false;
}

std::string ControllerButtonMappingItem::GetNarrationText() const {
    const std::string bound =
        m_Button > 23 ? ", not bound" : std::string(", bound to ") + Controller::ButtonDisplayName(m_Button);
    return SpokenLabel() + " button mapping" + bound +
           ", press [confirmbutton] to change, press [unbindbutton] to unbind";
}

/*
 * Lets the player rebind a key from a menu row. Return makes the row its menu's m_CaptureItem, and
 * that pointer is the whole capture state: IsCapturing compares against it, AfterLayout draws the
 * overlay while it is set, and EndCapture clears it. OnCaptureEvent turns the events that follow
 * into a binding, reports it and ends the capture.
 */
#include "ui/ButtonMappingItem.h"

#include <SFML/Window/Keyboard.hpp>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "ui/Menu.h"
#include "ui/Narrator.h"

namespace {

bool IsModifier(int key) {
    return key == sf::Keyboard::LControl || key == sf::Keyboard::LShift || key == sf::Keyboard::LAlt ||
           key == sf::Keyboard::RControl || key == sf::Keyboard::RShift || key == sf::Keyboard::RAlt;
}

}  // namespace

void PrepareCapturePrompt(RenderText& prompt, const std::string& text) {
    Game* game = Game::Get();
    prompt.SetFont(game ? &game->m_FontRajdhaniBold : nullptr, 0.02f, 1);
    prompt.m_Centered = true;
    prompt.SetString(text);
}

void DrawCaptureOverlay(RenderText& prompt) {
    Game* game = Game::Get();
    if (!game) return;
    const float w = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float h = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    const float area = static_cast<float>(game->m_LayoutWidth.load(std::memory_order_relaxed));
    game->SetPackedColor(0, 0, 0, 204);
    // Centres a panel of three quarters of the layout width in the window. With w = 1920 and area
    // = 1440, x is 180 + 240 = 420 and the width 1080, leaving 420 on the right as well. The cast
    // drops any fraction of a pixel from x.
    const ScreenRect panel{static_cast<float>(static_cast<int>(0.125f * area + (w - area) / 2.0f)), 0.25f * h,
                           0.75f * area, 0.5f * h};
    DrawFilledRect(*game, nullptr, panel);
    prompt.Draw(0.0f, 0.475f, 1.0f);
}

void ButtonMappingItem::Init(Menu* menu, const std::string& label, const std::string& help,
                             const KeyBinding& binding, ChangeCallback callback, void* context) {
    MenuItem::Init(menu, label, help, callback, context);
    m_Binding = binding;
    PrepareCapturePrompt(m_CapturePromptText, "PRESS THE NEW KEY OR [DELETE] TO CANCEL");
    RefreshValueText();
}

// Since the menu holds a single pointer, at most one of its rows can be capturing.
bool ButtonMappingItem::IsCapturing() const { return m_Menu && m_Menu->m_CaptureItem == this; }

void ButtonMappingItem::RefreshValueText() {
    const auto rows = LockRows();
    PrepareValueText(m_ValueText, 1);
    // A key of -1 means unbound and is shown in dark grey. The outline colour is passed back
    // unchanged.
    const sf::Color color = m_Binding.key == -1 ? sf::Color(85, 85, 85, 255) : sf::Color::White;
    m_ValueText.SetColors(color, m_ValueText.m_OutlineColor);
    m_ValueText.SetString(m_Binding.ToString(false));
}

void ButtonMappingItem::AfterLayout() {
    if (IsCapturing()) DrawCaptureOverlay(m_CapturePromptText);
}

bool ButtonMappingItem::OnKeyPressed(int key) {
    // Return is refused during a capture, so it cannot start a second one, and a row without a
    // menu has nowhere to keep the state.
    if (key != sf::Keyboard::Return || IsCapturing() || !m_Menu) return false;
    m_Menu->m_CaptureItem = this;
    Narrator::Get().Narrate("Press the new button, or the delete key to cancel", false, true, false);
    PlaySettingAdjust();
    return true;
}

void ButtonMappingItem::EndCapture() {
    if (!m_Menu) return;
    // Cleared before the narration, so the row is already out of capture when the selection is
    // read out.
    m_Menu->m_CaptureItem = nullptr;
    m_Menu->NarrateSelection();
}

// The modifiers come from the event: the input thread stamps each key with the
// modifiers held at that moment.
void ButtonMappingItem::OnCaptureEvent(const sf::Event& event) {
    if (event.type == sf::Event::KeyPressed) {
        const int code = event.key.code;
        // Tested before anything is stored, so cancelling keeps the old binding. It also means
        // that Delete itself cannot be bound.
        if (code == sf::Keyboard::Delete) {
            EndCapture();
            return;
        }
        // A modifier press only waits, as it may begin a combination: Ctrl then K stores K with
        // ctrl set, while Ctrl pressed and let go reaches the release branch and binds Ctrl.
        if (IsModifier(code)) return;
        m_Binding.key = code;
        m_Binding.ctrl = event.key.control;
        m_Binding.shift = event.key.shift;
        m_Binding.alt = event.key.alt;
    } else if (event.type == sf::Event::KeyReleased && IsModifier(event.key.code)) {
        m_Binding.key = event.key.code;
    } else {
        // Other events, such as the release of an ordinary key, leave the capture running.
        return;
    }
    // The callback finds the new binding in m_Binding, with the capture still open. EndCapture
    // comes last, so the selection is narrated after the change.
    if (m_ChangeCallback) m_ChangeCallback(m_ChangeCallbackContext, this);
    RefreshValueText();
    EndCapture();
}

// An unbound row says "not bound" in place of the key's name.
std::string ButtonMappingItem::GetNarrationText() const {
    const std::string bound = m_Binding.key == -1 ? ", not bound" : ", bound to " + m_Binding.ToString(false);
    return SpokenLabel() + " key mapping" + bound + ", press [confirmbutton] to change";
}

/*
 * Shows which key, controller button or mouse slot triggers something, matching the input device
 * used last. SetLayout stores fixed bindings, whereas SetAction looks them up and remembers the
 * action so that Draw can follow later rebinding. The layout and the cached key text are guarded
 * by m_Mutex. Methods ending in Locked expect the caller to hold it, and the public ones take it
 * before calling them.
 */
#include "ui/ButtonPrompt.h"

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "graphics/Bitmap.h"
#include "library/DrawOutlinedBox.h"

void ButtonPrompt::SetLayout(const ScreenRect& rect, int controllerButton, const KeyBinding& key, int mouseSlot,
                             int scaleMode) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    SetLayoutLocked(rect, controllerButton, key, mouseSlot, scaleMode);
}

// Draw gets here through FollowBindingsLocked with the mutex already held; locking again would be
// an error, as std::mutex is not recursive.
void ButtonPrompt::SetLayoutLocked(const ScreenRect& rect, int controllerButton, const KeyBinding& key,
                                   int mouseSlot, int scaleMode) {
    m_Rect = rect;
    m_ControllerButton = controllerButton;
    m_KeyBinding = key;
    m_MouseSlot = mouseSlot;
    m_ScaleMode = scaleMode;
    // Tried at each layout until a font is set, then left alone.
    if (!m_KeyText.m_Font) {
        Game* game = Game::Get();
        m_KeyText.SetFont(game ? &game->m_FontRobotoMonoLight : nullptr, rect.h, scaleMode);
    }
    // Layouts lay prompts out every frame: the text is only rebuilt for a new key.
    if (!m_KeyTextSet || !(key == m_KeyTextBinding)) {
        m_KeyText.SetString(ToUpper(key.ToString(false)));
        m_KeyTextBinding = key;
        m_KeyTextSet = true;
    }
}

void ButtonPrompt::SetAction(const ScreenRect& rect, int action, int scaleMode) {
    m_Action = action;
    Game* game = Game::Get();
    if (!game) return;
    SetLayout(rect, game->GetControllerBinding(action), game->GetKeyBinding(action),
              Game::MouseBindingForAction(action), scaleMode);
}

// On the keyboard (device 0) the prompt is as wide as its key text, so the width changes with the
// binding. Otherwise the glyph fills the rectangle given at layout.
float ButtonPrompt::GetWidthLocked() const {
    Game* game = Game::Get();
    if (game && game->m_LastInputDevice.load(std::memory_order_relaxed) == 0) return m_KeyText.GetNormalizedWidth();
    return m_Rect.w;
}

float ButtonPrompt::GetWidth() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return GetWidthLocked();
}

// A prompt whose action is kNoAction keeps the bindings it was given. For others the current
// bindings are compared with the stored ones, and a new layout with the same rectangle and scale
// mode is made only if one differs.
void ButtonPrompt::FollowBindingsLocked() {
    Game* game = Game::Get();
    if (!game || m_Action == kNoAction) return;
    const int button = game->GetControllerBinding(m_Action);
    const KeyBinding key = game->GetKeyBinding(m_Action);
    const int slot = Game::MouseBindingForAction(m_Action);
    if (button != m_ControllerButton || !(key == m_KeyBinding) || slot != m_MouseSlot)
        SetLayoutLocked(m_Rect, button, key, slot, m_ScaleMode);
}

void ButtonPrompt::Draw(float alpha) {
    Game* game = Game::Get();
    if (!game) return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    FollowBindingsLocked();
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    switch (game->m_LastInputDevice.load(std::memory_order_relaxed)) {
        case 0: {
            const float w = m_KeyText.GetWidthInMode(m_ScaleMode);
            // The frame takes its width from the key text, not from m_Rect, so it fits long key
            // names.
            ScreenRect frame = MakeScreenRect(m_ScaleMode, m_Rect.x, m_Rect.y, w, m_Rect.h);
            const float d = 0.005f * H;
            // At a window height of 1000, d is 5: the frame starts 2.5 pixels further left and up,
            // is 5 taller and 10 wider. That leaves 2.5 pixels above, below and on the left, and
            // 7.5 on the right.
            frame = ScreenRect{frame.x - d / 2, frame.y - d / 2, frame.w + d + d, frame.h + d};
            DrawOutlinedBox(frame, alpha, m_Color);
            // m_Color holds red in its highest byte and alpha in its lowest: 0xFF8000FF gives 255,
            // 128, 0, 255. The text's outline is fully transparent.
            const sf::Color colour((m_Color >> 24) & 0xFFu, (m_Color >> 16) & 0xFFu, (m_Color >> 8) & 0xFFu,
                                   m_Color & 0xFFu);
            m_KeyText.SetColors(colour, sf::Color(0, 0, 0, 0));
            m_KeyText.Draw(m_Rect.x, m_Rect.y, alpha);
            return;
        }
        case 1: {
            // Keeps the glyph index within 0 to 21; a button outside that range, such as a
            // negative one, draws nothing.
            if (m_ControllerButton < 0 || m_ControllerButton > 21) return;
            Bitmap* glyph = game->m_SmallGamepadGlyphs[m_ControllerButton];
            if (!glyph) return;
            const ScreenRect r = MakeScreenRectFromRect(m_ScaleMode, m_Rect);
            // The glyph grows by the same margin on all sides: 2.5 pixels each at a window height
            // of 1000.
            const float m = 0.005f * H;
            glyph->Draw(ScreenRect{r.x - m / 2, r.y - m / 2, r.w + m, r.h + m}, alpha, 0, 0);
            return;
        }
        case 2: {
            // The same guard for the mouse slot, whose glyph indices run from 0 to 14.
            if (m_MouseSlot < 0 || m_MouseSlot > 14) return;
            Bitmap* glyph = game->m_ArcadeGlyphs[m_MouseSlot];
            if (!glyph) return;
            const ScreenRect r = MakeScreenRectFromRect(m_ScaleMode, m_Rect);
            const float m = 0.005f * H;
            glyph->Draw(ScreenRect{r.x - m / 2, r.y - m / 2, r.w + m, r.h + m}, alpha, 1, 0);
            return;
        }
        // Any other device value shows no prompt.
        default: return;
    }
}

// This and the getters below return copies made under the lock, so the caller's value stays whole
// while another thread lays the prompt out again. Two separate calls may still straddle a new
// layout.
std::string ButtonPrompt::GetKeyText() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_KeyText.GetString();
}

KeyBinding ButtonPrompt::GetKeyBinding() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_KeyBinding;
}

int ButtonPrompt::GetControllerButton() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ControllerButton;
}

int ButtonPrompt::GetMouseSlot() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MouseSlot;
}

ScreenRect ButtonPrompt::GetRect() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rect;
}

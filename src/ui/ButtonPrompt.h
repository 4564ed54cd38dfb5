#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "core/InputBindings.h"
#include "graphics/RenderText.h"
#include "graphics/ScreenRect.h"

// The input hint of a game action or button: the framed key name on the keyboard,
// the button picture on a gamepad or arcade controller, whichever was used last.
// A prompt bound to an action follows rebinding by itself when drawn.
// Main thread lays it out, the render thread draws and may re-lay it out: the
// bindings and the key text sit under the prompt's mutex.
class ButtonPrompt {
public:
    // 14: no action; the prompt shows what SetLayout gave it.
    static constexpr int kNoAction = 14;

    void SetLayout(const ScreenRect& rect, int controllerButton, const KeyBinding& key, int mouseSlot,
                   int scaleMode);
    void SetAction(const ScreenRect& rect, int action, int scaleMode);
    // The key text's width (keyboard last used) or the glyph width, in window heights.
    float GetWidth();
    // Render thread.
    void Draw(float alpha);

    // Copies for tests and callers that show the binding elsewhere.
    std::string GetKeyText();
    KeyBinding GetKeyBinding();
    int GetControllerButton();
    int GetMouseSlot();
    ScreenRect GetRect();

    // Not under the mutex: set once by the owner before drawing.
    int m_Action = kNoAction;
    // 0xRRGGBBAA of the key text and its frame.
    uint32_t m_Color = 0xFFFFFFFFu;

private:
    void SetLayoutLocked(const ScreenRect& rect, int controllerButton, const KeyBinding& key, int mouseSlot,
                         int scaleMode);
    float GetWidthLocked() const;
    // Step one of a draw: the action's current bindings.
    void FollowBindingsLocked();

    std::mutex m_Mutex;
    RenderText m_KeyText;
    int m_ControllerButton = 24;
    int m_MouseSlot = -1;
    KeyBinding m_KeyBinding;
    ScreenRect m_Rect;
    int m_ScaleMode = 2;
    // The binding the key text was made from.
    KeyBinding m_KeyTextBinding;
    bool m_KeyTextSet = false;
};

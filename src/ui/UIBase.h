#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "core/InputEvents.h"
#include "core/RelaxedValue.h"
#include "graphics/ScreenRect.h"

// An input record a widget has used up: one past SFML's last event type, so no
// later reader of the frame's event list matches it.
constexpr int HandledEventType = 24;

// SetRect's mode that keeps the widget's current scale mode.
constexpr int kKeepScaleMode = 4;

// The base of every on-screen widget. Widgets are owned by the screens, dialogs
// and menus that make them; the base never owns another widget. Input arrives on
// the main thread; the render thread draws and reads hovered and pressed.
class UIBase {
public:
    UIBase();
    virtual ~UIBase();
    // The registry lists widgets by address: a copy would be a second widget.
    UIBase(const UIBase&) = delete;
    UIBase& operator=(const UIBase&) = delete;

    virtual void SetUp() {}
    // Hover and left-button handling; overrides call it first.
    virtual void HandleInput();
    // Menus draw their rows from this point.
    virtual void DrawAt(float x, float y) {
        (void)x;
        (void)y;
    }
    // Widgets that draw themselves at their own rectangle.
    virtual void Draw() {}
    // True: the press or release is used up (its type becomes HandledEventType).
    virtual bool OnMousePressed() { return false; }
    virtual bool OnMouseReleased() { return false; }
    virtual void OnHoverEnter() {}

    // Stores the rectangle; kKeepScaleMode keeps the scale mode, any other value replaces it.
    ScreenRect SetRect(const ScreenRect& rect, int mode);
    // A copy of the rectangle: menus set their rows' rectangles while the render
    // thread draws them, and the hover test reads them on the main thread.
    ScreenRect GetRect() const;
    void SetScaleMode(int mode) { m_ScaleMode = mode; }
    void InvokeSetUp() { SetUp(); }

    // Own flag AND-ed over the parent chain.
    bool IsEnabled() const;
    // Every ancestor is enabled (true without a parent).
    bool IsParentChainEnabled() const { return !m_Parent || m_Parent->IsEnabled(); }
    // Without modal focus the active flag; with it, whether this widget or an
    // ancestor holds the focus.
    bool IsActive() const;
    // Two-player ownership of pad events and of the keyboard (always player 0).
    bool AcceptsEvent(const ControllerEvent& event) const;
    bool AcceptsPlayerOne() const;

    // The mouse in window pixels; false when there is no pointer to ask.
    static bool GetMousePositionInWindow(int& x, int& y);

    UIBase* m_Parent = nullptr;
    // In the units of m_ScaleMode (0 pixels, 1 widths of the 16:10 area, 2 window
    // heights from its left edge, 3 window widths; y and h in window heights).
    // Through SetRect and GetRect, under m_RectMutex.
    ScreenRect m_Rect;
    mutable std::mutex m_RectMutex;
    // Set with the rectangle (menus lay out their rows on the render thread)
    // and read by the hover test on the main thread.
    RelaxedValue<int> m_ScaleMode = 2;
    // Screens that switch their corner buttons by what they draw set it on the
    // render thread while the main thread's input reads it.
    RelaxedValue<bool> m_Active = true;
    // Shown or hidden on the main thread (a menu bar opening a drop-down) while
    // the render thread's drawing asks it along the parent chain.
    RelaxedValue<bool> m_Enabled = true;
    // Read by drawing code on the render thread.
    std::atomic<bool> m_Hovered{false};
    std::atomic<bool> m_Pressed{false};
    // Set only on widgets that belong to one of two local players.
    std::optional<int32_t> m_PlayerIndex;

protected:
    // The rectangle the pointer is tested against: a locked copy, as menus and
    // layouts move their widgets on the render thread.
    virtual ScreenRect GetHitRect() const { return GetRect(); }
};

// Every live widget in construction order. Dialog widgets come and go on the
// render thread while the main thread builds screens: take the mutex.
extern std::vector<UIBase*> g_AllUIElements;
extern std::mutex g_AllUIElementsMutex;
// The last entry holds modal focus; owns nothing. The main thread changes it and
// the render thread asks who has focus (the editor's menu bar): the functions
// below take the mutex.
extern std::vector<UIBase*> g_ModalFocusStack;
extern std::mutex g_ModalFocusMutex;

// The main loop, once per iteration: the next widget to ask for the pointer
// queries the window system again; the others of the iteration share that read.
void ForgetPointerRead();

UIBase* GetModalFocus();
// Push appends unless the widget is already the top; pop removes every entry of it.
void SetModalFocus(UIBase* widget, bool push);
bool IsInModalFocusStack(const UIBase* widget);
// Hovered widgets that are shown (enabled through their parent chain), in registry order.
std::vector<UIBase*> GetHoveredUIElements();

/*
 * Gives widgets their registration, rectangle access, enabled and active rules, mouse handling and
 * modal focus. HandleInput first checks that the widget may react at all, then compares the
 * pointer with the hit rectangle, and last walks the frame's events for left presses and releases,
 * marking those a handler uses up. The pointer position comes from one shared read that lasts
 * until ForgetPointerRead. The registry, the focus stack, the pointer read and each rectangle have
 * a mutex of their own.
 */
#include "ui/UIBase.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>

#include "core/Game.h"
#include "platform/MousePosition.h"
#include "platform/RawMouse.h"

std::vector<UIBase*> g_AllUIElements;
std::mutex g_AllUIElementsMutex;
std::vector<UIBase*> g_ModalFocusStack;
std::mutex g_ModalFocusMutex;

UIBase::UIBase() {
    std::lock_guard<std::mutex> lock(g_AllUIElementsMutex);
    g_AllUIElements.push_back(this);
}

UIBase::~UIBase() {
    std::lock_guard<std::mutex> lock(g_AllUIElementsMutex);
    // The address has to leave the registry here, or GetHoveredUIElements would follow a pointer
    // to a destroyed widget.
    g_AllUIElements.erase(std::remove(g_AllUIElements.begin(), g_AllUIElements.end(), this), g_AllUIElements.end());
}

ScreenRect UIBase::SetRect(const ScreenRect& rect, int mode) {
    std::lock_guard<std::mutex> lock(m_RectMutex);
    m_Rect = rect;
    if (mode != kKeepScaleMode) m_ScaleMode = mode;
    return m_Rect;
}

ScreenRect UIBase::GetRect() const {
    std::lock_guard<std::mutex> lock(m_RectMutex);
    return m_Rect;
}

bool UIBase::IsEnabled() const {
    // The question climbs parent by parent, so one disabled ancestor at any height disables the
    // widget.
    if (m_Parent && !m_Parent->IsEnabled()) return false;
    return m_Enabled;
}

bool UIBase::IsActive() const {
    const UIBase* top = GetModalFocus();
    if (!top) return m_Active;
    // While something holds modal focus m_Active is not consulted: a child of the focused dialog
    // is active even with its flag off, and a widget outside it is not.
    for (const UIBase* w = this; w; w = w->m_Parent)
        if (w == top) return true;
    return false;
}

bool UIBase::AcceptsEvent(const ControllerEvent& event) const {
    const Game* game = Game::Get();
    if (!m_PlayerIndex || !game || game->m_NumPlayers == 1) return true;
    // In a two-player game a pad that is not player two's counts as player 0's.
    const int player = game->IsPlayerTwoDevice(event.pad) ? 1 : 0;
    return player == *m_PlayerIndex;
}

bool UIBase::AcceptsPlayerOne() const {
    const Game* game = Game::Get();
    if (!m_PlayerIndex || !game || game->m_NumPlayers == 1) return true;
    return *m_PlayerIndex == 0;
}

namespace {

// One X round trip per main-loop iteration, shared by every widget; the render
// thread's menus read the same one.
struct PointerRead {
    // Held during the query too, so a second thread waits for the result instead of asking again.
    std::mutex mutex;
    // Set after a failed query as well, with valid false, so a failure is also kept until the next
    // ForgetPointerRead.
    bool taken = false;
    bool valid = false;
    int x = 0;
    int y = 0;
};
PointerRead g_PointerRead;

}  // namespace

void ForgetPointerRead() {
    std::lock_guard<std::mutex> lock(g_PointerRead.mutex);
    // The old position stays in place but is not used, because the next reader overwrites it
    // first.
    g_PointerRead.taken = false;
}

bool UIBase::GetMousePositionInWindow(int& x, int& y) {
    Game* game = Game::Get();
    if (game && game->m_Window) {
        std::lock_guard<std::mutex> lock(g_PointerRead.mutex);
        if (!g_PointerRead.taken) {
            platform::PointerPosition pointer;
            g_PointerRead.valid =
                platform::QueryPointer(static_cast<unsigned long>(game->m_Window->getSystemHandle()), pointer);
            g_PointerRead.x = pointer.windowX;
            g_PointerRead.y = pointer.windowY;
            g_PointerRead.taken = true;
        }
        if (!g_PointerRead.valid) return false;
        x = g_PointerRead.x;
        y = g_PointerRead.y;
        return true;
    }
    // Without a window the pointer source's own coordinates count (tests set them).
    return platform::CurrentMousePosition().GetPosition(x, y);
}

void UIBase::HandleInput() {
    Game* game = Game::Get();
    if (!IsActive() || !game || !game->m_MouseActive.load(std::memory_order_relaxed) ||
        !game->m_WindowHasFocus.load(std::memory_order_relaxed) || !IsParentChainEnabled() || !m_Enabled) {
        // Clearing both flags also drops a half-finished click: a press made before the window
        // lost focus cannot complete after it returns.
        m_Hovered = false;
        m_Pressed = false;
        return;
    }
    int mx = 0, my = 0;
    bool inside = false;
    if (GetMousePositionInWindow(mx, my)) {
        // The pointer is in window pixels, so the rectangle is converted from its scale mode
        // before the comparison.
        const ScreenRect r = MakeScreenRectFromRect(m_ScaleMode, GetHitRect());
        const float fx = static_cast<float>(mx), fy = static_cast<float>(my);
        // Both edges count as inside: at x 10 with width 100, pixels 10 to 110 hit, so touching
        // widgets share their common edge.
        inside = r.x <= fx && fx <= r.x + r.w && r.y <= fy && fy <= r.y + r.h;
    }
    if (inside) {
        // exchange returns the previous state, so OnHoverEnter runs once per entry and not every
        // frame.
        const bool was = m_Hovered.exchange(true);
        if (!was) OnHoverEnter();
    } else {
        m_Hovered = false;
    }
    // By index: a handler may add to the list.
    std::vector<sf::Event>& events = game->m_FrameEvents;
    for (size_t i = 0; i < events.size(); ++i) {
        sf::Event& e = events[i];
        // Presses and releases are judged by this frame's pointer position, not by the coordinates
        // stored in the event.
        if (e.type == sf::Event::MouseButtonPressed && e.mouseButton.button == sf::Mouse::Left && m_Hovered) {
            m_Pressed = true;
            // Indexed anew instead of through e: if the handler added an event, the vector may
            // have moved and e would dangle.
            if (OnMousePressed()) events[i].type = static_cast<sf::Event::EventType>(HandledEventType);
        } else if (e.type == sf::Event::MouseButtonReleased && e.mouseButton.button == sf::Mouse::Left &&
                   m_Hovered && m_Pressed) {
            m_Pressed = false;
            if (OnMouseReleased()) events[i].type = static_cast<sf::Event::EventType>(HandledEventType);
        }
    }
    // Leaving the widget cancels the click: press, a frame outside, then return and release does
    // nothing.
    if (!m_Hovered) m_Pressed = false;
}

UIBase* GetModalFocus() {
    std::lock_guard<std::mutex> lock(g_ModalFocusMutex);
    return g_ModalFocusStack.empty() ? nullptr : g_ModalFocusStack.back();
}

void SetModalFocus(UIBase* widget, bool push) {
    std::lock_guard<std::mutex> lock(g_ModalFocusMutex);
    if (push) {
        // Only the top is compared, so pushing A, B, A gives three entries; removing A then leaves
        // B on top.
        if (g_ModalFocusStack.empty() || g_ModalFocusStack.back() != widget) g_ModalFocusStack.push_back(widget);
        return;
    }
    g_ModalFocusStack.erase(std::remove(g_ModalFocusStack.begin(), g_ModalFocusStack.end(), widget),
                            g_ModalFocusStack.end());
}

bool IsInModalFocusStack(const UIBase* widget) {
    std::lock_guard<std::mutex> lock(g_ModalFocusMutex);
    return std::find(g_ModalFocusStack.begin(), g_ModalFocusStack.end(), widget) != g_ModalFocusStack.end();
}

std::vector<UIBase*> GetHoveredUIElements() {
    std::vector<UIBase*> hovered;
    // Held for the whole walk, so a widget's destructor waits until its flags have been read.
    std::lock_guard<std::mutex> lock(g_AllUIElementsMutex);
    for (UIBase* w : g_AllUIElements)
        if (w->m_Hovered && w->m_Enabled && w->IsParentChainEnabled()) hovered.push_back(w);
    return hovered;
}

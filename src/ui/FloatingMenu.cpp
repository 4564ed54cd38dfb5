/*
 * Passes input straight to the visible rows of a menu; while m_Enabled is false it draws nothing
 * and does no more than the base UI's input step.
 */
#include "ui/FloatingMenu.h"

#include <mutex>

#include "ui/MenuItem.h"

FloatingMenu::FloatingMenu(float lineHeight, int scaleMode) : Menu(lineHeight, scaleMode) { m_Enabled = false; }

void FloatingMenu::HandleInput() {
    UIBase::HandleInput();
    if (!m_Enabled) return;
    // By index: a row's action may rebuild the list.
    for (size_t i = 0; i < m_Items.size(); ++i) {
        MenuItem* item = m_Items[i];
        if (item->m_Hidden.load(std::memory_order_relaxed)) {
            // A hidden row gets no input of its own, so stale flags are cleared here.
            item->m_Hovered = false;
            item->m_Pressed = false;
            continue;
        }
        item->HandleInput();
    }
}

void FloatingMenu::DrawAt(float x, float y) {
    if (!m_Enabled) return;
    Menu::DrawAt(x, y);
}

std::shared_ptr<FloatingMenu> MakeFloatingMenu(float lineHeight, int scaleMode) {
    return std::make_shared<FloatingMenu>(lineHeight, scaleMode);
}

/*
 * The hover outline appears only while the button is active and m_MouseActive is set.
 */
#include "ui/InvisibleUIButton.h"

#include "core/Game.h"

void InvisibleUIButton::Draw() {
    Game* game = Game::Get();
    if (!game || !m_Hovered || !IsActive() || !game->m_MouseActive.load(std::memory_order_relaxed)) return;
    DrawHoverOutline(1.0f);
}

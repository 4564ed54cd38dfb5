#include "screens/TitleScreen.h"

#include <SFML/Window/Event.hpp>

#include "core/Game.h"
#include "ui/UIBase.h"

void TitleScreen::Update() {
    Game& game = *Game::Get();
    if (GetModalFocus()) return;
    for (const sf::Event& event : game.m_FrameEvents) {
        if (event.type != sf::Event::KeyPressed || event.key.code != sf::Keyboard::F11) continue;
        game.m_Fullscreen = !game.m_Fullscreen;
        game.ChangeVideoSettings();
        return;
    }
}

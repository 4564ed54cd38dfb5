#include "story/DialogScreen.h"

#include "core/Game.h"

void DialogScreen::Update() {
    // No story lines yet: nothing to play.
    if (Game* game = Game::Get()) game->ReturnToMenus(true);
}

void DialogScreen::LoadPortraits() {}

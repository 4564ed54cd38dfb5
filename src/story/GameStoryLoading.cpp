// Story and HUD pieces the loading screens call before their own issues fill
// them: the dialog files, the terminal texts, the mission objectives and the
// controls pictures of a tutorial.
#include "core/Game.h"

void Game::LoadDialogJson() {}

void Game::ClearTerminalTexts() {}

void Game::DrawMissionObjectives(float x, float y) {
    (void)x;
    (void)y;
}

void Game::DrawInputPrompt(int input, float x, float y, float width, float height) {
    (void)input;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
}

void Game::DrawControllerDiagram(uint32_t mask, float x, float y, float width, float height) {
    (void)mask;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
}

// Story pieces the loading screens call before their own issues fill them: the
// dialog files.
#include "core/Game.h"

void Game::LoadDialogJson() {}

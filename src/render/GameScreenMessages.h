#pragma once

class Game;

// Render thread: draws the game's shown messages (newest at the bottom), the
// part of Game::DrawScreenMessages after the queue and the expiry; it needs
// only a current GL context, not a window.
void DrawShownScreenMessages(Game& game);
// Drops the messages' shared vertex list if it is this game's (its GL names go
// with the game's context).
void ForgetScreenMessageBatch(const Game& game);

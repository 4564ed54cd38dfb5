// Draw helpers of the race frame that the screen drawing helpers fill in.
#include "core/Game.h"

void Game::DrawFightBoss(int64_t t) { (void)t; }

void Game::DrawTargetBar(const Car& rig, int64_t t, int lanes) {
    (void)rig;
    (void)t;
    (void)lanes;
}

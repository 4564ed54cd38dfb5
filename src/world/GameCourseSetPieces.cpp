// Set pieces of multi-song courses.
#include "core/Game.h"

void Game::PlaceCourseComboSetPiece(Song* /*song*/, float /*trackParam*/, bool /*force*/) {
    // Songs outside a course have no course piece to place.
}

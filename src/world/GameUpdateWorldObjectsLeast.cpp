// Re-placing on-track scenery over a range of the track.
#include "core/Game.h"

void Game::UpdateWorldObjects(Song* /*song*/, float /*lo*/, float /*hi*/) {
    // No on-track placements are built yet, so there is nothing to re-place.
}

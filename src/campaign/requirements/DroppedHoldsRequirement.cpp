/*
 * Fails on the first dropped hold and grants 2 at the finish.
 */
#include "campaign/requirements/DroppedHoldsRequirement.h"

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

int DroppedHoldsRequirement::Evaluate(Car& rig) {
    const bool dropped = rig.m_Judgements.m_HoldsDropped > 0;
    if (!RelaxedLoad(rig.m_Finished)) return dropped ? -2 : -1;
    const Game* game = Game::Get();
    // Otherwise a drop count of zero would win with holds disabled.
    if (game && game->m_HoldsDisabled) return -2;
    return dropped ? -2 : 2;
}

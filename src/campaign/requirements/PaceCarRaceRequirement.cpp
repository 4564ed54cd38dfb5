/*
 * Finds the pace car among the computer cars and compares its finish with the rig's.
 */
#include "campaign/requirements/PaceCarRaceRequirement.h"

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

int PaceCarRaceRequirement::Evaluate(Car& rig) {
    const Game* game = Game::Get();
    const Car* pace = nullptr;
    if (game)
        for (const Car* rival : game->m_ComputerCars)
            if (rival && rival->m_IsPaceCar) {
                pace = rival;
                break;
            }
    // Without a pace car the objective stays open.
    if (!pace) return -1;
    const bool paceFinished = RelaxedLoad(pace->m_Finished);
    if (RelaxedLoad(rig.m_Finished)) {
        // The rig is home while the pace car still races, so no times need comparing.
        if (!paceFinished) return 2;
        // Song times of the two finishes.
        return RelaxedLoad(rig.m_FinishStamp) < RelaxedLoad(pace->m_FinishStamp) ? 2 : -1;
    }
    return paceFinished ? -2 : -1;
}

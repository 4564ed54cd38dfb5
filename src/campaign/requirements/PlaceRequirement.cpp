/*
 * Turns the final place into a medal, within a limit set at construction. In a death race Update
 * also ends the race for the losing side, whichever crosses the line first.
 */
#include "campaign/requirements/PlaceRequirement.h"

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

int PlaceRequirement::Evaluate(Car& rig) {
    if (!RelaxedLoad(rig.m_Finished)) return -1;
    const int32_t place = RelaxedLoad(rig.m_FinalPlace);
    // Tested first, so a second place under a limit of 1 fails instead of earning 1. Under a limit
    // of 5, places three to five all give 0.
    if (place > m_PlaceLimit) return -2;
    if (place == 1) return 2;
    if (place == 2) return 1;
    return 0;
}

void PlaceRequirement::Update(Car& rig, int64_t t) {
    (void)t;
    Game* game = Game::Get();
    if (!m_DeathRace || !game) return;
    if (rig.m_Finished) {
        // A rig that finished as a wreck does not bring the rivals down.
        if (rig.m_Wrecked) return;
        for (Car* rival : game->m_ComputerCars)
            if (rival && !rival->m_Wrecked) rival->Die();
        return;
    }
    // The rig is still racing here, so one rival home in one piece is enough to lose.
    for (const Car* rival : game->m_ComputerCars)
        if (rival && rival->m_Finished && !rival->m_Wrecked) {
            // The death check ends the rig's race.
            RelaxedStore(rig.m_Health, -100.0f);
            return;
        }
}

std::string PlaceRequirement::ResultText(Car& rig) const {
    static const char* const kPlaces[] = {"did not finish. ",          "finished in first place. ",
                                          "finished in second place. ", "finished in third place. ",
                                          "finished in fourth place. ", "finished in fifth place. ",
                                          "finished in sixth place. ",  "finished in seventh place. ",
                                          "finished in eighth place. ", "finished in ninth place. ",
                                          "finished in tenth place. ",  "finished in eleventh place. "};
    // Place 0 selects the text for not finishing; a place outside the table gives an empty string.
    const int32_t place = rig.m_FinalPlace;
    return place >= 0 && place <= 11 ? kPlaces[place] : std::string();
}

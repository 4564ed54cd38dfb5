#include "race/Car.h"

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "song/Song.h"

int64_t Car::HyperLockoutForLevel(int32_t rigLevel) {
    if (rigLevel <= 0) return 44100;
    if (rigLevel == 1) return 34530;
    if (rigLevel == 2) return 24960;
    return 15434;
}

bool Car::CanPlayNotes(int64_t t, int noteType) const {
    if (t - RelaxedLoad(m_NoteLockStart) < RelaxedLoad(m_NoteLockLength)) return false;
    if (RelaxedLoad(m_Wrecked)) return false;
    Game* game = Game::Get();
    if (game) {
        if (RelaxedLoad(game->m_PracticeMode) && RelaxedLoad(game->m_RestartPointSet) && t_CurrentSong &&
            t < t_CurrentSong->PositionToSamples(game->m_RestartPoint.value))
            return false;
        if (t_CurrentMission && RelaxedLoad(game->m_RaceResult) == -2) return false;
    }
    if (noteType == 9) return true;
    if (t < RelaxedLoad(m_HyperStart) + RelaxedLoad(m_HyperLockout)) return false;
    if (t < RelaxedLoad(m_DedicatedHyperTime) + HyperLockoutForLevel(RelaxedLoad(m_RigLevel))) return false;
    if (t < RelaxedLoad(m_LastWeaponTime) + 88200) return false;
    if (RelaxedLoad(m_BoostHeld)) return false;
    return t - RelaxedLoad(m_BoostEnd) > 88200;
}

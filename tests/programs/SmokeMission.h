#pragma once
// KORVANE_SMOKE_RACE=mission of korvane_smoke: once start-up loading is done it
// makes the "Default" mission KORVANE_SMOKE_MISSION (default "Mission1")
// current at tier 1, prepares its random track and UP NEXT table, hands the
// mission's song at the tier's song difficulty to the song loading screen as
// the mission start will, confirms it (once the file KORVANE_SMOKE_MISSION_HOLD
// names exists, when given) and races with deterministic autoplay. When the
// results screen is current it logs "race smoke mission: result R, earned E,
// credits C, queued Q, place P, rank K" (player 1's place, the tier's rank) and
// quits through m_QuitGame.
#include <string>

class Game;
class MissionNode;

namespace smoke {

// KORVANE_SMOKE_MISSION, or "Mission1".
std::string SmokeMissionName();
// The "Default" mission of that name made current at tier 1, with the player
// rig at the tier's song difficulty; null (logged) when there is none.
MissionNode* MakeSmokeMissionCurrent(Game& game, const std::string& name);
// The mission's song to the song loading screen, as the mission start will.
void LoadSmokeMissionSong(Game& game, MissionNode& mission);
// Autoplay that hits every note the same way in every run; the race start
// switches it off, so it goes on again after every start.
void DeterministicAutoplay();

}  // namespace smoke

int RunMissionSmoke(int argc, char** argv);

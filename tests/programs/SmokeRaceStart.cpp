/*
 * Enters a race without going through menus: once the mode fields are set, the song becomes
 * current and gets its commands before the track is built from it, and the screen is cleared last.
 */
#include "programs/SmokeRaceStart.h"

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "song/Track.h"
#include "ui/Screen.h"
#include "song/Song.h"

namespace smoke {

void PrepareSoloRace(Game& game) {
    game.m_MissionMode = false;
    RelaxedStore(game.m_NumPlayers, int32_t{1});
    game.m_RaceMode = 2;
    game.m_ArcadeRivalCount = 0;
}

void StartRaceOnSong(Game& game, Song& song) {
    t_CurrentSong = &song;
    song.GenerateCommands(false, false);
    game.m_Track->GenerateTrackVertices(&song);
    game.SetCurrentSong(&song);
    game.ResetPlayerCars();
    game.StartSong();
    game.GoToScreen(nullptr);
}

}  // namespace smoke

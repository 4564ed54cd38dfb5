/*
 * Steps the race from waiting to running to paused, one call a frame; m_Song and m_Paused mark the
 * stage.
 */
#include "programs/SmokeDemoRace.h"

#include "core/Game.h"
#include "library/SongData.h"
#include "programs/SmokeRaceStart.h"
#include "song/Song.h"

namespace smoke {

DemoTrackRace::DemoTrackRace() = default;

// Defined here because unique_ptr can only delete Song and SongData where they are complete types.
DemoTrackRace::~DemoTrackRace() = default;

bool DemoTrackRace::Update(Game& game) {
    if (!m_Song) {
        if (!m_Focus.Ready(game)) return false;
        PrepareSoloRace(game);
        m_Entry = std::make_unique<SongData>();
        m_Entry->m_IsUgc = true;
        m_Entry->m_Key = "Tracks\\DemoUserTrack";
        m_Entry->m_Name = "DemoUserTrack";
        m_Song = std::make_unique<Song>(m_Entry->m_Key, m_Entry.get());
        StartRaceOnSong(game, *m_Song);
        return false;
    }
    // 66150 samples, 1.5 s at 44.1 kHz; once m_Paused is set, a resumed race isn't paused again.
    if (!m_Paused && !game.m_Paused.load() && game.GetSongTimeSamples() > 44100 * 3 / 2) {
        game.Pause(true, false, false);
        m_Paused = true;
    }
    return m_Paused;
}

}  // namespace smoke

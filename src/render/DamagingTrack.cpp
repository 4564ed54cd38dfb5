#include "render/DamagingTrack.h"

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "song/Song.h"

bool IsDamagingTrackEnabled(const Song* song) {
    if (!song) return false;
    // A song without a catalogue entry counts as an old one.
    int version = song->m_SongData ? song->m_SongData->m_GameVersion : 0;
    if (version < 2) return true;
    return t_CurrentMission && t_CurrentMission->m_DamagingTrackEnabled;
}

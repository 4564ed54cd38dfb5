#include "song/SongTrackLink.h"

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "song/Track.h"

void ReadTrackBlock(Song& song, const nlohmann::json& block) {
    if (Game* game = Game::Get()) game->m_Track.FromJson(block, &song);
}

bool TrackAllowsSplineAutogen() {
    // The track keeps no control points or camera timelines yet: it is always the
    // default straight track.
    return true;
}

#include "song/SongTrackLink.h"

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "song/Track.h"

void ReadTrackBlock(Song& song, const nlohmann::json& block) {
    if (Game* game = Game::Get()) game->m_Track->FromJson(block, &song);
}

bool TrackAllowsSplineAutogen() {
    // Only a track nobody shaped yet: no custom camera pitch, at most the default
    // four control points.
    Game* game = Game::Get();
    if (!game) return true;
    return !game->m_Track->m_CustomPitch && game->m_Track->m_ControlPoints.size() <= 4;
}

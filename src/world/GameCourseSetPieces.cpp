// Refreshing the placed objects' track placements, with the automatic track model.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Game.h"
#include "core/Logger.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"

namespace {

constexpr const char* kTrackModel = "Modular Track Combo 1 (testing)";

// Songs of the newer format that ask for it get the combo set piece as their road.
void PlaceTrackModel(Game& game, Song* song) {
    SongData* data = song ? song->m_SongData : nullptr;
    if (!data || !game.m_WorldEditor || !data->m_TrackModelAutogen || data->m_GameVersion <= 1) return;
    const int generation = game.m_WorldEditor->m_PlacementGeneration.load();
    // The song data remembers the generation it was last handled for, so repeated calls do nothing
    // until the editor's number changes.
    if (data->m_ComboPieceIndex == generation) return;
    data->m_ComboPieceIndex = generation;
    // Clears every object flagged onTrack, before the lookup, so they go even when the set piece
    // is not found.
    std::erase_if(game.m_WorldObjects, [](const auto& object) { return object && object->onTrack; });
    WorldObjectType* type = FindWorldObjectType(kTrackModel, "");
    if (!type) {
        Logger::Get() << "no \"" << kTrackModel << "\" set piece: the song has no automatic track model\n";
        return;
    }
    std::shared_ptr<WorldObject> object = CreateWorldObject(type, Transform{}, true);
    if (!object) return;
    // This flag is what lets the erase above find the object in a later generation.
    object->onTrack = true;
    object->repeatBeatInterval = 1.0f;
    const double endBeat = song->SamplesToPosition(game.m_SongEndSample.Load());
    // The fraction is cut off and the result is at least 1: an end beat of 240.7 gives 240, a beat
    // apart.
    object->repeat = static_cast<int>(std::max(1.0, endBeat));
    if (object->m_Materials.size() > 3) {
        object->m_Materials[2]->Enabled = false;
        object->m_Materials[3]->Enabled = false;
    }
}

}  // namespace

// Without force, the track model is checked and objects are rebuilt with no range; with force,
// that step is skipped and only a range around trackParam is passed on.
void Game::PlaceCourseComboSetPiece(Song* song, float trackParam, bool force) {
    std::lock_guard<std::recursive_mutex> lock(m_WorldObjectsMutex);
    if (!force) PlaceTrackModel(*this, song);
    float lo = 0.0f;
    float hi = 0.0f;
    if (force) {
        const float trackLength = m_Track ? m_Track->Tables().m_Length : 0.0f;
        // With no track or a zero length, 1 stands in so the divisions below stay defined.
        const float length = trackLength > 0.0f ? trackLength : 1.0f;
        // 300 length units either side, as a share of the track: length 6000 and trackParam 0.5
        // give 0.45 to 0.55. The ends are not clamped to 0..1 here.
        lo = trackParam - 300.0f / length;
        hi = trackParam + 300.0f / length;
    }
    for (auto& object : m_WorldObjects)
        if (object) object->RebuildTrackPlacements(song, force ? &lo : nullptr, force ? &hi : nullptr);
    SortWorldObjectsForDrawing(m_WorldObjects);
}

// Rebuilds for the caller's range alone; it neither touches the track model nor sorts, so the list
// keeps its order.
void Game::UpdateWorldObjects(Song* song, float lo, float hi) {
    std::lock_guard<std::recursive_mutex> lock(m_WorldObjectsMutex);
    for (auto& object : m_WorldObjects)
        if (object) object->RebuildTrackPlacements(song, &lo, &hi);
}

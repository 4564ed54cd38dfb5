/*
 * Swaps whole control-point lists in and out of the current track to do and undo an edit. The
 * constructor copies the present list, selection and play position, so a command should be built
 * before the track is changed. Do and Undo each call Install, which writes list and selection
 * under the spline mutex, then Return, which seeks to the saved position and puts the gizmo on the
 * selected point.
 */
#include "editors/TrackEditCommand.h"

#include <mutex>

#include "core/Game.h"
#include "editors/Editor.h"
#include "editors/TrackEditor.h"
#include "song/Song.h"

TrackEditCommand::TrackEditCommand(TrackEditor* editor) : m_Editor(editor) {
    Game* game = Game::Get();
    if (game && game->m_Track) {
        std::lock_guard<std::recursive_mutex> lock(game->m_Track->m_SplineMutex);
        before = game->m_Track->m_ControlPoints;
    }
    if (editor) {
        m_SelectedPoint = editor->m_SelectedPoint;
        m_RangePoint = editor->m_RangePoint;
    }
    if (game) m_SongPosition = game->m_SongSamplePosition.load();
}

TrackEditCommand::TrackEditCommand(TrackEditor* editor, std::vector<TrackControlPoint> afterList,
                                   const std::string& name)
    : TrackEditCommand(editor) {
    after = std::move(afterList);
    m_Name = name;
}

// The selection goes with the list: the overlay reads both under the track mutex.
void TrackEditCommand::Install(const std::vector<TrackControlPoint>& points, const SplineEditNodes* edits,
                               int selected, int range) {
    Game* game = Game::Get();
    if (!game || !game->m_Track) return;
    Track& track = *game->m_Track;
    std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
    track.m_ControlPoints = points;
    // Null leaves the spline edits as they are, for commands that change only control points.
    if (edits) track.m_SplineEdits.m_Nodes = *edits;
    if (m_Editor) {
        m_Editor->m_SelectedPoint = selected;
        m_Editor->m_RangePoint = range;
    }
}

// Back to where the edit was made, with the gizmo on the active point.
void TrackEditCommand::Return() {
    Game* game = Game::Get();
    if (!game) return;
    game->SeekSong(m_SongPosition);
    if (Song* song = t_CurrentSong) g_EditorCursor = Position(static_cast<float>(song->SamplesToPosition(m_SongPosition)));
    if (m_Editor && m_Editor->ValidPoint(m_Editor->m_SelectedPoint) && game->m_Track) {
        std::lock_guard<std::recursive_mutex> lock(game->m_Track->m_SplineMutex);
        m_Editor->m_Manipulator.SetDrawPosition(
            game->m_Track->m_ControlPoints[static_cast<size_t>(m_Editor->m_SelectedPoint)].position);
    }
}

void TrackEditCommand::Do() {
    // Without a selection recorded for the new list, the one from before the edit is used.
    Install(after, m_HasSplineEdits ? &m_SplineEditsAfter : nullptr,
            m_HasSelectionAfter ? m_SelectedPointAfter : m_SelectedPoint,
            m_HasSelectionAfter ? m_RangePointAfter : m_RangePoint);
    // Has to follow Install, because it reads the selected point's position from the list just put
    // in place.
    Return();
}

void TrackEditCommand::Undo() {
    Install(before, m_HasSplineEdits ? &m_SplineEditsBefore : nullptr, m_SelectedPoint, m_RangePoint);
    Return();
}

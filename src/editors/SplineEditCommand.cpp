#include "editors/SplineEditCommand.h"

#include <mutex>

#include "core/Game.h"
#include "editors/TrackEditor.h"
#include "song/Song.h"

SplineEditCommand::SplineEditCommand(TrackEditor* editor, const SplineEdits& afterEdits, const std::string& name)
    : after(afterEdits), m_Editor(editor) {
    m_Name = name;
    Game* game = Game::Get();
    if (game && game->m_Track) {
        std::lock_guard<std::recursive_mutex> lock(game->m_Track->m_SplineMutex);
        before = game->m_Track->m_SplineEdits;
    }
}

void SplineEditCommand::Install(const SplineEdits& edits) {
    Game* game = Game::Get();
    if (!game || !game->m_Track) return;
    Track& track = *game->m_Track;
    {
        // The overlay reads the timeline and the points under this lock: it sees
        // the old track or the whole new one.
        std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
        track.m_SplineEdits = edits;
        if (m_Editor) m_Editor->ApplySplineEdits(t_CurrentSong);
    }
    if (m_Editor) m_Editor->RebuildTrack(false);
}

void SplineEditCommand::Do() { Install(after); }

void SplineEditCommand::Undo() { Install(before); }

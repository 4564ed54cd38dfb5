#include "editors/TrackEditor.h"

#include "library/SongData.h"
#include "song/Song.h"

void TrackEditor::AutogenerateTrack(Song* song, bool apply) {
    (void)apply;
    if (!song || !song->m_SongData) return;
    const SongData& entry = *song->m_SongData;
    if (!entry.m_TrackSplineAutogenKnown || !entry.m_TrackSplineAutogen) return;
    // The snippet list is empty until the track editor can make snippets, so
    // there is nothing to place yet and the spline stays as it is.
}

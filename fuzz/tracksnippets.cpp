// The track editor's outside texts: a snippet file read into the library, and
// the same bytes as a snippet's contents laid along the track, as a control-point
// clipboard inserted into it and as a spline-edit clipboard pasted, undone and
// redone.
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "FuzzSupport.h"
#include "core/Game.h"
#include "editors/TrackEditor.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

struct TrackSnippetsFuzz {
    TrackSnippetsFuzz() {
        entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        entry.m_TrackSplineAutogen = entry.m_TrackSplineAutogenKnown = true;
        song.RebuildTempoMap();
        platform::SetClipboardBackend(&clipboard);
    }
    SongData entry;
    Song song{&entry};
    platform::MemoryClipboard clipboard;
};

void ResetTrack(Track& track) {
    track.ResetControlPoints();
    track.m_SplineEdits.m_Nodes.clear();
    track.RebuildSpline();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = fuzz::TheGame();
    static TrackSnippetsFuzz* state = new TrackSnippetsFuzz();
    TrackEditor& editor = *game.m_TrackEditor;
    Track& track = *game.m_Track;
    t_CurrentSong = &state->song;
    game.m_SongEndSample = state->song.PositionToSamples(64.0);
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::map<std::string, TrackSnippet> library;
    TrackEditor::ReadSnippetFile(text, true, library);
    // At most a few placements: each one rebuilds the spline.
    while (library.size() > 3) library.erase(std::prev(library.end()));
    library["input"] = TrackSnippet{true, text, 1.0f};
    editor.m_Snippets = library;

    ResetTrack(track);
    state->entry.m_AdvancedSplineEditor = false;
    editor.AutogenerateTrack(&state->song, false);
    editor.ApplySplineEdits(&state->song);

    ResetTrack(track);
    state->entry.m_AdvancedSplineEditor = true;
    int index = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
        if (editor.InsertControlPointsFromJson(index, &state->song, text, 0, std::nullopt)) track.RebuildSpline();
    }

    ResetTrack(track);
    state->entry.m_AdvancedSplineEditor = false;
    state->clipboard.text = text;
    g_EditorCursor = Position(2.0f);
    if (editor.PasteSplineEdits()) {
        editor.Undo();
        editor.Redo();
    }
    editor.ClearUndoHistory();
    ResetTrack(track);
    t_CurrentSong = nullptr;
    return 0;
}

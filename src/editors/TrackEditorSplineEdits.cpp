// Spline edits at the cursor: placing a snippet, deleting and mirroring one.
#include <mutex>

#include "core/Game.h"
#include "editors/SplineEditCommand.h"
#include "editors/TrackEditor.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/Narrator.h"

namespace {

void SplineEditSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// The index of the node standing exactly at the cursor, or -1.
int SplineEditAtCursor(const SplineEditCommand::SplineEdits& edits) {
    // The search also accepts an earlier node, so the position is compared for exact equality.
    // With nodes at 4 and 12 and the cursor at 8 it finds the one at 4, and the result is -1.
    int index = -1;
    const auto* node = edits.FindNodeAtOrBefore(g_EditorCursor, index);
    return node && node->m_Position.value == g_EditorCursor.value ? index : -1;
}

}  // namespace

void TrackEditor::InsertSnippet(const std::string& name) {
    // Advanced mode pastes the snippet's stored points, and an unknown name does nothing.
    // Otherwise only the name is placed on the timeline, without looking it up in the library.
    if (AdvancedMode()) {
        auto found = m_Snippets.find(name);
        if (found != m_Snippets.end()) PasteControlPoints(found->second.contents, std::nullopt);
        return;
    }
    Track* track = CurrentTrack();
    if (!track) return;
    SplineEditCommand::SplineEdits copy;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        copy = track->m_SplineEdits;
    }
    // A new edit starts with both mirror flags off.
    copy.SetValue(g_EditorCursor, Track::SplineEdit{name, false, false}, Interpolation_Default, false);
    SplineEditSay("inserted " + name + "  ");
    ExecuteCommand(std::make_unique<SplineEditCommand>(this, copy, "insert spline edit"));
}

void TrackEditor::DeleteSplineEdit() {
    Track* track = CurrentTrack();
    if (!track) return;
    SplineEditCommand::SplineEdits copy;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        copy = track->m_SplineEdits;
    }
    const int index = SplineEditAtCursor(copy);
    // Leaving here means that no command is executed when nothing was deleted.
    if (index < 0) {
        SplineEditSay("nothing under cursor. ");
        return;
    }
    // The index was found in this same copy, so it is still valid for the erase.
    copy.m_Nodes.erase(copy.m_Nodes.begin() + index);
    SplineEditSay("Deleted. ");
    ExecuteCommand(std::make_unique<SplineEditCommand>(this, copy, "delete spline edit"));
}

void TrackEditor::MirrorSplineEdit() {
    Track* track = CurrentTrack();
    if (!track) return;
    SplineEditCommand::SplineEdits copy;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        copy = track->m_SplineEdits;
    }
    const int index = SplineEditAtCursor(copy);
    if (index < 0) {
        SplineEditSay("nothing under cursor. ");
        return;
    }
    // The reference leads into the copy, not the track. The flip reaches the track through the
    // command, and the spoken text names the new state.
    bool& mirrored = copy.m_Nodes[static_cast<size_t>(index)].m_Value.HorizontalMirror;
    mirrored = !mirrored;
    SplineEditSay(mirrored ? "mirrored horizontally. " : "not mirrored horizontally. ");
    ExecuteCommand(std::make_unique<SplineEditCommand>(this, copy, "Mirror spline edit"));
}

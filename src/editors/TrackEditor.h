#pragma once
#include <cstdint>

#include "editors/Editor.h"

// Edits the spline track and its parameter timelines.
class Song;

class TrackEditor : public Editor {
public:
    bool Is3D() const override { return true; }
    // The track editor lists only its own menus: the parameter drop-down stays unlisted.
    void Activate() override {}
    void Deactivate() override {}
    // Places generated snippet edits on the track of a song whose entry asks
    // for a generated spline (`apply`: re-apply them and rebuild the spline).
    // Without snippets, or for any other song, nothing changes.
    void AutogenerateTrack(Song* song, bool apply);
    // Render thread: the control points, spline lines and gizmo over the race view.
    void DrawEditorOverlay() {}
    // Render thread: the manipulator's readout over the window (nothing yet).
    void DrawManipulatorHud() {}
};

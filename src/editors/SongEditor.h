#pragma once
#include <cstdint>

#include "editors/Editor.h"

// Edits notes, instruments, slices, tempo and camera parameters.
class SongEditor : public Editor {
public:
    // The channel whose notes the editor shows and edits.
    int32_t m_SelectedChannel = 0;

    // A note input pressed while the song is paused in this editor: places or
    // removes the column's note at the cursor, or sets its hold. Not yet built.
    void EditNote(int column, bool ctrl, bool shift) {
        (void)column;
        (void)ctrl;
        (void)shift;
    }
    void EditHoldDuration(int column) { (void)column; }
    // Lists the parameter drop-down and puts the 16 song values in the timeline list.
    void Activate() override;
    void Deactivate() override;
    // The cursor stays where the user put it while the song is scrolled.
    bool CursorFollowsPlayback() const override { return false; }
    // Render thread: the editor's readouts over the race at song time `time`
    // (for now the value prompt, so typed entry shows).
    void DrawInfo(int64_t time);
    // Live recording while the song plays: rhythm input `input` went down or up
    // at song time t. Not yet built.
    virtual void AddNote(int input, bool pressed, int64_t t) {
        (void)input;
        (void)pressed;
        (void)t;
    }
    // X while recording: a slice starts (or stops) at song time t. Not yet built.
    virtual void ToggleSliceAtPlayback(int64_t t) { (void)t; }
};

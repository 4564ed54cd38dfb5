#pragma once
#include <string>

#include "editors/EditorCommand.h"
#include "song/Track.h"

class TrackEditor;

// An undoable change of the track's spline-edit timeline: whole copies before
// and after. Either side, put in place, rebuilds the control points from it.
class SplineEditCommand : public EditorCommand {
public:
    using SplineEdits = Timeline<Track::SplineEdit, Position, true>;

    // `before` is the track's timeline now.
    SplineEditCommand(TrackEditor* editor, const SplineEdits& after, const std::string& name);

    void Do() override;
    void Undo() override;

    SplineEdits before;
    SplineEdits after;
    TrackEditor* m_Editor = nullptr;

private:
    void Install(const SplineEdits& edits);
};

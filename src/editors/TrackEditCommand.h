#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editors/EditorCommand.h"
#include "song/Track.h"

class TrackEditor;

// An undoable change of the track's control points: whole lists before and
// after, with the selection and the play position when it was made.
class TrackEditCommand : public EditorCommand {
public:
    using SplineEditNodes = std::vector<Timeline<Track::SplineEdit, Position, true>::Node>;

    explicit TrackEditCommand(TrackEditor* editor);
    TrackEditCommand(TrackEditor* editor, std::vector<TrackControlPoint> after, const std::string& name);

    void Do() override;
    void Undo() override;

    std::vector<TrackControlPoint> before;
    std::vector<TrackControlPoint> after;
    int m_SelectedPoint = 0;
    int m_RangePoint = 0;
    int64_t m_SongPosition = 0;
    TrackEditor* m_Editor = nullptr;
    bool m_HasSelectionAfter = false;
    int m_SelectedPointAfter = 0;
    int m_RangePointAfter = 0;
    // Commands that also rewrite the spline-edit timeline keep it on both sides.
    bool m_HasSplineEdits = false;
    SplineEditNodes m_SplineEditsBefore;
    SplineEditNodes m_SplineEditsAfter;

private:
    void Install(const std::vector<TrackControlPoint>& points, const SplineEditNodes* edits, int selected, int range);
    void Return();
};

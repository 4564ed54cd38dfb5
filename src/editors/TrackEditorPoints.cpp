// The track editor's control-point operations, their undo records and the
// rebuild after each edit.
#include <algorithm>
#include <mutex>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "editors/TrackEditCommand.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "render/NoteModels.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

using Points = std::vector<TrackControlPoint>;

}  // namespace

// The game keeps ownership, so callers must not delete the pointer. It is null without a game or a
// loaded track, which is why the operations below test it before locking its mutex.
Track* TrackEditor::CurrentTrack() const {
    Game* game = Game::Get();
    return game ? game->m_Track.get() : nullptr;
}

// The mode is a setting of the current song, not of the editor, so it can change with the song.
// Without song data it is off.
bool TrackEditor::AdvancedMode() const {
    Game* game = Game::Get();
    const SongData* data = game ? game->CurrentSongData() : nullptr;
    return data && data->m_AdvancedSplineEditor;
}

// Takes no lock itself. The operations here call it with the spline mutex held, so that the answer
// still holds when they index the points.
bool TrackEditor::ValidPoint(int index) const {
    const Track* track = CurrentTrack();
    return track && index >= 0 && static_cast<size_t>(index) < track->m_ControlPoints.size();
}

// The selection may run backwards, so the ends are put in order: selected 7 and range 3 give {3,
// 7}. Neither end is checked against the track, and callers must do that before indexing.
std::pair<int, int> TrackEditor::SelectedRange() const {
    return {std::min(m_SelectedPoint, m_RangePoint), std::max(m_SelectedPoint, m_RangePoint)};
}

// SelectControlPoint and DeleteControlPoints call this with the mutex already held, which works
// because the mutex is recursive. An invalid index leaves the gizmo where it was.
void TrackEditor::MoveGizmoTo(int index) {
    Track* track = CurrentTrack();
    if (!track) return;
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    if (ValidPoint(index)) m_Manipulator.SetDrawPosition(track->m_ControlPoints[static_cast<size_t>(index)].position);
}

// With extend the range point stays as the fixed end: selecting 3 and then extending to 7 gives
// the range 3 to 7. The index is stored unchecked, so each user of the selection has to validate
// it.
void TrackEditor::SelectControlPoint(int index, bool extend) {
    Track* track = CurrentTrack();
    if (!track) return;
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    m_SelectedPoint = index;
    if (!extend) m_RangePoint = index;
    MoveGizmoTo(index);
}

// The last step of each recorded edit. Operations that work on a copy never write it to the track
// themselves; they leave that to the executed command.
void TrackEditor::RecordEdit(std::unique_ptr<TrackEditCommand> command) {
    // The name and count are read before the move, since the command pointer is empty afterwards.
    const std::string name = command->m_Name;
    const size_t count = command->after.size();
    ExecuteCommand(std::move(command));
    Logger::Get() << "track edit: " << name << " (" << count << " control points)\n";
}

// For operations that have already changed the track's points. The changed list becomes the
// command's result and the old points go back, so the command is built and executed on the state
// before the edit, just as with RecordCopy. The caller must have made sure that there is a track.
void TrackEditor::RecordInPlace(const Points& before, const std::string& name) {
    Track* track = CurrentTrack();
    Points after;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        after = track->m_ControlPoints;
        track->m_ControlPoints = before;
    }
    RecordEdit(std::make_unique<TrackEditCommand>(this, std::move(after), name));
}

// For operations that prepared their result in a copy. The track still holds the old points, so
// nothing has to be put back first.
void TrackEditor::RecordCopy(Points after, const std::string& name) {
    RecordEdit(std::make_unique<TrackEditCommand>(this, std::move(after), name));
}

// Brings everything derived from the points up to date, in order of dependence: the spline, then
// the track mesh, then placed objects, then the note models. The shown operations call it without
// holding the mutex, which it takes only for short stretches. Without a song it stops after the
// track itself.
void TrackEditor::RebuildTrack(bool skipNoteModels) {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    if (!game || !track) return;
    Song* song = t_CurrentSong;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        // The version-1 rebuild keeps the previous spline without a word.
        if (track->m_ControlPoints.size() < 4) track->UpdateSplineFromControlPoints();
    }
    track->RebuildSpline();
    if (song) track->GenerateTrackVertices(song);
    if (track->SplineVersion != 1)
        GetScreenChannel()
            << "Not using latest spline version - Convert with Use Latest Spline Version in the track menu.\n";
    // A new number marks that the track has changed under objects placed in the world.
    if (game->m_WorldEditor) ++game->m_WorldEditor->m_PlacementGeneration;
    float lo = 0.0f, hi = 0.0f;
    bool one = false, range = false;
    {
        // Read only after RebuildSpline, so that the parameters of the selected points belong to
        // the new spline. The results go into locals, and the calls that use them run without the
        // lock.
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        const auto& params = track->m_ControlPointParams;
        auto valid = [&params](int i) { return i >= 0 && static_cast<size_t>(i) < params.size(); };
        if (valid(m_SelectedPoint) && valid(m_RangePoint)) {
            const float a = params[static_cast<size_t>(m_SelectedPoint)];
            const float b = params[static_cast<size_t>(m_RangePoint)];
            one = m_SelectedPoint == m_RangePoint;
            range = !one;
            const float length = track->Tables().m_Length;
            // Converts 200 units of track into a share of its length: 0.02 on a track of 10000.
            // The test avoids a division by zero on an empty track.
            const float margin = length > 0.0f ? 200.0f / length : 0.0f;
            // A single point passes its exact parameter. A range is widened on both sides: 0.30
            // and 0.50 with a margin of 0.02 become 0.28 and 0.52. The results are not limited to
            // 0 to 1.
            lo = one ? a : std::min(a, b) - margin;
            hi = std::max(a, b) + margin;
        }
    }
    if (song && one) game->PlaceCourseComboSetPiece(song, lo, true);
    if (song && range) game->UpdateWorldObjects(song, lo, hi);
    // RotateSelection passes true here and so leaves out the costlier per-player work below.
    if (skipNoteModels || !song) return;
    // At most two players are handled, whatever m_NumPlayers says.
    for (int p = 0; p < game->m_NumPlayers && p < 2; ++p) {
        game->BuildHoldRibbons(p);
        CreateButton4Models(p);
        game->BuildMagicLineModels(p);
        game->BuildZigZagModels(p);
        track->PlaceNoteTransforms(p, *song);
    }
}

void TrackEditor::DeleteControlPoints() {
    Track* track = CurrentTrack();
    if (!track) return;
    // Made while the track still holds the old points, as in MirrorTrack and PasteControlPoints.
    // Keep this ahead of any change to the points or the selection.
    auto command = std::make_unique<TrackEditCommand>(this);
    command->m_Name = "delete control points";
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        // A stale selection (after an undo or another song) deletes nothing.
        if (!ValidPoint(m_SelectedPoint) || !ValidPoint(m_RangePoint)) return;
        const auto [lo, hi] = SelectedRange();
        // Putting the selection in order first makes m_SelectedPoint the index where the gap
        // closes. Deleting 3 to 5 of 8 points leaves 3 selected, which is the former point 6.
        m_SelectedPoint = lo;
        m_RangePoint = hi;
        auto& points = track->m_ControlPoints;
        // The end of an erase is exclusive, hence the + 1 to take in hi as well.
        points.erase(points.begin() + lo, points.begin() + hi + 1);
        const int count = static_cast<int>(points.size());
        // Reached when the deletion included the last point. Deleting 6 to 7 of 8 leaves 6 points,
        // so the selection drops to 5. With no points left it becomes -1, which MoveGizmoTo
        // ignores.
        if (lo >= count) {
            m_SelectedPoint = count - 1;
            MoveGizmoTo(m_SelectedPoint);
        }
        m_RangePoint = m_SelectedPoint;
        // The selection goes into the command along with the points, since the old indices may not
        // fit the shorter list.
        command->m_HasSelectionAfter = true;
        command->m_SelectedPointAfter = m_SelectedPoint;
        command->m_RangePointAfter = m_RangePoint;
        command->after = points;
    }
    RecordEdit(std::move(command));
    RebuildTrack(false);
}

void TrackEditor::InsertControlPoint() {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    if (!game || !track) return;
    Points before;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        // The copy has to come before the insertion, which changes the track directly.
        // RecordInPlace later puts it back.
        before = track->m_ControlPoints;
        const int index = track->InsertControlPointAtSample(game->m_SongSamplePosition.load());
        // A negative index means that no point was inserted, so there is nothing to record.
        if (index < 0) return;
        SelectControlPoint(index, false);
        // With only the new point selected this moves it onto the line between its two neighbours.
        // The result is ignored on purpose of the insertion: at either end of the track the point
        // simply keeps its place.
        LinearizeSelection();
    }
    RecordInPlace(before, "insert control point");
    RebuildTrack(false);
}

// Nudges the points in the track itself, so it needs the copy taken beforehand and RecordInPlace.
// Both ends are checked before the copy, and a stale selection records nothing.
void TrackEditor::RotateSelection(bool right, const std::string& name) {
    Track* track = CurrentTrack();
    if (!track) return;
    Points before;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        const auto [lo, hi] = SelectedRange();
        if (!ValidPoint(lo) || !ValidPoint(hi)) return;
        before = track->m_ControlPoints;
        for (int i = lo; i <= hi; ++i) track->NudgeControlPoint(i, 3, right);
    }
    RecordInPlace(before, name);
    RebuildTrack(true);
}

void TrackEditor::RotateLeft() { RotateSelection(false, "rotate left"); }

void TrackEditor::RotateRight() { RotateSelection(true, "rotate right"); }

// Blends the up vectors between the two ends of the range and leaves the ends as they are. It
// works on a copy, so the parameters and tangents are read from an unchanged track throughout.
void TrackEditor::InterpolateNormals() {
    Track* track = CurrentTrack();
    if (!track) return;
    Points points;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        auto [lo, hi] = SelectedRange();
        const int count = static_cast<int>(track->m_ControlPoints.size());
        // A single point is blended from its neighbours: selecting 5 uses 4 and 6 as ends and
        // rewrites only 5. The limits keep the range inside the list.
        if (lo == hi) {
            lo = std::max(lo - 1, 0);
            hi = std::min(hi + 1, count - 1);
        }
        const auto& params = track->m_ControlPointParams;
        // The parameter list can be shorter than the point list. Checking hi is enough, since lo
        // is smaller.
        if (lo >= hi || !ValidPoint(lo) || !ValidPoint(hi) || static_cast<size_t>(hi) >= params.size()) return;
        points = track->m_ControlPoints;
        const float f = params[static_cast<size_t>(lo)], g = params[static_cast<size_t>(hi)];
        const math::Vec3 a = points[static_cast<size_t>(lo)].up, b = points[static_cast<size_t>(hi)].up;
        for (int i = lo + 1; i < hi; ++i) {
            const float t = params[static_cast<size_t>(i)];
            // The share follows the position along the track, not the index: ends at 0.2 and 0.6
            // give a point at 0.3 a share of 0.25. When both ends have the same parameter it is 0,
            // which avoids a division by zero.
            const float share = g != f ? (t - f) / (g - f) : 0.0f;
            math::Vec3 up = math::SafeNormalize(a + share * (b - a));
            const math::Vec3 tangent = math::SafeNormalize(track->RawTangentAt(track->AnchorRemap(t)).point);
            // Takes out the part that runs along the track, leaving up at right angles to it. With
            // tangent (0, 0, 1), an up of (0, 0.8, 0.6) becomes (0, 0.8, 0).
            up -= tangent * glm::dot(tangent, up);
            points[static_cast<size_t>(i)].up = up;
        }
    }
    RecordCopy(std::move(points), "interpolate normals");
    RebuildTrack(false);
}

// Runs one edit over each selected point of a copy and records the result. As edit is a plain
// function pointer, only lambdas without captures can be passed. An invalid selection records
// nothing and skips the rebuild.
void TrackEditor::EditSelectionCopy(void (*edit)(TrackControlPoint&), const std::string& name) {
    Track* track = CurrentTrack();
    if (!track) return;
    Points points;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        const auto [lo, hi] = SelectedRange();
        if (!ValidPoint(lo) || !ValidPoint(hi)) return;
        points = track->m_ControlPoints;
        for (int i = lo; i <= hi; ++i) edit(points[static_cast<size_t>(i)]);
    }
    RecordCopy(std::move(points), name);
    RebuildTrack(false);
}

void TrackEditor::SetNormalsUp() {
    EditSelectionCopy([](TrackControlPoint& cp) { cp.up = math::Vec3(0.0f, 1.0f, 0.0f); }, "aim control point up");
}

// Each vector is only negated, so a second flip restores the first state.
void TrackEditor::FlipNormals() {
    EditSelectionCopy([](TrackControlPoint& cp) { cp.up = -cp.up; }, "flip normals");
}

// Points each up vector from the control point to the place on the track at that point's
// parameter. A control point 10 units above its track position gets (0, -1, 0), or (0, 1, 0) with
// away set.
void TrackEditor::AimControlPoints(bool away) {
    Track* track = CurrentTrack();
    if (!track) return;
    Points points;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        const auto [lo, hi] = SelectedRange();
        const auto& params = track->m_ControlPointParams;
        if (!ValidPoint(lo) || !ValidPoint(hi) || static_cast<size_t>(hi) >= params.size()) return;
        points = track->m_ControlPoints;
        for (int i = lo; i <= hi; ++i) {
            Transform frame;
            track->TransformAtParam(params[static_cast<size_t>(i)], frame, nullptr, false);
            TrackControlPoint& cp = points[static_cast<size_t>(i)];
            const math::Vec3 up = math::SafeNormalize(frame.position - cp.position);
            cp.up = away ? -up : up;
        }
    }
    RecordCopy(std::move(points), "aim control point at track");
    RebuildTrack(false);
}

// Changes the points in place and neither records nor rebuilds; InsertControlPoint and MakeLinear
// do both after it. It returns false, with nothing changed, when an end of the range is not a
// valid point.
bool TrackEditor::LinearizeSelection() {
    Track* track = CurrentTrack();
    if (!track) return false;
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    auto [lo, hi] = SelectedRange();
    // A single point is lined up between its neighbours. For the first or last point one neighbour
    // falls outside the list and the check below refuses it.
    if (lo == hi) {
        --lo;
        ++hi;
    }
    if (!ValidPoint(lo) || !ValidPoint(hi)) return false;
    auto& points = track->m_ControlPoints;
    const math::Vec3 a = points[static_cast<size_t>(lo)].position, b = points[static_cast<size_t>(hi)].position;
    // The two ends stay fixed, and each point between moves to the nearest place on the segment,
    // so the spacing is not evened out. Between (0, 0, 0) and (0, 0, 10), a point at (3, 0, 4)
    // goes to (0, 0, 4).
    for (int i = lo + 1; i < hi; ++i)
        points[static_cast<size_t>(i)].position = math::ClosestPointOnSegment(points[static_cast<size_t>(i)].position, a, b);
    return true;
}

void TrackEditor::MakeLinear() {
    Track* track = CurrentTrack();
    if (!track) return;
    Points before;
    {
        // Held over the copy and the edit together, so that the copy is exactly the state before
        // the edit. LinearizeSelection locks the mutex again, which relies on it being recursive.
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        before = track->m_ControlPoints;
        // An end point has no two neighbours to line up with.
        if (!LinearizeSelection()) return;
    }
    RecordInPlace(before, "make linear");
    RebuildTrack(false);
}

// Acts on the selected point alone, even when a range is selected.
void TrackEditor::ToggleAnchor() {
    Track* track = CurrentTrack();
    if (!track) return;
    Points points;
    bool on;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        if (m_SelectedPoint < 0 || static_cast<size_t>(m_SelectedPoint) >= track->m_ControlPointParams.size() ||
            !ValidPoint(m_SelectedPoint))
            return;
        points = track->m_ControlPoints;
        TrackControlPoint& cp = points[static_cast<size_t>(m_SelectedPoint)];
        cp.IsAnchor = !cp.IsAnchor;
        on = cp.IsAnchor;
        // The distance is taken from where the point lies now: an unmapped parameter of 0.25 on a
        // translated length of 800 stores 200. Turning the anchor off leaves the old distance in
        // place, and turning it on again overwrites it.
        if (on)
            cp.AnchorDistance = track->AnchorUnmap(track->m_ControlPointParams[static_cast<size_t>(m_SelectedPoint)]) *
                                track->Tables().m_TranslatedLength;
    }
    GetNarratedChannel() << (on ? "anchor on" : "anchor off");
    RecordCopy(std::move(points), on ? "anchor on" : "anchor off");
    RebuildTrack(false);
}

// Mirrors the points after the first of the range in a plane through that first point, which
// itself stays put. The track's frame there sets the plane: its side axis for a horizontal mirror,
// its up axis for a vertical one.
void TrackEditor::MirrorTrack(bool horizontal) {
    Track* track = CurrentTrack();
    if (!track) return;
    auto command = std::make_unique<TrackEditCommand>(this);
    command->m_Name = "mirror";
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        const auto [lo, hi] = SelectedRange();
        if (lo == hi) {
            GetNarratedChannel() << "select a range first\n";
            return;
        }
        if (!ValidPoint(lo) || !ValidPoint(hi) || static_cast<size_t>(lo) >= track->m_ControlPointParams.size()) return;
        Transform frame;
        track->TransformAtParam(track->m_ControlPointParams[static_cast<size_t>(lo)], frame, nullptr, true);
        const math::Vec3 side = math::Rotate(frame.rotation, math::Vec3(-1.0f, 0.0f, 0.0f));
        const math::Vec3 up = math::Rotate(frame.rotation, math::Vec3(0.0f, 1.0f, 0.0f));
        const math::Vec3 forward = math::Rotate(frame.rotation, math::Vec3(0.0f, 0.0f, 1.0f));
        auto& points = track->m_ControlPoints;
        const math::Vec3 q = points[static_cast<size_t>(lo)].position;
        const math::Vec3 a = horizontal ? side : up;
        // Starts after lo, since lo lies in the mirror plane. With it at the origin and the side
        // axis along x, a point at (3, 1, 8) moves to (-3, 1, 8).
        for (int i = lo + 1; i <= hi; ++i) {
            TrackControlPoint& cp = points[static_cast<size_t>(i)];
            const math::Vec3 p = math::ReflectInPlane(cp.position, q, a);
            // A direction is mirrored by reflecting both its ends and subtracting, so that the
            // plane's offset cancels out. The vertical case uses the forward axis instead, which
            // keeps an upright vector upright rather than turning it upside down.
            if (horizontal)
                cp.up = math::SafeNormalize(math::ReflectInPlane(cp.position + cp.up, q, a) - p);
            else
                cp.up = math::SafeNormalize(math::ReflectInPlane(cp.position + cp.up, q, forward) -
                                            math::ReflectInPlane(cp.position, q, forward));
            // Assigned last, because the up vector above is worked out from the old position.
            cp.position = p;
        }
        command->after = points;
    }
    RecordEdit(std::move(command));
    RebuildTrack(false);
    // The selected point may be one of those that moved, so the gizmo has to follow it.
    MoveGizmoTo(m_SelectedPoint);
}

void TrackEditor::FixUpLoopedTrack() {
    Track* track = CurrentTrack();
    if (!track) return;
    Points before;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        auto& P = track->m_ControlPoints;
        const size_t n = P.size();
        // With fewer than four points the first two and the last two would overlap, and the
        // assignments below would overwrite their own input.
        if (n < 4) return;
        before = P;
        P[n - 2].position = P[n - 1].position + (P[0].position - P[1].position);
        P[n - 1].position = P[0].position;
        // All four points at the seam share one up vector, so the track does not twist where the
        // end meets the start.
        P[1].up = P[n - 2].up = P[n - 1].up = P[0].up;
    }
    RecordInPlace(before, "Fix up looped track begin/end");
    RebuildTrack(false);
}

void TrackEditor::ResetTrack() {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    if (!game || !track) return;
    // These flags go straight into the song data and are not among the values set on the command
    // below.
    if (SongData* data = game->CurrentSongData()) {
        data->m_TrackSplineAutogen = false;
        data->m_TrackSplineAutogenKnown = true;
    }
    Points before;
    TrackEditCommand::SplineEditNodes editsBefore;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        // Points and spline edits are both copied before the reset, as the command needs the old
        // state of each.
        before = track->m_ControlPoints;
        editsBefore = track->m_SplineEdits.m_Nodes;
        track->ResetControlPoints();
        track->m_SplineEdits.m_Nodes.clear();
        // The old indices may not exist in the new list, so the selection goes back to the first
        // point.
        m_SelectedPoint = m_RangePoint = 0;
    }
    Points after;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        after = track->m_ControlPoints;
        // As in RecordInPlace, the old points go back before the command is built. The spline
        // edits stay cleared, and their old nodes travel only in the command.
        track->m_ControlPoints = before;
    }
    // The cleared spline edits go with the points, so undo gives back a track
    // whose points and edits belong together.
    auto command = std::make_unique<TrackEditCommand>(this, std::move(after), "reset track");
    command->m_HasSplineEdits = true;
    command->m_SplineEditsBefore = std::move(editsBefore);
    RecordEdit(std::move(command));
    RebuildTrack(false);
}

// Scales about the world origin, not about the track's start: a factor of 2 moves (0, 0, 100) to
// (0, 0, 200). The lock covers only the copying, since the scaling touches nothing but the copy.
void TrackEditor::ScaleTrack(float factor) {
    Track* track = CurrentTrack();
    if (!track) return;
    Points points;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        points = track->m_ControlPoints;
    }
    for (TrackControlPoint& cp : points) cp.position *= factor;
    RecordCopy(std::move(points), "scale track");
    RebuildTrack(false);
}

void TrackEditor::PasteControlPoints(std::optional<std::string> text, std::optional<int64_t> position) {
    Track* track = CurrentTrack();
    if (!track) return;
    auto command = std::make_unique<TrackEditCommand>(this);
    command->m_Name = "paste";
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        int index = 0;
        // On failure the method leaves without a record or a rebuild.
        if (!InsertControlPointsFromJson(index, t_CurrentSong, std::move(text), position, std::nullopt)) return;
        // The index comes back one past the last pasted point. With the selection at 4 and an
        // index of 7, the selected range is 4 to 6.
        m_RangePoint = index - 1;
        command->m_HasSelectionAfter = true;
        command->m_SelectedPointAfter = m_SelectedPoint;
        command->m_RangePointAfter = m_RangePoint;
        command->after = track->m_ControlPoints;
    }
    RecordEdit(std::move(command));
    RebuildTrack(false);
    MoveGizmoTo(m_SelectedPoint);
}

// Switching off only changes the song's flags and leaves the track as it is. Switching on also
// generates a new track and records it as one edit.
void TrackEditor::SetTrackAutogeneration(bool on) {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    SongData* data = game ? game->CurrentSongData() : nullptr;
    if (data) {
        data->m_TrackSplineAutogen = on;
        data->m_TrackSplineAutogenKnown = true;
    }
    if (!on || !track) return;
    Points before;
    TrackEditCommand::SplineEditNodes editsBefore;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        // Copied before AutogenerateTrack replaces them, so that the command can be given the old
        // points and edits.
        before = track->m_ControlPoints;
        editsBefore = track->m_SplineEdits.m_Nodes;
    }
    AutogenerateTrack(t_CurrentSong, true);
    // Unlike the other edits, this one rebuilds before it records. The points and spline edits are
    // read back only afterwards, so the record holds them as generation and rebuild left them.
    RebuildTrack(false);
    Points after;
    TrackEditCommand::SplineEditNodes editsAfter;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        after = track->m_ControlPoints;
        editsAfter = track->m_SplineEdits.m_Nodes;
        // Only the points go back for the command to replace. The generated spline edits stay in
        // the track and are also handed to the command.
        track->m_ControlPoints = before;
    }
    // The generated spline edits are kept with the points they made.
    auto command = std::make_unique<TrackEditCommand>(this, std::move(after), "enable track autogeneration");
    command->m_HasSplineEdits = true;
    command->m_SplineEditsBefore = std::move(editsBefore);
    command->m_SplineEditsAfter = std::move(editsAfter);
    RecordEdit(std::move(command));
}

// Replaces the points directly and makes no command, so this change is not recorded as an edit.
void TrackEditor::ResetToFourPoints() {
    Track* track = CurrentTrack();
    if (!track) return;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        auto& points = track->m_ControlPoints;
        points.clear();
        // Four points on a straight line along z, all upright. Four is also the count from which
        // RebuildTrack no longer makes its extra call for short lists.
        for (float z : {0.0f, 200.0f, 300.0f, 400.0f}) {
            TrackControlPoint cp;
            cp.position = math::Vec3(0.0f, 0.0f, z);
            cp.up = math::Vec3(0.0f, 1.0f, 0.0f);
            points.push_back(cp);
        }
        points[1].IsAnchor = true;
        points[1].AnchorDistance = 100.0f;
    }
    RebuildTrack(false);
}

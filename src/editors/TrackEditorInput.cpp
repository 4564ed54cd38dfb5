// The track editor's input: picking control points, the gizmo's drags under the
// slide mode and the translation constraints, its own keys, the node jumps and
// the spoken cursor.
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "editors/TrackEditCommand.h"
#include "editors/TrackEditor.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/Narrator.h"

namespace {

using Points = std::vector<TrackControlPoint>;

// A unit vector, or nothing for a direction too short to have one.
bool Unit(const math::Vec3& v, math::Vec3& out) {
    // Written as a negated greater-than so that a NaN length is refused too. On failure `out`
    // keeps its old value, so callers may read it only after a true result.
    const float length = glm::length(v);
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    out = v / length;
    return true;
}

math::Vec2 EditorMouse() { return math::Vec2(g_EditorMouseX, g_EditorMouseY); }

}  // namespace

// ---- Picking ----

int TrackEditor::NearestToRay(const Points& points, const Ray& ray) {
    // With a unit direction, the dot product below is the length along the line, and taking that
    // part away leaves the perpendicular offset. For a ray from the origin along z and a point at
    // (3, 4, 10), the part along is 10, the rest is (3, 4, 0) and the distance is 5. A point
    // behind the ray's start is measured the same way.
    const math::Vec3 d = glm::normalize(ray.dir);
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < points.size(); ++i) {
        const math::Vec3 w = points[i].position - ray.pos;
        const float distance = glm::length(w - d * glm::dot(d, w));
        // The first point is taken whatever its distance, so a non-empty list gives an index. The
        // strict comparison keeps the earlier of two equally near points.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

int TrackEditor::PickControlPoint(const math::Vec2& mouse) const {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    if (!game || !track) return -1;
    const int width = game->m_windowWidth.load(std::memory_order_relaxed);
    const int height = game->m_windowHeight.load(std::memory_order_relaxed);
    // The matrices are copied so that the view lock is released before the track lock is taken;
    // this method never holds both at once.
    ViewTransform view;
    {
        // The render thread writes the matrices.
        std::lock_guard<std::mutex> lock(game->m_ViewMutex);
        view.m_ViewMatrix = game->m_ViewTransform.m_ViewMatrix;
        view.m_ProjectionMatrix = game->m_ViewTransform.m_ProjectionMatrix;
    }
    const Ray ray = view.ScreenPointToRay(mouse, width, height);
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    return NearestToRay(track->m_ControlPoints, ray);
}

// ---- Translation constraints ----

bool TrackEditor::ConstraintLine(TranslationConstraint constraint, int s, math::Vec3& origin,
                                 math::Vec3& direction) const {
    const Track* track = CurrentTrack();
    // The selection is checked against the current list here, and each case then checks the
    // neighbours or parameters it needs. On false, `origin` may already have been written, so
    // neither output may be used.
    if (!track || !ValidPoint(s)) return false;
    const Points& P = track->m_ControlPoints;
    const auto& params = track->m_ControlPointParams;
    const size_t i = static_cast<size_t>(s);
    auto curve = [track](float t) {
        Transform at;
        track->TransformAtParam(t, at);
        return at.position;
    };
    switch (constraint) {
        case TranslationConstraint_Forward:
            // The line runs through this point and the next, so the point slides along the segment
            // between them. The last point has no next one. Backward mirrors this with the point
            // before; its opposite sign does not matter, because Update's projection uses the
            // direction twice.
            if (i + 1 >= P.size()) return false;
            origin = P[i + 1].position;
            return Unit(P[i + 1].position - P[i].position, direction);
        case TranslationConstraint_Backward:
            if (i == 0) return false;
            origin = P[i - 1].position;
            return Unit(P[i - 1].position - P[i].position, direction);
        case TranslationConstraint_AlongNormal:
            origin = P[i].position;
            direction = P[i].up;
            return glm::dot(direction, direction) > 0.0f;
        case TranslationConstraint_TowardTrack:
            // The parameter list can be shorter than the point list, so the index is checked
            // against both. The line joins the curve at this point's parameter to the control
            // point itself, and where the two coincide Unit refuses the zero offset.
            if (i >= params.size()) return false;
            origin = P[i].position;
            return Unit(P[i].position - curve(params[i]), direction);
        case TranslationConstraint_SwingSideToSide: {
            if (i < 2 || i >= params.size()) return false;
            // The curve's heading comes from the two earlier parameters, and the origin lies
            // straight ahead at the present distance. With a2 = (0, 0, 0), a1 = (0, 0, 10) and a0
            // = (3, 0, 14), the heading is z, the distance is 5 and the origin is (0, 0, 15). An
            // up vector of (0, 1, 0) turned a quarter about z then gives a line along x, on which
            // the point swings sideways.
            const math::Vec3 a0 = curve(params[i]), a1 = curve(params[i - 1]), a2 = curve(params[i - 2]);
            math::Vec3 ahead, up;
            if (!Unit(a1 - a2, ahead) || !Unit(P[i].up, up)) return false;
            origin = a1 + ahead * glm::length(a0 - a1);
            direction = math::Rotate(math::AxisAngle(ahead, 1.5707964f), up);
            return true;
        }
        default:
            return false;
    }
}

// ---- Input ----

void TrackEditor::HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt,
                               int64_t songTime) {
    Editor::HandleEvents(events, shift, ctrl, alt, songTime);
    // Stored before any return below, because Update gets no modifier state of its own and reads
    // this to decide on snapping.
    m_CtrlHeld = ctrl;
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    if (!game || !track) return;

    Transform current;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        // With a stale selection the gizmo is handed a default transform instead of an index past
        // the end of the list.
        if (ValidPoint(m_SelectedPoint)) current.position = track->m_ControlPoints[static_cast<size_t>(m_SelectedPoint)].position;
    }
    bool finished = false, started = false;
    // When the gizmo takes the events, nothing below runs, so a press on a handle does not also
    // pick the control point behind it.
    if (m_Manipulator.HandleEvents(current, events, shift, ctrl, alt, &finished, &started)) {
        // The snapshot comes before the finish check, so a drag that starts and ends in one batch
        // still has its starting points. Update moves the live list during a drag, and FinishDrag
        // needs this copy to put it back.
        if (started) {
            std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
            m_DragStartPoints = track->m_ControlPoints;
            m_ConstraintLogged = false;
        }
        if (finished) FinishDrag();
        PublishOverlayState();
        return;
    }

    Song* song = t_CurrentSong;
    using K = sf::Keyboard;
    for (const sf::Event& event : events) {
        if (event.type == sf::Event::MouseButtonPressed && event.mouseButton.button == sf::Mouse::Left) {
            // Where the press was: the stored position follows only after the events, and
            // a move and a press that came in one iteration would pick where the mouse had been.
            const int k = PickControlPoint(
                math::Vec2(static_cast<float>(event.mouseButton.x), static_cast<float>(event.mouseButton.y)));
            if (k != -1) SelectControlPoint(k, shift);
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        const int key = event.key.code;
        // The R shortcuts are tested from the most specific down. Plain Ctrl would match all
        // three, so moving its branch up would make the other two unreachable.
        if (key == K::R && ctrl && alt) {
            ResetToFourPoints();
            // Not a command, so nothing else marks the track as changed.
            RelaxedStore(game->m_UnsavedEditorChanges, true);
        } else if (key == K::R && ctrl && shift) {
            RandomTrack();
        } else if (key == K::R && ctrl) {
            ReverseTrack();
        } else if (key == K::Equal && ctrl) {
            ScaleTrack(1.02f);
        } else if (key == K::Hyphen && ctrl) {
            ScaleTrack(0.98f);
        } else if (key == K::End || key == K::Home) {
            const bool end = key == K::End;
            {
                std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
                const int count = static_cast<int>(track->m_ControlPoints.size());
                // Without points there is nothing to select; the cursor still moves.
                if (count > 0) {
                    m_SelectedPoint = end ? count - 1 : 0;
                    // With Shift the range's other end stays where it was, so Home or End extends
                    // the selection to that end of the track.
                    if (!shift) m_RangePoint = m_SelectedPoint;
                    MoveGizmoTo(m_SelectedPoint);
                }
            }
            const int64_t sample = end ? static_cast<int64_t>(game->m_SongEndSample) : 0;
            // Only End with a song needs a conversion; otherwise the cursor goes to beat 0.
            const float beats = end && song ? static_cast<float>(song->SamplesToPosition(sample)) : 0.0f;
            g_EditorCursor = g_EditorAnchor = Position(beats);
            game->SeekSong(sample);
            AnnounceCursor();
        }
    }
    PublishOverlayState();
}

// A translation has already been applied by Update, while a turn or scale is applied here for the
// first time. The finished list is then taken out and the starting points put back, so the
// recorded command runs on the track as it was before the drag.
void TrackEditor::FinishDrag() {
    Track* track = CurrentTrack();
    if (!track) return;
    const int mode = m_Manipulator.Mode();
    const Transform gizmo = m_Manipulator.GetTransform();
    Points after;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        Points& P = track->m_ControlPoints;
        // A differing size means that the snapshot no longer matches the live list. It is then not
        // restored, since that would drop or bring back points.
        if (!ValidPoint(m_SelectedPoint) || !ValidPoint(m_RangePoint) || m_DragStartPoints.size() != P.size()) {
            // No pivot to turn or scale about: the drag leaves the track as it found it.
            if (m_DragStartPoints.size() == P.size()) P = m_DragStartPoints;
            track->UpdateSplineFromControlPoints();
            Logger::Get() << "track editor: a drag ended without a selected control point; nothing recorded\n";
            return;
        }
        auto [lo, hi] = SelectedRange();
        // Copied by value, because the loops below write to the selected point as well.
        const math::Vec3 pivot = P[static_cast<size_t>(m_SelectedPoint)].position;
        if (mode == Manipulator_Orientation) {
            // In slide mode a single selected point carries the rest of the track with it. Scaling
            // has no such extension.
            if (lo == hi && m_SlideMode) hi = static_cast<int>(P.size()) - 1;
            for (int i = lo; i <= hi; ++i) {
                TrackControlPoint& p = P[static_cast<size_t>(i)];
                // Offsets from the pivot are turned, not positions. With the pivot at (5, 0, 0), a
                // point at (5, 0, 10) and a quarter turn about y, the offset (0, 0, 10) becomes
                // (10, 0, 0) and the point lands at (15, 0, 0). The selected point stays in place
                // and only its up vector turns.
                p.position = pivot + math::Rotate(gizmo.rotation, p.position - pivot);
                p.up = math::Rotate(gizmo.rotation, p.up);
            }
        } else if (mode == Manipulator_Scale) {
            for (int i = lo; i <= hi; ++i) {
                TrackControlPoint& p = P[static_cast<size_t>(i)];
                // The pivot has a zero offset, so scaling a single selected point moves nothing.
                p.position = pivot + (p.position - pivot) * gizmo.scale;
            }
        }
        after = P;
        P = m_DragStartPoints;
    }
    RecordEdit(std::make_unique<TrackEditCommand>(
        this, std::move(after), mode == Manipulator_Orientation ? "rotate control point" : "move control point"));
    RebuildTrack(false);
    MoveGizmoTo(m_SelectedPoint);
}

void TrackEditor::Update(int64_t songTime) {
    Editor::Update(songTime);
    if (!AdvancedMode()) {
        PublishOverlayState();
        return;
    }
    Track* track = CurrentTrack();
    if (track && (m_Manipulator.Dragging() || m_Manipulator.FreeDragging())) {
        const int mode = m_Manipulator.Mode();
        // Before the track lock: the drag takes the view lock.
        const math::Vec3 dragged = mode == Manipulator_Translation ? m_Manipulator.ComputeDragTransform().position
                                                                   : math::Vec3(0.0f);
        // Picking needs Ctrl and a translation; -1 stands for no snapping in the other cases.
        // PickControlPoint takes the view lock, so it too runs before the track lock below.
        const int picked = mode == Manipulator_Translation && m_CtrlHeld ? PickControlPoint(EditorMouse()) : -1;
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        if (ValidPoint(m_SelectedPoint) && ValidPoint(m_RangePoint)) {
            Points& P = track->m_ControlPoints;
            const size_t s = static_cast<size_t>(m_SelectedPoint);
            // Only a translation changes the points while the mouse is held. A turn or scale stays
            // in the gizmo's transform until FinishDrag applies it.
            if (mode == Manipulator_Translation) {
                auto [lo, hi] = SelectedRange();
                if (lo == hi && m_SlideMode) hi = static_cast<int>(P.size()) - 1;
                math::Vec3 target = dragged;
                if (m_TranslationConstraint != TranslationConstraint_None) {
                    math::Vec3 o, v;
                    if (ConstraintLine(m_TranslationConstraint, m_SelectedPoint, o, v)) {
                        // Projects the dragged position onto the constraint line. With o = (0, 0,
                        // 0), v = (0, 0, 1) and a target of (3, 4, 10), the dot product is 10 and
                        // the target becomes (0, 0, 10).
                        target = o + v * glm::dot(v, target - o);
                    } else {
                        // No line to keep to: the range stays put rather than leave for the origin.
                        target = P[s].position;
                        if (!m_ConstraintLogged)
                            Logger::Get() << "track editor: the translation constraint has no line at control point "
                                          << m_SelectedPoint << "; the points stay\n";
                        // Limits the message to one per drag, since this runs on every update;
                        // HandleEvents clears it when the next drag starts.
                        m_ConstraintLogged = true;
                    }
                }
                // Runs after the constraint, so the picked point's coordinate wins on the gizmo's
                // axis. On axis 1 with a picked point at height 12, y becomes 12 while x and z
                // keep the dragged values. The clamp keeps the index within the vector's three
                // components.
                if (picked != -1 && picked != m_SelectedPoint) {
                    const int axis = std::clamp(m_Manipulator.Axis(), 0, 2);
                    target[axis] = P[static_cast<size_t>(picked)].position[axis];
                }
                // Measured from where the point stands now, not from the start of the drag, so
                // repeated updates do not add up. A point at x = 4 with a target of 10 moves by 6,
                // and the next update with the same target moves it by 0. The whole range shares
                // this offset and keeps its shape.
                const math::Vec3 delta = target - P[s].position;
                for (int i = lo; i <= hi; ++i) P[static_cast<size_t>(i)].position += delta;
            }
            track->UpdateSplineFromControlPoints();
        }
    }
    m_Manipulator.SetMousePosition(EditorMouse());
    PublishOverlayState();
}

// ---- Node jumps ----

bool TrackEditor::JumpToNode(bool forward, const Modifiers& modifiers) {
    if (Editor::JumpToNode(forward, modifiers)) return true;
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    Song* song = t_CurrentSong;
    if (!game || !track || !song) return false;
    const float c = g_EditorCursor.value;

    if (AdvancedMode()) {
        int s = m_SelectedPoint;
        float t = 0.0f;
        {
            std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
            const auto& params = track->m_ControlPointParams;
            const int count = static_cast<int>(std::min(params.size(), track->m_ControlPoints.size()));
            auto snapped = [&](int j) {
                // Snapped like the cursor that this method sets below, so that the exact
                // comparison with the cursor's beat can succeed.
                return SnapToGrid(Position(static_cast<float>(track->ParamToSongPosition(params[static_cast<size_t>(j)], *song))));
            };
            // Looks for the first point at or after the cursor. With points on beats 0, 4 and 8
            // and the cursor on 4, forward picks 8 and backward picks 0; with the cursor on 5,
            // they pick 8 and 4. If the search finds nothing, the current selection stays the
            // target.
            for (int j = 0; j < count; ++j) {
                const float n = snapped(j).value;
                if (n < c) continue;
                if (n == c) {
                    if (forward && j + 1 < count) {
                        s = j + 1;
                        break;
                    }
                    if (!forward && j >= 1) {
                        s = j - 1;
                        break;
                    }
                    // There is no neighbour on the wanted side. Going backward from the first
                    // point, the next pass then yields index 0, so that point is selected again.
                    continue;
                }
                if (forward) {
                    s = j;
                    break;
                }
                if (j >= 1) {
                    s = j - 1;
                    break;
                }
            }
            // A track without points (or a stale selection) has nowhere to go.
            if (s < 0 || s >= count) return false;
            t = params[static_cast<size_t>(s)];
        }
        SelectControlPoint(s, modifiers.shift);
        g_EditorCursor = SnapToGrid(Position(static_cast<float>(track->ParamToSongPosition(t, *song))));
        game->SeekSong(song->PositionToSamples(g_EditorCursor.value));
        // With Shift the anchor stays, so the beat range grows along with the point range.
        if (!modifiers.shift) g_EditorAnchor = g_EditorCursor;
        return false;
    }

    const auto& nodes = track->m_SplineEdits.m_Nodes;
    // Nothing to jump to: no move and no word.
    if (nodes.empty()) return false;
    const size_t n = nodes.size();
    for (size_t i = 0; i < n; ++i) {
        const Position p = nodes[i].m_Position;
        // Relies on the nodes being sorted by position. With nodes on beats 16, 32 and 48 and the
        // cursor on 40, the first one not skipped is 48: forward goes there, backward to 32. From
        // 32 exactly, they go to 48 and 16.
        if (p.value < c) continue;
        if (p.value == c) {
            if (forward && i + 1 < n) g_EditorCursor = g_EditorAnchor = nodes[i + 1].m_Position;
            if (!forward && i >= 1) g_EditorCursor = g_EditorAnchor = nodes[i - 1].m_Position;
        } else {
            if (forward) g_EditorCursor = g_EditorAnchor = p;
            else if (i >= 1) g_EditorCursor = g_EditorAnchor = nodes[i - 1].m_Position;
        }
        break;
    }
    // Past the last node the loop skips every entry, so a backward jump is handled here: from beat
    // 60 it lands on 48 when that is the last node.
    if (!forward && g_EditorCursor.value > nodes.back().m_Position.value) g_EditorCursor = nodes.back().m_Position;
    game->SeekSong(song->PositionToSamples(g_EditorCursor.value));
    AnnounceCursor();
    return true;
}

// ---- The spoken cursor ----

void TrackEditor::AnnounceCursor() {
    std::string text = g_EditorCursor.ToText();
    if (g_EditorAnchor.value != g_EditorCursor.value) text += " to " + g_EditorAnchor.ToText();
    text += " ";
    Track* track = CurrentTrack();
    Song* song = t_CurrentSong;
    if (!AdvancedMode() && track && song) {
        const auto& edits = track->m_SplineEdits;
        // A negative index means that no edit starts at or before the cursor, and then only the
        // position is spoken.
        const int i = edits.IndexAtOrBefore(g_EditorCursor.value);
        if (i >= 0) {
            const auto& node = edits.m_Nodes[static_cast<size_t>(i)];
            if (node.m_Position.value == g_EditorCursor.value) text += "on node ";
            const auto found = m_Snippets.find(node.m_Value.SnippetName);
            // The parameter difference times the track's length is the distance covered since the
            // edit began, comparable with the snippet's length. Parameters 0.50 and 0.45 on a
            // length of 2000 give 100, so a snippet of length 120 is still named and one of 80 is
            // not.
            const float past = (track->SongPositionToParam(g_EditorCursor.value, *song) -
                                track->SongPositionToParam(node.m_Position.value, *song)) *
                               track->Tables().m_TranslatedLength;
            // A snippet absent from the library has no length to compare, so its name is spoken
            // however far back the edit lies.
            if (found == m_Snippets.end() || found->second.length > past) {
                text += node.m_Value.SnippetName;
                if (node.m_Value.HorizontalMirror) text += " mirrored horizontally ";
            }
        }
    }
    text += "\n";
    Narrator::Get().Narrate(text, false, true, false);
}

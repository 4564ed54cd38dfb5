// The editors' operations on the track: nudging and inserting control points,
// the default straight track, cycling the track type and spline autogeneration.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "editors/TrackEditor.h"
#include "platform/MathKit.h"
#include "song/Song.h"
#include "song/Track.h"

// A bad index is logged and an unknown axis is ignored; in both cases the spline is left
// untouched.
void Track::NudgeControlPoint(int index, int axis, bool positive) {
    if (index < 0 || static_cast<size_t>(index) >= m_ControlPoints.size()) {
        Logger::Get() << "Track::NudgeControlPoint: no control point " << index << "\n";
        return;
    }
    // The same signed step serves the turn below, where 2 * 0.05 gives the 0.1 rad.
    const float s = positive ? 2.0f : -2.0f;
    TrackControlPoint& cp = m_ControlPoints[static_cast<size_t>(index)];
    switch (axis) {
        case 0: cp.position.x += s; break;
        case 1: cp.position.y += s; break;
        case 2: cp.position.z += s; break;
        case 3: {
            // A turn of the up vector about the track, kept square to it.
            const float param = static_cast<size_t>(index) < m_ControlPointParams.size()
                                    ? m_ControlPointParams[static_cast<size_t>(index)]
                                    : 0.0f;
            // A point without a stored parameter yet takes the tangent at the track's start.
            const math::Vec3 tangent = RawTangentAt(param).point;
            const math::Vec3 t = math::SafeNormalize(tangent);
            math::Vec3 up = math::Rotate(math::AxisAngle(t, s * 0.05f), math::SafeNormalize(cp.up));
            const float tt = glm::dot(t, t);
            // Turning about t keeps any lean along t, so that part is subtracted: with t = (0, 0,
            // 1), an up with z = 0.6 still has it after the turn. A zero tangent would divide by
            // zero and is skipped.
            if (tt > 0.0f) up -= t * (glm::dot(t, up) / tt);
            cp.up = up;
            break;
        }
        default: return;
    }
    UpdateSplineFromControlPoints();
}

// The new point copies the track's present position and up vector at the sample, and is not an
// anchor.
int Track::InsertControlPointAtSample(int64_t sample) {
    const Song* song = t_CurrentSong;
    if (!song) {
        Logger::Get() << "Track::InsertControlPointAtSample: no current song; nothing inserted\n";
        return -1;
    }
    const float length = Tables().m_Length;
    // Written as a negation so that a NaN length is refused too.
    if (!(length > 0.0f)) {
        Logger::Get() << "Track::InsertControlPointAtSample: the track has no length; nothing inserted\n";
        return -1;
    }
    // Samples become seconds, then units at 100 a second: 88200 track samples are 200 units, which
    // is x = 0.5 on a track of length 400 with no start offset.
    const float x =
        (static_cast<float>(song->AudioToTrackSamples(sample)) / 44100.0f * 100.0f + TrackStartOffset) / length;
    size_t i = 0;
    while (i < m_ControlPointParams.size() && !(m_ControlPointParams[i] > x)) ++i;
    // Without parameters the point goes last. Otherwise it goes before the first parameter above
    // x: 0, 0.3, 0.7, 1 and x = 0.5 give index 2.
    if (m_ControlPointParams.empty()) i = m_ControlPoints.size();
    i = std::min(i, m_ControlPoints.size());
    // The frame has to be read before the insertion, while the tables still describe the old
    // points.
    const TrackFrame p = PointAt(x, true, false);
    const math::Vec3 t = math::SafeNormalize(TangentAt(x, false).point);
    math::Vec3 up = math::SafeNormalize(p.up);
    up -= t * glm::dot(t, up);
    TrackControlPoint cp;
    cp.position = p.point;
    cp.up = up;
    m_ControlPoints.insert(m_ControlPoints.begin() + static_cast<std::ptrdiff_t>(i), cp);
    RebuildSpline();
    return static_cast<int>(i);
}

void Track::ResetControlPoints() { m_ControlPoints = MakeDefaultControlPoints(); }

void Track::CycleTrackTypeAt(Position& at) {
    // The caller's position is changed as well: 2.6 becomes 2.5.
    at = Position(std::round(at.value * 4.0f) * 0.25f);
    auto found = std::find_if(m_TrackTypes.m_Nodes.begin(), m_TrackTypes.m_Nodes.end(),
                              [&at](const auto& node) { return node.m_Position.value == at.value; });
    // The raw type is needed here: read as in play, a stored 2 would come back as 1 and step to 2
    // again. Where no node sits, the type in force is stepped, so a new node after a 4 gets 5.
    const int old = TrackTypeAt(at, true);
    const TrackType next = static_cast<TrackType>(old == 9 ? 1 : old + 1);
    GetScreenChannel() << static_cast<int>(next);
    if (found == m_TrackTypes.m_Nodes.end()) {
        m_TrackTypes.m_Nodes.emplace_back(at, next, 0, false);
        // The new node was appended at the end, while TrackTypeAt relies on the order by position.
        m_TrackTypes.SortByPosition();
    } else {
        found->m_Value = next;
    }
    if (Song* song = t_CurrentSong) {
        std::lock_guard<std::mutex> lock(m_VertexMutex);
        // BuildSurfacePieces appends, so the old pieces must go first or the surface would be
        // there twice. Both steps share one lock, so no other holder of the mutex finds the list
        // half built.
        m_SurfacePieces.clear();
        BuildSurfacePieces(song);
    }
}

// Without a game or its track editor nothing is generated and the call returns silently.
void DoTrackSplineAutogen(Song* song) {
    Game* game = Game::Get();
    if (!game || !game->m_TrackEditor) return;
    game->m_TrackEditor->AutogenerateTrack(song, true);
}

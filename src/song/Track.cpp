/*
 * Sets up the track's default state and answers lookups by position along the song. The
 * constructor names the timelines, calls ResetToDefault for the starting values and then
 * RebuildSpline, because a reset replaces the control points without touching the spline tables.
 * Surface types and lane objects are looked up in lists ordered by position, the lane objects
 * under their mutex. The button filter and the flat-track test ask the Game and have a fallback
 * for when there is none.
 */
#include "song/Track.h"

#include <cmath>
#include <limits>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "song/LaneGeometry.h"


std::vector<TrackControlPoint> MakeDefaultControlPoints() {
    std::vector<TrackControlPoint> points(4);
    const float z[4] = {0.0f, 100.0f, 300.0f, 400.0f};
    for (int i = 0; i < 4; ++i) {
        points[i].position = math::Vec3(0.0f, 0.0f, z[i]);
        // Up is the zero vector in a new point, so it has to be set for the point to have an up
        // direction.
        points[i].up = math::Vec3(0.0f, 1.0f, 0.0f);
    }
    return points;
}

Track::Track()
    : m_Cylinder("cylinder", "Cylinder", 0.0f, 1.0f, 0.125f),
      m_CameraXPosition("cameraXPosition", "Camera X Position", 0.0f, 0.0f, 0.1f),
      m_CameraXPositionFollowsTrackCenter("CameraXPositionFollowsTrackCenter",
                                          "Camera X Position Follows Track Center", true, false, true),
      m_CameraPitch("cameraPitch", "Camera Pitch", 1.0f, 0.0f, 0.1f, Interpolation_Cosine),
      m_CameraHeight("cameraHeight", "Camera Height", 0.0f, 0.0f, 1.0f, Interpolation_Cosine),
      m_CameraYaw("cameraYaw", "Camera Yaw", 0.0f, 0.5f, 0.03125f, Interpolation_Cosine),
      m_CameraRoll("cameraRoll", "Camera Roll", 0.0f, 0.5f, 0.03125f, Interpolation_Cosine),
      m_LeftWallPosition("leftWallPosition", "Left Wall", -8.0f, -16.0f, kLaneStep),
      m_RightWallPosition("rightWallPosition", "Right Wall", 8.0f, 16.0f, kLaneStep) {
    // The array elements are default-built first and get their names and settings here, before
    // ResetToDefault clears them.
    for (int d = 0; d < kDifficultyCount; ++d) {
        m_CameraBarrelRoll[d] = EditableFloatTimeline("cameraBarrelRoll", "Camera Barrel Roll", 1.0f, 0.5f, 0.25f);
        m_TrackMiddle[d] = EditableFloatTimeline("", "Track Middle", 0.0f, 0.0f, kLaneStep);
        m_LeftZZHeight[d] = EditableFloatTimeline("", "ZZ0 Height ", 0.0f, 1.0f, 0.1f);
        m_RightZZHeight[d] = EditableFloatTimeline("", "ZZ1 Height", 0.0f, 1.0f, 0.1f);
    }
    // A node's value starts at zero, which is no TrackType, so the default has to be set.
    m_TrackTypes.m_DefaultNode.m_Value = TrackType_Normal;
    m_Curvature.m_DefaultNode.m_Value = Curvature_Straight;
    m_TrackLines.m_DefaultNode.m_Value = TrackLines_None;

    ResetToDefault();
    RebuildSpline();

    m_KeptTrackObjects = nlohmann::json::object();
    m_TrackLines.SetValue(Position(0.0f), TrackLines_Shown, Interpolation_Linear);
}

// Track types, lane objects, curvature and the spline tables stay as they are; the new points need
// a RebuildSpline to reach the tables.
void Track::ResetToDefault() {
    m_ControlPoints = MakeDefaultControlPoints();
    m_SplineEdits.m_Nodes.clear();

    m_CameraPitch.Clear();
    // Kind 0 leaves the interpolation to the timeline's own default kind.
    m_CameraPitch.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
    m_LeftWallPosition.Clear();
    m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -8.0f, 0);
    m_RightWallPosition.Clear();
    m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), 8.0f, 0);

    m_Cylinder.Clear();
    m_CameraXPosition.Clear();
    m_CameraXPositionFollowsTrackCenter.Clear();
    m_CameraXPositionFollowsTrackCenter.m_Timeline.SetValue(Position(0.0f), true, 0);
    TrackLoop = false;

    m_CameraHeight.Clear();
    m_CameraYaw.Clear();
    m_CameraRoll.Clear();
    for (int d = 0; d < kDifficultyCount; ++d) {
        m_CameraBarrelRoll[d].Clear();
        m_TrackMiddle[d].Clear();
        m_LeftZZHeight[d].Clear();
        m_RightZZHeight[d].Clear();
    }
}

// The last node at or before the position decides; ahead of the first node the track is normal.
// With raw false, a stored 3 comes back as 1 unless a current mission enables damage.
TrackType Track::TrackTypeAt(const Position& at, bool raw) const {
    int i = m_TrackTypes.IndexAtOrBefore(at.value);
    TrackType type = i < 0 ? TrackType_Normal : m_TrackTypes.m_Nodes[static_cast<size_t>(i)].m_Value;
    if (raw) return type;
    switch (type) {
        case TrackType_Heal:
        case TrackType_Eight:
            return TrackType_Normal;
        case TrackType_Damage:
        case TrackType_DamageMiddle:
        case TrackType_DamageSides:
            return t_CurrentMission && t_CurrentMission->m_DamagingTrackEnabled ? type : TrackType_Normal;
        default:
            return type;
    }
}

// A type must pass its bit in the game's column mask, then its group's switch: with mask 0x1 just
// type 0 gets through, and m_Flags[1] decides. The range check also keeps the shift valid and
// leaves 7 and 8 for the default case.
bool PickForButtonType(const Track::WhichButtonsToDraw& flags, int buttonType) {
    if (buttonType < 0 || buttonType > 8) return false;
    const Game* game = Game::Get();
    const uint32_t mask = game ? game->ActiveColumnMask() : 0xFFFFu;
    if (((mask >> buttonType) & 1u) == 0) return false;
    switch (buttonType) {
        case 4: return flags.m_Flags[0];
        case 0:
        case 3: return flags.m_Flags[1];
        case 1:
        case 2: return flags.m_Flags[2];
        case 5:
        case 6: return flags.m_Flags[3];
        default: return flags.m_Flags[4];
    }
}

// Finds the nearest object, then widens to its neighbours. Objects at beats 0, 4, 5 and 9 with p
// at 4.25 and a window of 2 give first 1 and last 2. False means the list is empty, with first and
// last unset; true can still come with an empty run. The indices go stale once objects are added
// or removed.
bool Track::FindTrackObjectsNear(const Position& p, float window, int& first, int& last) {
    ProtectedObjectAccess access(m_LaneObjectMutex, m_LaneObjects);
    const auto& nodes = access->m_Nodes;
    if (nodes.empty()) return false;
    const float b = p.value;
    const float half = 0.5f * Position(window).value;
    const int count = static_cast<int>(nodes.size());
    auto at = [&](int i) { return nodes[static_cast<size_t>(i)].m_Position.value; };

    int c;
    // Positions at or beyond either end are settled here, which also covers a single object, so
    // the search below starts with two or more.
    if (b <= at(0)) {
        c = 0;
    } else if (b >= at(count - 1)) {
        c = count - 1;
    } else {
        // Throughout the search at(lo) <= b < at(hi) holds once the exact matches are ruled out,
        // so the nearest object is one of the last two neighbours.
        int lo = 0;
        int hi = count - 1;
        int best = -1;
        float bestDistance = std::numeric_limits<float>::infinity();
        bool exact = false;
        while (!exact) {
            for (int idx : {hi, lo}) {
                float d = std::fabs(at(idx) - b);
                if (at(idx) == b) {
                    best = idx;
                    exact = true;
                    break;
                }
                if (d < bestDistance) {
                    bestDistance = d;
                    best = idx;
                }
            }
            if (exact || hi - lo <= 1) break;
            int mid = lo + (hi - lo) / 2;
            if (at(mid) <= b) lo = mid;
            else hi = mid;
        }
        c = best;
    }

    // Even the nearest object is too far, so first ends up above last and a loop from first to
    // last runs zero times: c = 3 gives 4 and 2.
    if (std::fabs(at(c) - b) > half) {
        first = c + 1;
        last = c - 1;
        return true;
    }
    // The order by position lets each walk stop at the first object outside the window.
    first = c;
    while (first > 0 && std::fabs(at(first - 1) - b) <= half) --first;
    last = c;
    while (last + 1 < count && std::fabs(at(last + 1) - b) <= half) ++last;
    return true;
}

bool Track::FlatTrack() {
    const Game* game = Game::Get();
    return game && game->m_FlatTrackEnabled;
}

// The "track" block of the song file.
#include <algorithm>
#include <string>

#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "song/Song.h"
#include "song/Track.h"

using nlohmann::json;

namespace {

// Loads a song's track block into a Track and writes it back. Lookups yield a shared null for a
// missing key or a parent that is no object, so callers test only for the type they need and
// otherwise fall back to defaults. Loading reads the control points and timelines, rebuilds the
// spline, then fills the lane objects under their lock. The lane object block is also kept whole,
// so a save can replace the current difficulty's list and the global one while the other
// difficulties' lists survive.
const json& Member(const json& j, const char* key) {
    static const json kNull;
    if (!j.is_object()) return kNull;
    auto it = j.find(key);
    return it == j.end() ? kNull : *it;
}

// Picks the list of lane objects by the first player's rig level, and by 0 when there is no game.
int CurrentDifficulty() {
    const Game* game = Game::Get();
    return game ? game->m_PlayerCars[0].m_RigLevel : 0;
}

// Lane objects that belong to every difficulty.
bool IsGlobalLaneObject(int type) { return type == 1 || type == 3 || type == 4 || type == 5; }

// Nodes of {"position", "type"} objects, as the track types and track lines keep them.
template <typename E>
void ReadTypeNodes(Timeline<E, Position, true>& timeline, const json& array, const char* where) {
    // Cleared before the type check, so a missing or mistyped array leaves an empty timeline and
    // not the previous song's nodes.
    timeline.m_Nodes.clear();
    if (!array.is_array()) return;
    std::vector<typename Timeline<E, Position, true>::Node> pending;
    pending.reserve(array.size());
    for (const json& element : array) {
        Position at = timelinejson::ReadPosition(JsonGetFloatOr(element, "position", 0.0f), where);
        // An element without a type counts as type 1, and one without a position lands at beat 0.
        pending.emplace_back(at, static_cast<E>(JsonGetIntOr(element, "type", 1)), 0);
    }
    timeline.SetValues(pending);
}

// Interpolation is not written, since ReadTypeNodes gives each node 0 anyway.
template <typename E>
json WriteTypeNodes(const Timeline<E, Position, true>& timeline) {
    json out = json::array();
    for (const auto& node : timeline.m_Nodes)
        out.push_back({{"position", static_cast<double>(node.m_Position.value)}, {"type", static_cast<int>(node.m_Value)}});
    return out;
}

// A missing key passes null on to the timeline's own reader. Callers that need at least one node
// check for emptiness afterwards.
void ReadFloatTimeline(EditableFloatTimeline& timeline, const json& block, const std::string& key) {
    timeline.m_Timeline.FromJson(Member(block, key.c_str()));
}

// The position comes back separately because it belongs to the timeline node, not to the object.
LaneObject ReadLaneObject(const json& element, Position& at) {
    LaneObject object;
    at = timelinejson::ReadPosition(JsonGetFloatOr(element, "position", 0.0f), "lane object");
    object.m_Type = JsonGetIntOr(element, "type", 1);
    object.m_X = JsonGetFloatOr(element, "xpos", 0.0f);
    return object;
}

json WriteLaneObject(const Position& at, const LaneObject& object) {
    // The lateral position is kept whole: a fraction must survive a save.
    return {{"position", static_cast<double>(at.value)}, {"type", object.m_Type}, {"xpos", static_cast<double>(object.m_X)}};
}

// Everything a song's block sets, as a new track has it, so nothing of the
// previous song (its shape, surfaces, lines, offsets, flags or lane objects) is
// played or saved with a song that has no block.
void ResetToFreshTrack(Track& track) {
    track.ResetToDefault();
    track.SplineVersion = 1;
    track.TrackStartOffset = 0.0f;
    track.m_TrackTypes.m_Nodes.clear();
    track.m_TrackLines.m_Nodes.clear();
    // The same starting node that FromJson adds when a block brings no lines.
    track.m_TrackLines.SetValue(Position(0.0f), Track::TrackLines_Shown, Interpolation_Linear);
    track.m_CustomPitch = false;
    // Without this, the next save would write the previous song's lists for the other difficulties
    // into this one.
    track.m_KeptTrackObjects = json::object();
    ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
    lanes->m_Nodes.clear();
}

}  // namespace

void Track::FromJson(const json& j, Song* /*song*/) {
    // Emptied before the block is looked at, so points are never appended to those of the previous
    // song.
    m_ControlPoints.clear();
    if (!j.is_object()) {
        ResetToFreshTrack(*this);
        // The default track must replace the previous song's, or notes would be
        // placed along that one.
        RebuildSpline();
        return;
    }

    const json& version = Member(j, "SplineVersion");
    // A block without a version reads as 0, while a track reset for want of a block gets 1.
    SplineVersion = version.is_number() ? JsonNumberToInt(version) : 0;
    const json& points = Member(j, "splinePoints");
    if (points.is_array()) {
        m_ControlPoints.reserve(points.size());
        for (const json& p : points) {
            TrackControlPoint cp;
            cp.position = math::Vec3(JsonGetFloatOr(p, "x", 0.0f), JsonGetFloatOr(p, "y", 0.0f), JsonGetFloatOr(p, "z", 0.0f));
            // A point saved without an up vector stands upright, as (0, 1, 0).
            cp.up = math::Vec3(JsonGetFloatOr(p, "upx", 0.0f), JsonGetFloatOr(p, "upy", 1.0f), JsonGetFloatOr(p, "upz", 0.0f));
            cp.IsAnchor = JsonGetBoolOr(p, "IsAnchor", false);
            cp.AnchorDistance = JsonGetFloatOr(p, "AnchorDistance", 0.0f);
            m_ControlPoints.push_back(cp);
        }
    }

    ReadTypeNodes(m_TrackTypes, Member(j, "trackTypes"), "trackTypes");

    ReadFloatTimeline(m_Cylinder, j, "cylinder");
    ReadFloatTimeline(m_CameraXPosition, j, "cameraXPosition");
    m_CameraXPositionFollowsTrackCenter.m_Timeline.FromJson(Member(j, "CameraXPositionFollowsTrackCenter"), true);
    TrackLoop = JsonGetBoolOr(j, "TrackLoop", false);
    ReadFloatTimeline(m_CameraPitch, j, "cameraPitch");
    // This default is exactly the single node that the m_CustomPitch test further down treats as
    // not custom.
    if (m_CameraPitch.IsEmpty()) m_CameraPitch.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);

    ReadFloatTimeline(m_CameraHeight, j, "cameraHeight");
    ReadFloatTimeline(m_CameraYaw, j, "cameraYaw");
    ReadFloatTimeline(m_CameraRoll, j, "cameraRoll");
    // One unnumbered roll timeline is copied to each difficulty, and the numbered keys are then
    // ignored. ToJson writes only the numbered ones, so a save converts the block.
    const bool legacyBarrelRoll = j.contains("cameraBarrelRoll");
    if (legacyBarrelRoll)
        for (auto& roll : m_CameraBarrelRoll) ReadFloatTimeline(roll, j, "cameraBarrelRoll");

    ReadFloatTimeline(m_LeftWallPosition, j, "leftWallPosition");
    // Walls need a value to interpolate from. The defaults of -8 and 8 match what WallPositionAt
    // answers for a flat track.
    if (m_LeftWallPosition.IsEmpty()) {
        m_LeftWallPosition.Clear();
        m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -8.0f, 0);
    }
    ReadFloatTimeline(m_RightWallPosition, j, "rightWallPosition");
    if (m_RightWallPosition.IsEmpty()) {
        m_RightWallPosition.Clear();
        m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), 8.0f, 0);
    }

    for (int d = 0; d < kDifficultyCount; ++d) {
        // The difficulty is part of the key, as in trackMiddleLine_0, and ToJson must build the
        // same names.
        const std::string index = std::to_string(d);
        ReadFloatTimeline(m_TrackMiddle[d], j, "trackMiddleLine_" + index);
        ReadFloatTimeline(m_LeftZZHeight[d], j, "leftZZHeight_" + index);
        ReadFloatTimeline(m_RightZZHeight[d], j, "rightZZHeight_" + index);
        if (!legacyBarrelRoll) ReadFloatTimeline(m_CameraBarrelRoll[d], j, "cameraBarrelRoll_" + index);
    }

    ReadTypeNodes(m_TrackLines, Member(j, "trackLinesPosition"), "trackLinesPosition");
    if (m_TrackLines.m_Nodes.empty()) m_TrackLines.SetValue(Position(0.0f), TrackLines_Shown, 0);

    const auto& pitch = m_CameraPitch.m_Timeline.m_Nodes;
    // Only one node of exactly 1 at beat 0 counts as the default; a second node makes the pitch
    // custom even if its value is also 1.
    m_CustomPitch = !(pitch.size() == 1 && pitch[0].m_Value == 1.0f && pitch[0].m_Position.value == 0.0f);

    RebuildSpline();

    // The guard lasts to the end of the function, so the spline edits and the start offset are
    // read with the lock still held.
    ProtectedObjectAccess lanes(m_LaneObjectMutex, m_LaneObjects);
    lanes->m_Nodes.clear();
    // Kept before any filtering, so entries that are skipped below and lists of other difficulties
    // are still in the copy.
    m_KeptTrackObjects = Member(j, "trackObjects");
    if (m_KeptTrackObjects.is_object()) {
        const json& mine = Member(m_KeptTrackObjects, std::to_string(CurrentDifficulty()).c_str());
        if (mine.is_array()) {
            for (const json& element : mine) {
                Position at;
                LaneObject object = ReadLaneObject(element, at);
                // These types are taken from the global list. Accepting them here too would double
                // an object that the file holds in both.
                if (IsGlobalLaneObject(object.m_Type)) continue;
                lanes->m_Nodes.emplace_back(at, object, 0, false);
            }
        }
        const json& global = Member(m_KeptTrackObjects, "global");
        if (global.is_array()) {
            for (const json& element : global) {
                Position at;
                LaneObject object = ReadLaneObject(element, at);
                lanes->m_Nodes.emplace_back(at, object, 0, false);
            }
        }
        // The two lists were appended one after the other, so they are put in order once both are
        // in.
        lanes->SortByPosition();
    }

    m_SplineEdits.m_Nodes.clear();
    const json& edits = Member(j, "SplineEdits");
    if (edits.is_array()) {
        for (const json& element : edits) {
            // Entries that are not objects are passed over, so they leave no blank edit at beat 0.
            if (!element.is_object()) continue;
            SplineEdit edit;
            edit.SnippetName = JsonGetOptionalString(element, "SnippetName").value_or("");
            edit.HorizontalMirror = JsonGetBoolOr(element, "HorizontalMirror", false);
            edit.VerticalMirror = JsonGetBoolOr(element, "VerticalMirror", false);
            Position at = timelinejson::ReadPosition(JsonGetFloatOr(element, "Position", 0.0f), "SplineEdits");
            m_SplineEdits.SetValue(at, edit, 0, false);
        }
    }

    // Read last: conversions from beats to parameters add this offset, so they fit the new song
    // only once FromJson has returned.
    TrackStartOffset = JsonGetFloatOr(j, "TrackStartOffset", 0.0f);
}

// Not const, because the kept lane object block is brought up to date on the way.
void Track::ToJson(json& out) {
    out = json::object();
    out["SplineVersion"] = SplineVersion;

    json points = json::array();
    for (const TrackControlPoint& cp : m_ControlPoints) {
        json p = {{"x", static_cast<double>(cp.position.x)},   {"y", static_cast<double>(cp.position.y)},
                  {"z", static_cast<double>(cp.position.z)},   {"upx", static_cast<double>(cp.up.x)},
                  {"upy", static_cast<double>(cp.up.y)},       {"upz", static_cast<double>(cp.up.z)}};
        // Written for anchors only. The reader's defaults of false and 0 restore the rest, so a
        // distance on a point that is no anchor is not saved.
        if (cp.IsAnchor) {
            p["IsAnchor"] = true;
            p["AnchorDistance"] = static_cast<double>(cp.AnchorDistance);
        }
        points.push_back(std::move(p));
    }
    out["splinePoints"] = std::move(points);
    out["trackTypes"] = WriteTypeNodes(m_TrackTypes);
    out["cylinder"] = m_Cylinder.m_Timeline.ToJson();
    out["cameraXPosition"] = m_CameraXPosition.m_Timeline.ToJson();
    out["CameraXPositionFollowsTrackCenter"] = m_CameraXPositionFollowsTrackCenter.m_Timeline.ToJson();
    out["TrackLoop"] = TrackLoop.Load();
    out["cameraPitch"] = m_CameraPitch.m_Timeline.ToJson();
    out["cameraHeight"] = m_CameraHeight.m_Timeline.ToJson();
    out["cameraYaw"] = m_CameraYaw.m_Timeline.ToJson();
    out["cameraRoll"] = m_CameraRoll.m_Timeline.ToJson();
    out["leftWallPosition"] = m_LeftWallPosition.m_Timeline.ToJson();
    out["rightWallPosition"] = m_RightWallPosition.m_Timeline.ToJson();
    for (int d = 0; d < kDifficultyCount; ++d) {
        const std::string index = std::to_string(d);
        out["trackMiddleLine_" + index] = m_TrackMiddle[d].m_Timeline.ToJson();
        out["leftZZHeight_" + index] = m_LeftZZHeight[d].m_Timeline.ToJson();
        out["rightZZHeight_" + index] = m_RightZZHeight[d].m_Timeline.ToJson();
        out["cameraBarrelRoll_" + index] = m_CameraBarrelRoll[d].m_Timeline.ToJson();
    }
    out["trackLinesPosition"] = WriteTypeNodes(m_TrackLines);

    // Held from here on, so the lane objects cannot change between being sorted into the two lists
    // and being stored.
    ProtectedObjectAccess lanes(m_LaneObjectMutex, m_LaneObjects);
    json mine = json::array();
    json global = json::array();
    for (const auto& node : lanes->m_Nodes) {
        const int type = node.m_Value.m_Type;
        if (type == 2 || type == 7) continue;  // placed by missions and rigs, not the file
        (IsGlobalLaneObject(type) ? global : mine).push_back(WriteLaneObject(node.m_Position, node.m_Value));
    }
    // A mistyped block from the file cannot take members; it starts afresh.
    if (!m_KeptTrackObjects.is_object()) m_KeptTrackObjects = json::object();
    // At level 2 this replaces the list under "2" and leaves "0" and "1" as they were loaded.
    m_KeptTrackObjects[std::to_string(CurrentDifficulty())] = std::move(mine);
    m_KeptTrackObjects["global"] = std::move(global);
    // Copied, not moved, because the next save needs the kept block again.
    out["trackObjects"] = m_KeptTrackObjects;

    json edits = json::array();
    for (const auto& node : m_SplineEdits.m_Nodes) {
        // These keys start with capitals, unlike those of the lane objects, and must match what
        // FromJson looks up.
        edits.push_back({{"Position", static_cast<double>(node.m_Position.value)},
                         {"SnippetName", node.m_Value.SnippetName},
                         {"HorizontalMirror", node.m_Value.HorizontalMirror},
                         {"VerticalMirror", node.m_Value.VerticalMirror}});
    }
    out["SplineEdits"] = std::move(edits);
    out["TrackStartOffset"] = static_cast<double>(TrackStartOffset);
}

#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/RelaxedValue.h"
#include "core/Transform.h"
#include "graphics/Model.h"
#include "platform/MathKit.h"
#include "song/EditableTimeline.h"
#include "song/LaneObject.h"
#include "song/Position.h"
#include "song/Timeline.h"
#include "song/TrackSpline.h"
#include "song/TrackSplineTables.h"

class Car;
class Song;

// A control point of the track's spline. Anchors must be reached at their
// AnchorDistance along the track.
struct TrackControlPoint {
    math::Vec3 position{0.0f, 0.0f, 0.0f};
    math::Vec3 up{0.0f, 0.0f, 0.0f};  // not normalised when stored
    bool IsAnchor = false;
    float AnchorDistance = 0.0f;
};

// The surface of the track along the song. 1 is the plain track; in play 2 and
// 8 read as 1, and 3, 6 and 7 only count inside a mission that enables them.
enum TrackType : int {
    TrackType_Normal = 1,
    TrackType_Heal = 2,
    TrackType_Damage = 3,
    TrackType_Slow = 4,
    TrackType_None = 5,
    TrackType_DamageMiddle = 6,
    TrackType_DamageSides = 7,
    TrackType_Eight = 8,
    TrackType_Nine = 9,
};

// One textured strip over a run of one track type.
struct TrackSurfacePiece {
    std::unique_ptr<Model> model;
    int type = 1;  // 9 is stored as 1
    Model::Sphere bounds;
};

class Track;

// Which spline tables a thread's queries on a track read while a pin holds.
struct TrackTablesPinSlot {
    const Track* track = nullptr;
    const TrackSplineTables* tables = nullptr;
};
extern constinit thread_local TrackTablesPinSlot t_TrackTablesPin;

// The race track of the current song: a ribbon along a B-spline through the
// control points, with everything that changes along it. There is exactly one,
// held by the Game; song loading and the track editor refill it.
//
// Distances are in track units, 100 to a second of track time; a track
// parameter runs from 0 at the start to 1 at the end. Frame queries take no
// lock: they read the published spline tables (TrackSplineTables), which only
// the thread that rebuilds the track (the main thread, or the loading thread
// while a song loads) replaces. Any other thread, the render thread above all,
// reads them under a TablesPin. The spline and lane-object mutexes are
// recursive, the vertex and tables mutexes are not, and no operation here holds
// two of them at once but a rebuild, which publishes under the spline mutex.
class Track {
public:
    static constexpr int kDifficultyCount = 5;

    // Drawing switches for note groups, in order: the wide note (type 4), the
    // outer columns (0 and 3), the inner columns (1 and 2), the orange line
    // notes (5 and 6) and the blue line notes (7 and 8).
    struct WhichButtonsToDraw {
        bool m_Flags[5] = {true, true, true, true, true};
    };

    // Bend class along the song: 0 straight, 1 towards local +x, 2 towards -x.
    enum Curvature : int { Curvature_Straight = 0, Curvature_PlusX = 1, Curvature_MinusX = 2 };

    // The track-line display along the song.
    enum TrackLines : int { TrackLines_None = 0, TrackLines_Shown = 1 };

    // A track snippet placed at a position by the track editor.
    struct SplineEdit {
        std::string SnippetName;
        bool HorizontalMirror = false;
        bool VerticalMirror = false;
    };

    Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // ---- Model (Track.cpp) ----
    void ResetToDefault();
    TrackType TrackTypeAt(const Position& at, bool raw) const;
    // The run of lane objects within half the window (in beats) of p.
    bool FindTrackObjectsNear(const Position& p, float window, int& first, int& last);

    // ---- Lane objects (TrackLaneObjects.cpp) ----
    // Render thread, once a frame: places and draws every lane object for the
    // viewed rig at view time t and steers the objects' looping sounds.
    void DrawTrackObjects(const Car& rig, bool editing, int64_t t);
    // Song start: every lane object armed again, then the curvature refilled.
    void PrepareForSongStart(const Song& song);

    // ---- Spline (TrackSpline.cpp, TrackSplineBuild.cpp) ----
    // Keeps the tables published when it is made for this thread's queries on
    // the track, for the pin's life: a rebuild on another thread meanwhile
    // publishes new ones without touching these. The render thread pins them
    // for each frame. A pin inside another of the same track keeps the outer
    // one's tables; a null track pins nothing.
    class TablesPin {
    public:
        explicit TablesPin(const Track* track);
        // The rebuild's own: this thread's queries read tables not yet published.
        TablesPin(const Track* track, std::shared_ptr<const TrackSplineTables> tables);
        ~TablesPin();
        TablesPin(const TablesPin&) = delete;
        TablesPin& operator=(const TablesPin&) = delete;

    private:
        TrackTablesPinSlot m_Previous;
        bool m_Owns = false;
    };

    // The tables this thread's queries read: its pin's, else the published ones
    // (the rebuilding thread's own reads).
    const TrackSplineTables& Tables() const {
        const TrackTablesPinSlot& pin = t_TrackTablesPin;
        if (pin.track == this) return *pin.tables;
        return *m_Tables;
    }
    // A rebuild whose track is rebuilt again before anyone else reads it may
    // leave out the tangent table: frame queries then work each tangent out
    // from the samples, to the same values.
    enum class TangentTable { kBuild, kLeaveOut };
    void RebuildSpline(TangentTable tangents = TangentTable::kBuild);
    TrackFrame PointAt(float x, bool rawEnds, bool remap) const;
    TrackFrame TangentAt(float x, bool remap) const;
    TrackFrame RawPointAt(float x) const;
    TrackFrame RawTangentAt(float x) const;
    float FindNearestParam(const math::Vec3& point, float hint) const;
    void ComputeControlPointParams();
    float AnchorRemap(float x) const;
    float AnchorUnmap(float x) const;
    float AnchorRemapRatio(float x) const;
    void UpdateSplineFromControlPoints();

    // ---- Editing (TrackEdits.cpp) ----
    // Moves a control point by 2 along x, y or z (axis 0..2), or turns its up
    // vector by 0.1 rad about the track (axis 3); then hands the points to the
    // main spline. The sample table is left for the editor's rebuild.
    void NudgeControlPoint(int index, int axis, bool positive);
    // Inserts a control point where the track is at a song sample and rebuilds
    // the spline; the new point's index, or -1 without a current song.
    int InsertControlPointAtSample(int64_t sample);
    // The default straight track's control points; nothing is rebuilt.
    void ResetControlPoints();
    // Snaps `at` to a quarter beat and steps the track type there (9 wraps to 1).
    void CycleTrackTypeAt(Position& at);
    TrackFrame SampleTangent(int i) const;

    // ---- Conversions and frames (TrackFrames.cpp) ----
    float SongPositionToParam(double beats, const Song& song) const;
    double ParamToSongPosition(float x, const Song& song) const;
    float SecondsToParam(float trackSeconds) const;
    float DistanceToParam(float distance) const;
    float SampleToParam(int64_t trackSamples) const;
    void FrameAt(float x, math::Vec3& point, math::Quat& rotation, math::Vec3* side = nullptr,
                 bool remap = true) const;
    void TransformAtParam(float x, Transform& transform, math::Vec3* side = nullptr, bool remap = true) const;
    // offset: lateral x and height.
    Transform FrameAtSongPosition(const Song& song, double beats, const math::Vec2& offset) const;
    float CylinderAt(const Position& at) const;
    float TrackMiddleAt(int difficulty, const Position& at, const TimelineWrapRange& range = {}) const;
    float WallPositionAt(bool left, float beats, float cylinder) const;
    // The same at a position already snapped from those beats.
    float WallPositionAt(bool left, const Position& at, float cylinder) const;
    void NoteTransform(int difficulty, const Song& song, int buttonType, float height, double beats,
                       math::Vec3& position, math::Quat& rotation) const;
    void PlaceNoteTransforms(int player, Song& song) const;
    float BendAngleAt(float x) const;
    // The pitch at a parameter: atan(dy / 5) / 3 towards the point 5 units ahead.
    float SlopeAngleAt(float x) const;
    void RefillCurvature(const Song& song);

    // ---- Song file (TrackJson.cpp) ----
    void FromJson(const nlohmann::json& j, Song* song);
    void ToJson(nlohmann::json& out);

    // ---- Surface pieces (TrackSurface.cpp) ----
    void GenerateTrackVertices(Song* song);
    // Appends the pieces of the whole song; the vertex mutex is held.
    void BuildSurfacePieces(Song* song);
    void BuildSurfacePiece(const std::vector<std::pair<math::Vec3, math::Quat>>& frames, int type);

    // ---- Members ----
    std::vector<TrackControlPoint> m_ControlPoints;
    std::vector<float> m_ControlPointParams;
    TrackSpline m_MainSpline{4, TrackSpline::kKnotsClamped};
    mutable std::recursive_mutex m_SplineMutex;
    // The track editor sets these two on the main thread while the render
    // thread's frame queries read them.
    RelaxedValue<float> TrackStartOffset = 0.0f;
    Timeline<TrackType, Position, true> m_TrackTypes;
    mutable std::recursive_mutex m_LaneObjectMutex;
    Timeline<LaneObject, Position, true> m_LaneObjects;
    std::vector<std::unique_ptr<TrackSurfacePiece>> m_SurfacePieces;
    std::mutex m_VertexMutex;
    nlohmann::json m_KeptTrackObjects = nlohmann::json::object();
    std::vector<std::pair<Position, Position>> m_TutorialSections;
    Timeline<WhichButtonsToDraw, Position, true> m_ButtonsToDraw;
    Timeline<Curvature, Position, true> m_Curvature;
    float m_MeanBend = 0.0f;

    // The parameter timelines the track editor shows, in this order.
    EditableFloatTimeline m_Cylinder;
    EditableFloatTimeline m_CameraXPosition;
    EditableBoolTimeline m_CameraXPositionFollowsTrackCenter;
    RelaxedValue<bool> TrackLoop = false;
    EditableFloatTimeline m_CameraPitch;
    EditableFloatTimeline m_CameraHeight;
    EditableFloatTimeline m_CameraYaw;
    EditableFloatTimeline m_CameraRoll;
    EditableFloatTimeline m_CameraBarrelRoll[kDifficultyCount];
    EditableFloatTimeline m_LeftWallPosition;
    EditableFloatTimeline m_RightWallPosition;
    EditableFloatTimeline m_TrackMiddle[kDifficultyCount];
    EditableFloatTimeline m_LeftZZHeight[kDifficultyCount];
    EditableFloatTimeline m_RightZZHeight[kDifficultyCount];

    bool m_CustomPitch = false;
    Timeline<TrackLines, Position, true> m_TrackLines;
    int SplineVersion = 1;
    Timeline<SplineEdit, Position, true> m_SplineEdits;

private:
    // Replaces the published tables; the old ones live on while a pin holds them.
    void PublishTables(std::shared_ptr<const TrackSplineTables> tables);
    // Builds the version-1 tables into `next`; false (logged) keeps the track.
    bool BuildSampledTables(TrackSplineTables& next, const std::vector<TrackFrame>& list, TangentTable tangents);
    // Builds the older versions' resampled spline into `next`; false keeps the track.
    bool BuildResampledTables(TrackSplineTables& next, const TrackSplineTables& current);

    // Guards m_Tables against a pin copying it while a rebuild replaces it;
    // held for the swap or the copy alone, never across a wait.
    mutable std::mutex m_TablesMutex;
    std::shared_ptr<const TrackSplineTables> m_Tables = std::make_shared<const TrackSplineTables>();

    // Whether the flat-track setting is on.
    static bool FlatTrack();
    // Builds the version-1 sample table on the main spline; returns L.
    float BuildSampleTable(std::vector<TrackFrame>& samples) const;
};

// The track editor's spline autogeneration for a song being loaded.
void DoTrackSplineAutogen(Song* song);

// The default straight track: 400 units along +z.
std::vector<TrackControlPoint> MakeDefaultControlPoints();

// Whether notes of a button type are drawn under these flags.
bool PickForButtonType(const Track::WhichButtonsToDraw& flags, int buttonType);

// (x', h', angle): a lateral offset x and height h rolled onto the cylinder
// whose circumference is span / cylinder.
math::Vec3 BendOntoCylinderBySpan(float span, const math::Vec2& offset, float cylinder);
math::Vec3 BendOntoCylinder(float a, float b, const math::Vec2& offset, float cylinder);

// Steepness of a float timeline read as a height over track distance, in radians.
float TimelineSlopeAt(const Song& song, const Timeline<float, Position, true>& timeline, float beats);

// Four-beat bars from the song's start to a beat, each tempo section scaled by
// its scroll factor.
int CountScaledBars(const Song& song, float beats);

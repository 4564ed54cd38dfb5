#pragma once
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Transform.h"
#include "graphics/Model.h"
#include "song/EditableTimeline.h"

struct PlayerView;
struct SetPieceModel;
class Song;
class WorldObjectType;
class WorldObjectMaterial;
class WorldObjectGroup;

// One copy of a track-following set piece: a shared model posed in a track frame.
struct TrackPlacement {
    Model* model = nullptr;
    const SetPieceModel* entry = nullptr;
    math::Vec3 position{0.0f};
    math::Quat rotation = math::IdentityQuat();
    math::Vec3 scale{1.0f};
    bool mirroredModel = false;
    int materialIndex = -1;
    Model::Sphere sphere;
    bool writeToDepth = true;
    float trackPosition = 0.0f;
};

// One repeat of a set piece bent along the track: its own model in world space.
struct StretchedPlacement {
    std::unique_ptr<Model> model;
    bool horizontalMirror = false;
    bool verticalMirror = false;
    Model::Sphere sphere;
    int materialIndex = -1;
    int generation = INT_MIN;
    bool writeToDepth = true;
};

// One placed set piece: free in space with keyframed transforms, or on the
// track. Made only through CreateWorldObject and held by shared pointer.
class WorldObject {
public:
    WorldObject();
    virtual ~WorldObject();
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    // Render thread, under the world-object lock: draws the object at a beat
    // unless the view culls it (no view: never culled); the reflection pass
    // draws it mirrored in the water.
    virtual void Draw(float beat, const PlayerView* view, bool reflection);
    // Reads the images of the type's models, then of every placement's model,
    // on the calling thread.
    void PreloadModels();

    // Lays an on-track object along the track. With a range (track parameters,
    // swapped when reversed) stretched copies wholly outside it stay as they are.
    void RebuildTrackPlacements(Song* song, const float* rangeLo = nullptr, const float* rangeHi = nullptr);
    // Puts the object on the track at the editor cursor's beat (placements
    // rebuilt against the main thread's song) or takes it off (placements
    // dropped); nothing when it is already so. Main thread.
    void SetOnTrack(bool on);
    // Every placement counts as stale and is laid again for the main thread's
    // song. Main thread.
    void RefreshTrackPlacements();
    // Poses one track copy at beat b; `a` is the beat its own timelines are read at.
    void PlaceTrackCopy(TrackPlacement& placement, float b, Song* song, float a);
    // Bends a copy of a model over one repeat of the track into the record.
    void BendModelOntoTrack(StretchedPlacement& record, Model* source, Song* song, float offset, float maxZ,
                            float minZ, bool horizontalMirror, bool verticalMirror, int materialIndex);
    // On track: the box of the first placement; otherwise the type's box moved
    // by the position.
    Model::Box GetWorldBox() const;

    // Keys, names, defaults, alternates and steps of the four editable timelines.
    void SetUpTimelines();
    // The pose becomes the transform and the key at beat 0 of every channel that
    // is not animated (no key, or a single key at beat 0).
    void SetTransform(const Transform& pose);
    // The rotation keys again from the Euler keys, and m_HasOnTrackOffset.
    void RebuildOrientationKeys();

    // Never null in a live object; owned by the type registries.
    WorldObjectType* m_Type = nullptr;
    Model::Sphere m_BoundingSphere;
    Transform m_Transform;
    Transform m_CommittedTransform;
    EditableVec3Timeline m_PositionTimeline;
    // Euler angles in degrees, X then Y then Z.
    EditableVec3Timeline m_EulerOrientationTimeline;
    // What drawing uses, rebuilt from the Euler keys.
    Timeline<math::Quat, Position, false> m_OrientationTimeline;
    EditableVec3Timeline m_ScaleTimeline;
    EditableUnwrappedFloatTimeline m_OnTrackOffsetTimeline;
    bool m_HasOnTrackOffset = false;
    bool onTrack = false;
    bool useTransformWhileOnTrack = false;
    float trackPosition = 0.0f;
    int repeat = 1;
    float repeatBeatInterval = 1.0f;
    float m_BrightnessFactor = 1.0f;
    std::vector<std::unique_ptr<WorldObjectMaterial>> m_Materials;
    bool flipped = false;
    bool flippedVertically = false;
    bool centered = true;
    bool mirrored = false;
    bool mirroredVertically = false;
    Model::Box m_PlacementBounds;
    int m_MaterialIndex = 0;
    bool m_Autopopulated = false;
    int m_PlacementVersion = INT_MIN;
    int m_DrawPriority = 0;
    std::vector<std::shared_ptr<WorldObjectGroup>> m_Groups;
    std::vector<TrackPlacement> m_Placements;
    std::vector<StretchedPlacement> m_StretchedPlacements;
};

// The game's world-object lock (none without a game), which the render thread
// draws the objects under: writers of what it draws hold it.
std::unique_lock<std::recursive_mutex> LockWorldObjects();

// Whether a sphere is drawn in a player's view (none: always): false beyond
// the draw distance, outside the side and bottom planes, or across the water
// from the camera; alpha fades between half the squared fade distance and the
// squared fade distance, and reflections are fainter.
bool IsSphereVisible(Model::Sphere sphere, const PlayerView* view, float drawDistanceSq, float fadeDistanceSq,
                     float& alpha, bool reflection);
// Opaque free objects first, then opaque track objects, then those that do not
// write depth.
void SortWorldObjectsForDrawing(std::vector<std::shared_ptr<WorldObject>>& objects);
// Whether a box is far from player 0's camera compared with its size.
bool IsBoxFarFromCamera(const Model::Box& box);

// Objects the last race view considered and drew, and drawn / considered.
extern std::atomic<int> g_WorldObjectsConsidered;
extern std::atomic<int> g_WorldObjectsDrawn;
extern std::atomic<float> g_WorldObjectsDrawnRatio;

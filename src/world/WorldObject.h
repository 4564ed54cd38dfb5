#pragma once
#include <atomic>
#include <climits>
#include <memory>
#include <vector>

#include "core/Transform.h"
#include "graphics/Model.h"
#include "song/EditableTimeline.h"

struct PlayerView;
class WorldObjectType;
class WorldObjectMaterial;
class WorldObjectGroup;

// One placed set piece: free in space with keyframed transforms, or on the
// track. Made only through CreateWorldObject and held by shared pointer.
class WorldObject {
public:
    WorldObject();
    virtual ~WorldObject();
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    // Draws the object at a beat unless the player's view culls it; the
    // reflection pass draws it mirrored in the water.
    virtual void Draw(float beat, const PlayerView& view, bool reflection) {
        (void)beat;
        (void)view;
        (void)reflection;
    }
    // Reads the images of every model of the object's type on the calling thread.
    void PreloadModels();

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
};

// Whether a sphere is drawn in a player's view: false beyond the draw distance
// or outside the side and bottom planes; alpha fades between half the squared
// fade distance and the squared fade distance.
bool IsSphereVisible(const Model::Sphere& sphere, const PlayerView& view, float drawDistanceSq, float fadeDistanceSq,
                     float& alpha, bool reflection);

// Objects the last race view considered and drew, and drawn / considered.
extern std::atomic<int> g_WorldObjectsConsidered;
extern std::atomic<int> g_WorldObjectsDrawn;
extern std::atomic<float> g_WorldObjectsDrawnRatio;

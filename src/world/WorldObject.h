#pragma once
#include <atomic>

#include "graphics/Model.h"

struct PlayerView;

// A placed scenery object; the world issue gives it its timelines and models.
class WorldObject {
public:
    virtual ~WorldObject() = default;
    // Draws the object at a beat unless the player's view culls it; the
    // reflection pass draws it mirrored in the water.
    virtual void Draw(float beat, const PlayerView& view, bool reflection) {
        (void)beat;
        (void)view;
        (void)reflection;
    }
    // Reads every model of the object's type and placement on the calling
    // thread. The scenery types come with the world; nothing to read yet.
    void PreloadModels() {}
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

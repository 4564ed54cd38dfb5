#pragma once
#include <glm/glm.hpp>

#include "graphics/ModelBase.h"
#include "platform/MathKit.h"

class Model;
struct ViewTransform;

// A bar vertex: position already in clip space, texture coordinates.
struct HealthBarModelData {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(HealthBarModelData) == 20);

// A HUD bar that fills only a horizontal fraction of itself, measured in window
// pixels between the bar's smallest and largest projected x.
class HealthBarModel : public ModelBase<HealthBarModelData> {
public:
    HealthBarModel();
    ~HealthBarModel() override;

    void InitGl() override;
    // One vertex per vertex of the loaded model, with its texture coordinates;
    // dynamic, triangles, the Game's health bar shader. Render thread: uploads.
    void InitFromModel(const Model& source);
    // Lays the bar along a track edge for this frame (render thread, after the
    // player's camera): vertex i at 2.8 - z x 2.25 + the edge HUD offset ahead
    // of the rig, its thickness from the edge's scale on screen; the buffer is
    // replaced when it exists.
    void FitToTrackEdge(int player, const Model& source, const math::Vec3 (&edge)[20], const math::Vec3& position,
                        const math::Vec3& forward, const math::Vec3& right);
    // The placement without GL: the view, the window size, whether the view is
    // one half of a split window, and the edge HUD offset given.
    void ComputeFit(int player, const Model& source, const math::Vec3 (&edge)[20], const math::Vec3& position,
                    const math::Vec3& forward, const math::Vec3& right, const ViewTransform& view, float width,
                    float height, bool split, float edgeOffset);
    // Fills the fractions minimum..maximum (clamped to 0..1) of the bar.
    void Draw(float minimum, float maximum, const glm::vec4& colour, float alpha);

    float m_MinScreenX = 0.0f;
    float m_MaxScreenX = 0.0f;
    // Fills from the right end.
    bool m_Reversed = false;
};

#pragma once
#include <glm/glm.hpp>

#include "graphics/ModelBase.h"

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
    // Fills the fractions minimum..maximum (clamped to 0..1) of the bar.
    void Draw(float minimum, float maximum, const glm::vec4& colour, float alpha);

    float m_MinScreenX = 0.0f;
    float m_MaxScreenX = 0.0f;
    // Fills from the right end.
    bool m_Reversed = false;
};

#include "world/WorldObject.h"

#include <algorithm>

#include "render/RaceFrame.h"

std::atomic<int> g_WorldObjectsConsidered{0};
std::atomic<int> g_WorldObjectsDrawn{0};
std::atomic<float> g_WorldObjectsDrawnRatio{1.0f};

bool IsSphereVisible(const Model::Sphere& sphere, const PlayerView& view, float drawDistanceSq, float fadeDistanceSq,
                     float& alpha, bool reflection) {
    (void)reflection;  // the water plane comes with the world's water
    g_WorldObjectsConsidered.fetch_add(1, std::memory_order_relaxed);
    const math::Vec3 d = sphere.centre - view.eye;
    const float distanceSq = glm::dot(d, d);
    if (distanceSq - sphere.radius * sphere.radius > drawDistanceSq) return false;
    for (int i = 1; i < 4; ++i)
        if (glm::dot(d, view.planes[i]) < -sphere.radius) return false;
    if (fadeDistanceSq > 0.0f) {
        const float half = fadeDistanceSq * 0.5f;
        alpha *= 1.0f - std::clamp((distanceSq - half) / half, 0.0f, 1.0f);
    }
    g_WorldObjectsDrawn.fetch_add(1, std::memory_order_relaxed);
    return true;
}

#pragma once
#include <memory>
#include <string>

#include "render/Particle.h"

// One spawned effect of a particle kind, following a shared pose. Its models,
// motion and drawing come with the particle kinds; it keeps what its spawner
// gives it: the kind, the poses and the colour.
class NewParticle : public Particle {
public:
    // Follows `follow`, placed at `start` relative to it.
    NewParticle(const std::string& kind, bool loop, std::shared_ptr<Transform> follow, const Transform& start,
                const Transform& motion);
    // Follows a pose of its own that nothing moves.
    NewParticle(const std::string& kind, bool loop, const Transform& pose, const Transform& motion);

    void Draw(int64_t nowMs, float step) override;
    void SetColor(float r, float g, float b, float a);

    std::string m_Kind;
    int64_t m_SpawnMs = 0;
    bool m_Loop = false;
    Transform m_StartTransform;
    Transform m_MotionTransform;
    bool m_OverrideDefaultEmissiveColor = false;
    float m_DefaultEmissiveColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/MathKit.h"
#include "render/Particle.h"

struct ParticleInfo;
struct ParticleModelInfo;
class NewParticle;

// One instance of a model entry, in the particle's own frame.
struct ParticleInstance {
    math::Vec3 m_Position{0.0f};
    math::Vec3 m_Velocity{0.0f};
    float m_Acceleration = 0.0f;
    bool m_HasRotationSpeed = false;
    math::Vec3 m_RotationSpeed{0.0f};
};

// One model entry of one spawned particle: its instances and the entry's
// animated values.
class NewParticleModel {
public:
    NewParticleModel(const ParticleModelInfo* info, NewParticle* owner);

    // Steps the keyframes (at most one state a frame) and moves every instance
    // by `dt` seconds; `t` is the particle's age.
    void Update(float t, float dt);
    // Render thread, particle lock held: queues every instance for the next
    // instanced draw of its mesh (see BeginParticleBatch). False when nothing
    // was queued (no program, mesh or instances).
    bool Draw(float t, NewParticle& particle, float flash);

    int32_t m_StateIndex = -1;
    std::vector<ParticleInstance> m_Instances;
    const ParticleModelInfo* m_Info = nullptr;
    NewParticle* m_Owner = nullptr;
    std::vector<math::Mat4> m_InstanceMatrices;
    float m_Alpha = 1.0f;
    float m_AlphaAdd = 0.0f;
    float m_UniformScale = 1.0f;
    math::Vec2 m_UvOffset{0.0f};
    math::Vec2 m_UvScale{1.0f};
};

// One spawned effect of a particle kind of particles.json, following a shared
// pose. It lives until its kind's duration has passed (unless it loops) or it
// is killed; a kind the table lacks makes a particle that ends at its first draw.
class NewParticle : public Particle {
public:
    // Follows `follow`, placed at `start` relative to it; `motion`'s position is
    // its velocity per second in its own rotated frame.
    NewParticle(const std::string& kind, bool loop, std::shared_ptr<Transform> follow, const Transform& start,
                const Transform& motion);
    // Follows a pose of its own that nothing moves.
    NewParticle(const std::string& kind, bool loop, const Transform& pose, const Transform& motion);

    void Draw(int64_t nowMs, float step) override;
    bool DrawsInBatch() const override { return true; }
    // The emissive colour every model of the particle takes instead of its own.
    void SetColor(float r, float g, float b, float a);

    std::string m_Kind;
    int64_t m_SpawnMs = 0;
    bool m_Loop = false;
    Transform m_StartTransform;
    Transform m_MotionTransform;
    bool m_OverrideDefaultEmissiveColor = false;
    float m_DefaultEmissiveColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const ParticleInfo* m_Info = nullptr;
    std::vector<std::unique_ptr<NewParticleModel>> m_Models;

private:
    void CreateModels();
};

// Render thread. Between Begin and End, the instances of consecutive particle
// draws that share a mesh, textures, depth state and view go to the GPU as one
// instanced call, in their order (so blending is as if each drew on its own);
// outside, each particle draws at once. Flush draws what is queued: anything
// else that draws in between must flush first. What is queued is a copy, so
// End may come after the particle lock is let go.
void BeginParticleBatch();
void FlushParticleBatch();
void EndParticleBatch();

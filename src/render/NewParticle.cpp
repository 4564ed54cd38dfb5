#include "render/NewParticle.h"

NewParticle::NewParticle(const std::string& kind, bool loop, std::shared_ptr<Transform> follow,
                         const Transform& start, const Transform& motion)
    : m_Kind(kind), m_Loop(loop), m_StartTransform(start), m_MotionTransform(motion) {
    m_Follow = std::move(follow);
    m_Lifetime = 9999999.0f;
    m_SpawnMs = m_StartMs;
}

NewParticle::NewParticle(const std::string& kind, bool loop, const Transform& pose, const Transform& motion)
    : NewParticle(kind, loop, std::make_shared<Transform>(pose), Transform{}, motion) {}

void NewParticle::Draw(int64_t nowMs, float step) {
    (void)nowMs;
    (void)step;
}

void NewParticle::SetColor(float r, float g, float b, float a) {
    m_OverrideDefaultEmissiveColor = true;
    m_DefaultEmissiveColor[0] = r;
    m_DefaultEmissiveColor[1] = g;
    m_DefaultEmissiveColor[2] = b;
    m_DefaultEmissiveColor[3] = a;
}

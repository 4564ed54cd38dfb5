/*
 * Keeps the sphere on its owner, grows its radius linearly with song time and destroys it once its
 * duration has passed.
 */
#include "race/rivals/BoostAttack.h"

#include "core/Game.h"
#include "race/Car.h"

void BoostAttack::Update() {
    if (m_Owner) SetTransform(m_Owner->Entity::GetTransform(), false);
    const Game* game = Game::Get();
    const auto e = static_cast<float>((game ? game->m_TickSample : 0) - m_StartTime);
    const float span = m_Duration * 44100.0f;
    m_Radius = e / span * m_MaxRadius * 0.5f;
    if (e > span) Destroy();
}

#include "render/Particle.h"

// The particle list arrives with the particle system; until then there is
// nothing to clear.
void ClearParticles() {}

void KillParticle(int64_t id) { (void)id; }

#include "render/Particle.h"

// The particle list arrives with the particle system; until then there is
// nothing to clear.
void ClearParticles() {}

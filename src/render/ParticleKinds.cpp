/*
 * Supplies an empty loader: calling it reads and changes nothing.
 */
#include "render/ParticleKinds.h"

void LoadParticlesJson() {}

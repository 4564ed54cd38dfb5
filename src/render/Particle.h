#pragma once

// Render thread: removes and deletes every particle.
void ClearParticles();

#include <cstdint>

// Any thread: ends the particle of the id at the next pass (0: nothing).
void KillParticle(int64_t id);

#pragma once

// Render thread: removes and deletes every particle.
void ClearParticles();

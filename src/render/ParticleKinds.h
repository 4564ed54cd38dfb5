#pragma once

// Reads the particle kinds (the start-up loading's "dig up particles" step).
// The particle issue fills it; nothing is read yet.
void LoadParticlesJson();

#pragma once

// Render thread: empties every player's hit-flash slots.
void ResetHitFlashSlots();

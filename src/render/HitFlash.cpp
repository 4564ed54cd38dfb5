#include "render/HitFlash.h"

// The hit-flash slots arrive with the hit flashes; until then there are none.
void ResetHitFlashSlots() {}

// The main thread's small hand-overs to the mixer.
#include "core/Game.h"
#include "core/RelaxedAccess.h"

void Game::SetPlayerValue(int slot, float volume) {
    if (slot < 0 || slot >= kMixerVoiceCount) return;
    RelaxedStore(m_Voices[slot].m_Volume, volume);
}

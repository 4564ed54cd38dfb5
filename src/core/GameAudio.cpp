// The main thread's small hand-overs to the mixer.
#include "core/Game.h"

#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"

void Game::SetPlayerValue(int slot, float volume) {
    // A slot below 0 or from kMixerVoiceCount up is dropped silently.
    if (slot < 0 || slot >= kMixerVoiceCount) return;
    m_Voices[slot].m_Volume = volume;
}

void Game::PlayHyperEndSound() {
    // Held across both the test and the Play call.
    std::lock_guard<std::mutex> lock(m_RaceSoundEffectsLock);
    if (m_HyperEndSound) SoundEffectPlayer::Get().Play(m_HyperEndSound, -1, 0.5f, 0, 1.0f, 0.0f);
}

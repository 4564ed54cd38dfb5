/*
 * Plays a named effect from the Game's race-effect set and returns the play id that StopStorySound
 * takes.
 */
#include "story/StorySounds.h"

#include <mutex>

#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"

int32_t PlayStorySound(std::string_view name, float volume, int bus, float rate) {
    const Game* game = Game::Get();
    if (!game) return -1;
    // Held through PlayEffect, so a replacement under the same lock cannot drop the effect in
    // between.
    std::lock_guard<std::mutex> lock(game->m_RaceSoundEffectsLock);
    if (!game->m_RaceSoundEffects) return -1;
    SoundEffect* effect = game->m_RaceSoundEffects->Find(name);
    if (!effect) return -1;
    return SoundEffectPlayer::Get().PlayEffect(effect, -1, volume, bus, rate, 0.0f);
}

void StopStorySound(int32_t playId) {
    if (playId != -1) SoundEffectPlayer::Get().Stop(playId);
}

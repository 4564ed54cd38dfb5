/*
 * Plays the loadout's short interface sounds: four pass an instrument held by the game to
 * PlayLoadoutSound, while the refusal plays a sound effect directly. Without a game these five do
 * nothing.
 */
#include "story/LoadoutSounds.h"

#include <mutex>

#include "audio/PlayInstrument.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"

void PlayLoadoutSound(Instrument* const* holder) {
    if (holder) PlayInstrument(holder, 0, 1.0f, 0, false);
}

void PlayMenuSelectionSound() {
    if (Game* game = Game::Get()) PlayLoadoutSound(&game->m_MenuSelectionInstrument);
}

void PlaySettingAdjustSound() {
    if (Game* game = Game::Get()) PlayLoadoutSound(&game->m_SettingAdjustInstrument);
}

void PlayCursorMoveSound() {
    if (Game* game = Game::Get()) PlayLoadoutSound(&game->m_CursorMoveInstrument);
}

void PlayPurchaseSound() {
    if (Game* game = Game::Get()) PlayLoadoutSound(&game->m_UnlockInstrument);
}

void PlayRefusalSound() {
    Game* game = Game::Get();
    if (!game) return;
    // The lock covers both the null check and the Play call.
    std::lock_guard<std::mutex> lock(game->m_RaceSoundEffectsLock);
    if (game->m_HyperEndSound) SoundEffectPlayer::Get().Play(game->m_HyperEndSound, -1, 1.0f, 0, 1.0f, 0.0f);
}

#pragma once

class Instrument;

// The loadout's interface sounds, each at full volume (nothing without a game).
void PlayLoadoutSound(Instrument* const* holder);
void PlayMenuSelectionSound();
void PlaySettingAdjustSound();
void PlayCursorMoveSound();
void PlayPurchaseSound();
// The refusal effect ("Sounds\hyperend.wav").
void PlayRefusalSound();

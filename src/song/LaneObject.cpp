#include "song/LaneObject.h"

#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"

void LaneObject::StartLoopSounds() {
    if (m_Type != 7) return;
    StopLoopSounds();
    const Game* game = Game::Get();
    if (!game || !game->m_RaceSoundEffects) return;
    m_SoundId = SoundEffectPlayer::Get().PlayEffect(game->m_RaceSoundEffects->Find("CoinLoop"), -1, 0.0f, 0, 1.0f,
                                                    0.0f);
}

void LaneObject::StopLoopSounds() {
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    for (int32_t* id : {&m_SoundId, &m_SecondSoundId}) {
        if (*id != -1) sounds.Stop(*id);
        *id = -1;
    }
}

/*
 * Starts and stops the looping sounds of one lane object and computes the sideways swing of the
 * zig-zag beam. The two stored play ids tie starting to stopping: -1 stands for no sound, after a
 * failed start as well as after a stop.
 */
#include "song/LaneObject.h"

#include <cmath>

#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"

namespace {

// A silent loop of the Game's race effect of that name.
int32_t StartSilentLoop(const char* name) {
    const Game* game = Game::Get();
    if (!game) return -1;
    std::lock_guard<std::mutex> lock(game->m_RaceSoundEffectsLock);
    if (!game->m_RaceSoundEffects) return -1;
    return SoundEffectPlayer::Get().PlayEffect(game->m_RaceSoundEffects->Find(name), -1, 0.0f, 0, 1.0f, 0.0f);
}

}  // namespace

void LaneObject::StartLoopSounds() {
    const MissionNode* mission = t_CurrentMission;
    if (mission && mission->m_DamagingBarriersEnabled) {
        // Stopping first keeps a repeated call from overwriting the ids of loops still playing,
        // which could then no longer be stopped.
        StopLoopSounds();
        if (m_Type == 5) {
            m_SoundId = StartSilentLoop("ForceFieldFX003");
            m_SecondSoundId = StartSilentLoop("proximitybeep");
        } else if (m_Type == 3) {
            m_SoundId = StartSilentLoop("WhiteBarrier");
        }
    }
    if (m_Type == 7) {
        StopLoopSounds();
        m_SoundId = StartSilentLoop("CoinLoop");
    }
}

void LaneObject::StopLoopSounds() {
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    for (int32_t* id : {&m_SoundId, &m_SecondSoundId}) {
        if (*id != -1) sounds.Stop(*id);
        *id = -1;
    }
}

float LaneObject::ZigZagOffsetAt(int64_t t) const {
    // The outer fmod lifts a negative remainder into 0 to 4: x = -5 at t = 0 gives -1, then u = 3
    // and offset 0.
    const float u = std::fmod(std::fmod(m_X / 5.0f + static_cast<float>(t) / 44100.0f, 4.0f) + 4.0f, 4.0f);
    return u < 2.0f ? u * 0.5f * 10.666f - 5.333f : 5.333f - (u - 2.0f) * 0.5f * 10.666f;
}

// The start-up loading's sound step: the interface sounds and the
// call-and-response cue kits as mixer instruments, the race sounds as sound
// effects, and the water model. Every member it fills is replaced whole, so the
// step can run again without leaking.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "audio/Instrument.h"
#include "audio/RaceSoundEffects.h"
#include "audio/Sample.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "editors/WorldEditor.h"
#include "song/Song.h"
#include "ui/LoadingScreen.h"

namespace {

struct InterfaceSound {
    const char* file;
    const char* name;
    float volume;
};

// File, name, volume; the label is the file name.
constexpr InterfaceSound kInterfaceSounds[] = {
    {"sfxUiBlueCursorMove.wav", "CursorMove", 1.0f},
    {"sfxUiMenuSelection.wav", "MenuSelection", 1.0f},
    {"sfxUiSettingsAdjust.wav", "SettingAdjust", 1.0f},
    {"sfxUiSongChosen.wav", "SettingAdjust", 1.0f},
    {"sfxUiSongSelectChange.wav", "SettingAdjust", 1.0f},
    {"sfxUiSongSelectScreenEnter.wav", "SettingAdjust", 1.0f},
    {"fail_effect.wav", "FailSound", 1.0f},
    {"helperClap.wav", "HelperClap", 0.4f},
    {"speed_boost_unlock_01.wav", "UnlockSound", 1.0f},
};

std::unique_ptr<Instrument> MakeInterfaceInstrument(Song* holder, const InterfaceSound& sound) {
    const std::string path = std::string("Sounds\\") + sound.file;
    std::unique_ptr<Sample> sample;
    LoadSample(holder, sample, path, false);
    if (!sample || sample->m_FrameCount == 0) Logger::Get() << "interface sound missing or empty: " << path << "\n";
    auto instrument = std::make_unique<Instrument>(sound.name, sound.file, std::move(sample), true);
    instrument->m_Volume = sound.volume;
    return instrument;
}

// Whether the effect player no longer names any effect it was given before:
// every voice stopped and every command queued so far taken. A play queued
// before the start-up sounds were replaced still names the old ones. With the
// mixer running, a silent marker played after the stop shows when it has got
// that far; without an audio thread, this thread takes the commands itself. An
// audio thread still starting already mixes (its first buffer) before it counts
// as running, so only a thread that is gone lets this one mix. A mixer that
// never gets there leaves the old effects alive (false).
bool EffectPlayerLetGo(Game& game) {
    SoundEffectPlayer& player = SoundEffectPlayer::Get();
    player.StopAll();
    auto marker = std::make_unique<SoundEffect>();
    const int32_t finished = marker->m_FinishedCount.load();
    player.PlayEffect(marker.get(), -1, 0.0f, 0, 1.0f, 0.0f);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (marker->m_FinishedCount.load(std::memory_order_acquire) == finished) {
        if (game.m_AudioThreadFinished.load()) {
            int16_t frame[2] = {0, 0};
            player.Mix(frame, 0);
            continue;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            Logger::Get() << "the mixer did not let go of the replaced sound effects within 2000 ms; keeping them\n";
            (void)marker.release();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

void LoadingScreen::LoadStartupSounds(Game& game) {
    // The old instruments' samples name the old holder song, which the mixer
    // reads for their volume: it goes only once they are all replaced.
    std::unique_ptr<Song> oldHolder = std::move(game.m_SoundHolderSong);
    game.m_SoundHolderSong = std::make_unique<Song>();
    Song* holder = game.m_SoundHolderSong.get();

    std::vector<std::unique_ptr<Instrument>> instruments;
    for (const InterfaceSound& sound : kInterfaceSounds) instruments.push_back(MakeInterfaceInstrument(holder, sound));
    game.m_CursorMoveInstrument = instruments[0].get();
    game.m_MenuSelectionInstrument = instruments[1].get();
    game.m_SettingAdjustInstrument = instruments[2].get();
    game.m_SongSelectChangeInstrument = instruments[4].get();
    game.m_ScreenEnterInstrument = instruments[5].get();
    game.m_FailSoundInstrument = instruments[6].get();
    game.m_UnlockInstrument = instruments[8].get();
    game.m_InterfaceInstruments.swap(instruments);

    // The three cue kits, the section cymbals and the clap the mixer reads.
    game.LoadCueSounds();

    auto effects = std::make_unique<RaceSoundEffects>();
    for (auto& [name, effect] : effects->m_Effects) {
        const std::string path = "Sounds\\" + name + ".wav";
        effect->Load(path.c_str(), effect->m_Volume, false);
    }
    // The arcade list's refusal of a search without a match.
    auto hyperEnd = std::make_unique<SoundEffect>();
    hyperEnd->Load("Sounds\\hyperend.wav", 1.0f, false);
    std::unique_ptr<RaceSoundEffects> oldEffects;
    std::unique_ptr<SoundEffect> oldHyperEnd;
    {
        std::lock_guard<std::mutex> lock(game.m_RaceSoundEffectsLock);
        oldEffects = std::exchange(game.m_RaceSoundEffects, std::move(effects));
        oldHyperEnd = std::exchange(game.m_HyperEndSound, std::move(hyperEnd));
    }
    // Freed only once the effect player has let go of them.
    if (!EffectPlayerLetGo(game)) {
        (void)oldEffects.release();
        (void)oldHyperEnd.release();
    }

    if (game.m_WorldEditor) game.m_WorldEditor->LoadWaterModel(game);
    instruments.clear();
    oldHolder.reset();
}

#include "ui/LoadingScreen.h"

#include <memory>
#include <string>

#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "audio/SoundEffect.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "library/SongLibrary.h"
#include "library/SongSelectionAssets.h"
#include "song/Song.h"

std::atomic<bool> LoadingScreen::s_LoadingDone{false};

void LoadingScreen::LoadInterfaceSounds(Game& game) {
    struct InterfaceSound {
        const char* file;
        const char* name;
        Instrument** slot;
    };
    const InterfaceSound sounds[] = {
        {"sfxUiBlueCursorMove.wav", "CursorMove", &game.m_CursorMoveInstrument},
        {"sfxUiMenuSelection.wav", "MenuSelection", &game.m_MenuSelectionInstrument},
        {"sfxUiSettingsAdjust.wav", "SettingsAdjust", &game.m_SettingAdjustInstrument},
        {"sfxUiSongSelectChange.wav", "SongSelectChange", &game.m_SongSelectChangeInstrument},
    };
    for (const InterfaceSound& sound : sounds) {
        const std::string path = std::string("Sounds\\") + sound.file;
        std::unique_ptr<Sample> sample;
        LoadSample(game.m_SoundHolderSong.get(), sample, path, false);
        if (!sample || sample->m_FrameCount == 0) Logger::Get() << "interface sound missing or empty: " << path << "\n";
        auto instrument = std::make_unique<Instrument>(sound.name, path, std::move(sample), true);
        *sound.slot = instrument.get();
        game.m_InterfaceInstruments.push_back(std::move(instrument));
    }
    game.m_HyperEndSound = std::make_unique<SoundEffect>();
    game.m_HyperEndSound->Load("Sounds\\hyperend.wav", 1.0f, false);
}

void LoadingScreen::LoadBitmapsAndFonts(Game& game) {
    LoadInterfaceSounds(game);
    InitSongSelectionAssets();
}

void LoadingScreen::LoadingThread(Game& game) {
    Logger& log = Logger::Get();
    LoadBitmapsAndFonts(game);
    log << "dig up song data\n";
    DigUpSongDataForAllProducts();
    log << "loading thread done\n";
    s_LoadingDone.store(true);
}

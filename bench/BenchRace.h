#pragma once
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "audio/SoundEffectPlayer.h"
#include "contentgen/DemoSongs.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "render/Particle.h"
#include "song/Song.h"

// Sound commands nobody mixes and particles nobody draws, let go between batches.
inline void DropQueuedEffects() {
    SoundEffectPlayer& player = SoundEffectPlayer::Get();
    {
        std::lock_guard<std::mutex> lock(player.m_CommandMutex);
        for (SoundEffectPlayer::SfxCommand c; player.m_Commands.try_dequeue(c);) {
        }
    }
    ClearParticles();
}

// The computer rigs a benchmark made, gone before the next one.
inline void DestroyComputerRigs(Game& game) {
    for (Car* car : game.m_ComputerCars) car->Destroy();
    game.m_ComputerCars.clear();
    Entity::UpdateAll();
}

// A demo song loaded and current on the calling thread, in a temp folder of
// generated demo content that is the working directory while it lives.
class RaceBenchSong {
public:
    explicit RaceBenchSong(const std::string& key) {
        namespace fs = std::filesystem;
        m_Path = fs::temp_directory_path() / ("korvane-bench-" + key + "-" + std::to_string(::getpid()));
        fs::create_directories(m_Path);
        m_OldDir = fs::current_path();
        contentgen::GenerateDemoContent(m_Path.string());
        fs::current_path(m_Path);
        m_Entry.m_Key = key;
        m_Song = std::make_unique<Song>(key, &m_Entry);
        t_CurrentSong = m_Song.get();
        m_Song->GenerateCommands(false, false);
    }
    ~RaceBenchSong() {
        namespace fs = std::filesystem;
        t_CurrentSong = nullptr;
        m_Song.reset();
        fs::current_path(m_OldDir);
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    RaceBenchSong(const RaceBenchSong&) = delete;
    RaceBenchSong& operator=(const RaceBenchSong&) = delete;
    Song& Get() { return *m_Song; }

private:
    std::filesystem::path m_Path;
    std::filesystem::path m_OldDir;
    SongData m_Entry;
    std::unique_ptr<Song> m_Song;
};

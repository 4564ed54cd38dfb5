#include "audio/SoundEffect.h"

#include <cstring>
#include <vector>

#include "audio/Sample.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"

SoundEffect::~SoundEffect() = default;

void SoundEffect::Load(const char* name, float volume, bool plainPath) {
    m_Name = name ? name : "";
    m_Volume = volume;
    m_Data.reset();
    m_FrameCount = 0;

    std::string firstPath;
    std::string secondPath;
    bool scrambled = false;
    if (plainPath) {
        firstPath = secondPath = m_Name;
    } else {
        Game* game = Game::Get();
        const std::string assets = game ? game->m_AssetFolder : std::string(".\\");
        firstPath = assets + FileSystem::ResolvePath(m_Name, &scrambled, "");
        secondPath = assets + m_Name;
    }

    uint32_t frames = 0;
    std::unique_ptr<uint8_t[]> wav = LoadWavSamples(firstPath, frames);
    if (wav && frames > 0) {
        m_Data.reset(new (std::nothrow) uint32_t[frames]);
        if (m_Data) {
            std::memcpy(m_Data.get(), wav.get(), static_cast<size_t>(frames) * 4);
            m_FrameCount = frames;
        }
        return;
    }

    if (secondPath.size() >= 4 && secondPath.compare(secondPath.size() - 4, 4, ".wav") == 0)
        secondPath.replace(secondPath.size() - 4, 4, ".ogg");
    std::vector<uint8_t> bytes;
    const bool read = scrambled ? FileSystem::ReadScrambledFile(firstPath, secondPath, bytes)
                                : FileSystem::ReadFileBytes(secondPath, bytes);
    int rate = 0;
    if (read && Sample::DecodeOgg(bytes.data(), bytes.size(), m_Data, m_FrameCount, rate)) return;
    m_Data.reset();
    m_FrameCount = 0;
    Logger::Get() << "SoundEffect::Load() could not load " << m_Name << "\n";
}

/*
 * Load builds the candidate paths for a sound, lets SoundFile read and decode them, and keeps the
 * frames for the player's voices to read directly.
 */
#include "audio/SoundEffect.h"

#include <cstring>
#include <vector>

#include "audio/SoundFile.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/SideBySide.h"

SoundEffect::~SoundEffect() = default;

void SoundEffect::Load(const char* name, float volume, bool plainPath) {
    m_Name = name ? name : "";
    m_Volume = volume;
    // The old frames go first, so a failed reload leaves the effect empty. No voice may be playing
    // the effect at this point.
    m_Data.reset();
    m_FrameCount = 0;

    SoundFilePaths paths;
    if (plainPath) {
        paths.m_Wav = paths.m_Ogg = m_Name;
    } else {
        Game* game = Game::Get();
        const std::string assets = game ? game->m_AssetFolder : std::string(".\\");
        bool scrambled = false;
        paths.m_Wav = assets + FileSystem::ResolvePath(m_Name, &scrambled, "");
        paths.m_Ogg = assets + m_Name;
        if (scrambled) {
            // For a scrambled file both paths name the resolved file, and the readable name moves
            // to the key, which then takes the extension change below.
            paths.m_ScrambleKey = paths.m_Ogg;
            paths.m_Ogg = paths.m_Wav;
        }
    }
    // The Ogg of a ".wav" name is the file of the same name ending in ".ogg".
    std::string& ogg = paths.m_ScrambleKey.empty() ? paths.m_Ogg : paths.m_ScrambleKey;
    // The match is case-sensitive: "hit.wav" becomes "hit.ogg", while "hit.WAV" stays as it is.
    if (ogg.size() >= 4 && ogg.compare(ogg.size() - 4, 4, ".wav") == 0) ogg.replace(ogg.size() - 4, 4, ".ogg");

    SoundFile file;
    file.LoadNow(paths, LoadThreadCount());
    file.Finish(m_Data, m_FrameCount);
    if (!m_Data) Logger::Get() << "SoundEffect::Load() could not load " << m_Name << "\n";
}

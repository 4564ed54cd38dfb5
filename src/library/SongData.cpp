#include "library/SongData.h"

#include "core/FileSystem.h"
#include "core/Game.h"

SongData::SongData() {
    m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 128.0f, 0);
    m_GameSpeedChanges.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
    m_Stretch.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
}

std::string SongData::PackFolder() const {
    if (!m_DlcFolder.empty() || m_PackName.empty()) return m_DlcFolder;
    const Game* game = Game::Get();
    if (!game) return std::string();
    auto it = game->m_DlcFolderByName.find(m_PackName);
    return it == game->m_DlcFolderByName.end() ? std::string() : it->second;
}

std::string SongData::GetFolderPath(bool* isUserTrack, bool skipPackPrefix) const {
    if (IsUserTrack()) {
        if (isUserTrack) *isUserTrack = true;
        return m_Key;
    }
    if (isUserTrack) *isUserTrack = false;
    std::string folder = PackFolder();
    std::string path = folder.empty() || skipPackPrefix ? std::string() : "DLC\\" + folder + "\\";
    return path + "Songs\\" + m_Key;
}

std::string SongData::FilePath(const std::string& name) const {
    bool userTrack = false;
    std::string path = GetFolderPath(&userTrack, true) + "\\" + name;
    if (userTrack) return path;
    std::string resolved = FileSystem::ResolvePath(path, nullptr, PackFolder());
    const Game* game = Game::Get();
    return (game ? game->m_AssetFolder : std::string(".\\")) + resolved;
}

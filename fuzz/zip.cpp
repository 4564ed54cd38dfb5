// An expansion pack as a zip archive: the platform reader lists, finds and
// reads every entry, then the file layer lists the pack's songs and reads each
// song's song.json through the archive, and the first song loads.
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/FileSystem.h"
#include "library/SongData.h"
#include "platform/ZipArchive.h"
#include "core/Game.h"
#include "song/Song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("DLC/Fuzz.zip", data, size)) return 0;
    const std::string pack = fuzz::Root() + "DLC\\Fuzz.zip";
    {
        platform::ZipReader reader(pack);
        platform::ZipEntry entry;
        std::vector<uint8_t> bytes;
        int entries = 0;
        while (reader.Next(entry) && ++entries < 10000) {
            if (!entry.isFolder) reader.ReadCurrent(bytes, FileSystem::kMaxReadBytes);
        }
    }
    std::vector<std::string> songs = FileSystem::ListDirectory(pack + "\\Songs");
    for (const std::string& folder : songs) {
        std::vector<uint8_t> bytes;
        FileSystem::ReadFile(folder + "\\song.json", bytes);
    }
    if (!songs.empty()) {
        const std::string& first = songs.front();
        SongData entry;
        entry.m_Key = first.substr(first.find_last_of("\\/") + 1);
        entry.m_DlcFolder = "Fuzz.zip";
        auto song = std::make_unique<Song>(entry.m_Key, &entry);
        song.reset();
        t_CurrentSong = nullptr;
    }
    return 0;
}

// A song folder's song.json, loaded as the song select does. Samples and
// instruments it names need not exist.
#include <memory>

#include "FuzzSupport.h"
#include "library/SongData.h"
#include "core/Game.h"
#include "song/Song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("Songs/Fuzz/song.json", data, size)) return 0;
    SongData entry;
    entry.m_Key = "Fuzz";
    auto song = std::make_unique<Song>("Fuzz", &entry);
    song.reset();
    t_CurrentSong = nullptr;
    return 0;
}

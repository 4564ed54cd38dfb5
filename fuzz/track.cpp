// The "track" block of a song file, read into the game's track as the song
// loader does.
#include <exception>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "song/Song.h"
#include "song/SongTrackLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    nlohmann::json block;
    if (!fuzz::ParseJson(data, size, block)) return 0;
    Song song;
    // The song loader reports what throws as a load error.
    try {
        ReadTrackBlock(song, block);
    } catch (const std::exception&) {
    }
    return 0;
}

// The catalogue's reader of a song document's header (note counts, ratings,
// limiter settings, flags), given the parsed input as the song document and as
// the scores document, so one input can reach the entry's records too.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "library/SongData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    nlohmann::json document;
    if (!fuzz::ParseJson(data, size, document)) return 0;
    SongData entry;
    entry.m_Key = "Fuzz";
    entry.m_ScoreKey = "Fuzz";
    SongData::ReadSongHeader(&entry, document, document);
    return 0;
}

// The editable timelines of a song (tempo, game speed, pauses, stretch), read
// from a song file's object as the song loader does, and a plain float and bool
// timeline from the value itself.
#include <exception>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "library/SongData.h"
#include "song/Timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    nlohmann::json root;
    if (!fuzz::ParseJson(data, size, root)) return 0;
    try {
        SongData entry;
        entry.m_BPMChanges.FromJson(root);
        entry.m_GameSpeedChanges.FromJson(root);
        entry.m_Pauses.FromJson(root);
        entry.m_Stretch.FromJson(root);
        Timeline<float, Position> floats;
        floats.FromJson(root, 1.0f);
        Timeline<bool, Position> flags;
        flags.FromJson(root);
    } catch (const std::exception&) {
    }
    return 0;
}

// A user track's "track.json" (Tracks\<folder>\track.json below the asset
// folder) as the user-track scan reads it.
#include <memory>

#include "FuzzSupport.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/UserTracks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("Tracks/Fuzzed/track.json", data, size)) return 0;
    LoadUserTrack(fuzz::Root() + "Tracks\\Fuzzed", nullptr);
    ClearSongLibrary();
    return 0;
}

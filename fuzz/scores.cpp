// The scores file (saves\scores.json below the game folder, here the working
// folder) as the catalogue reads it.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "library/SongLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("saves/scores.json", data, size)) return 0;
    LoadScoresDocument();
    return 0;
}

// A pack's Songs\tracknames.json, the list of its song folders.
#include "FuzzSupport.h"
#include "library/SongLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("DLC/Fuzz/Songs/tracknames.json", data, size)) return 0;
    ReadTrackNames(fuzz::Root(), "Fuzz");
    return 0;
}

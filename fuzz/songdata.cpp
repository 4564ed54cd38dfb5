// A pack song's "songdata.json" (Songs\<song>\songdata.json in the pack's
// folder), read by the catalogue scan of that pack.
#include <string>

#include "FuzzSupport.h"
#include "core/Game.h"
#include "library/SongLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    static const bool listed = [] {
        const std::string names = R"({"DLCName": "Fuzz", "SongNames": ["Fuzzed"]})";
        fuzz::TheGame().m_DlcFolderByName["Fuzz"] = "Fuzz";
        return fuzz::Write("DLC/Fuzz/Songs/tracknames.json", reinterpret_cast<const uint8_t*>(names.data()),
                           names.size());
    }();
    if (!listed || !fuzz::Write("DLC/Fuzz/Songs/Fuzzed/songdata.json", data, size)) return 0;
    DigUpSongData("Fuzz");
    ClearSongLibrary();
    return 0;
}

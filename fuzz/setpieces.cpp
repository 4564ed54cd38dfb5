// A user track's SetPieces.json.
#include "FuzzSupport.h"
#include "world/SetPieces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("Tracks/Fuzz/SetPieces.json", data, size)) return 0;
    LoadSetPiecesJson(fuzz::Root() + "Tracks\\Fuzz\\SetPieces.json", "Fuzz");
    UnloadSetPieces(false, "");
    return 0;
}

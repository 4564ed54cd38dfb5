// A user track's SetPieces.json. Parse and type errors reach the caller (the
// song loader reports them), so they are caught here as it does.
#include <exception>

#include "FuzzSupport.h"
#include "world/SetPieces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("Tracks/Fuzz/SetPieces.json", data, size)) return 0;
    try {
        LoadSetPiecesJson(fuzz::Root() + "Tracks\\Fuzz\\SetPieces.json", fuzz::Root() + "Tracks\\Fuzz");
    } catch (const std::exception&) {
    }
    UnloadSetPieces(false, "");
    return 0;
}

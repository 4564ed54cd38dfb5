// Writes the demo songs and packs into the run folder given as the argument.
#include <cstdio>

#include "contentgen/DemoNoteAssets.h"
#include "contentgen/DemoPictures.h"
#include "contentgen/DemoSetPieces.h"
#include "contentgen/DemoStartupAssets.h"
#include "contentgen/DemoSongs.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <run folder>\n", argv[0]);
        return 2;
    }
    // The note pictures and models go below Images/ and Objects/ of the run
    // folder, beside the shaders copied there.
    // Then the rest of what the start-up loading reads.
    bool ok = contentgen::GenerateDemoContent(argv[1]);
    ok = contentgen::WriteNoteAssets(argv[1]) && ok;
    ok = contentgen::WriteStartupAssets(argv[1]) && ok;
    ok = contentgen::WriteDemoPictures(argv[1]) && ok;
    ok = contentgen::WriteSetPieceModels(argv[1]) && ok;
    if (!ok) {
        std::fprintf(stderr, "korvane_gen_demo: some files could not be written below %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Writes the demo songs and packs into the run folder given as the argument.
#include <cstdio>

#include "contentgen/DemoSongs.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <run folder>\n", argv[0]);
        return 2;
    }
    if (!contentgen::GenerateDemoContent(argv[1])) {
        std::fprintf(stderr, "korvane_gen_demo: some files could not be written below %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// A shipped data file under its hashed name with scrambled bytes: a sound
// effect and a song's sample found through it, and the raw unscrambling.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "audio/SoundEffect.h"
#include "core/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    static const std::string hashed = [] {
        std::string path = FileSystem::HashedDataPath("Sounds\\scrambled.wav");
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }();
    if (!fuzz::Write(hashed, data, size)) return 0;
    std::vector<uint8_t> bytes;
    FileSystem::ReadScrambledFile(fuzz::Root() + hashed, "Sounds\\scrambled.wav", bytes);
    SoundEffect effect;
    effect.Load("Sounds\\scrambled.wav", 1.0f, false);
    return 0;
}

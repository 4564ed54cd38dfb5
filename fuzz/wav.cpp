// A WAV file through the three ways the game reads one: the raw sample reader,
// a song's sample and a sound effect; and the search of a file's head, which
// must never claim a data chunk the whole file's search does not find.
#include "FuzzSupport.h"
#include "audio/Sample.h"
#include "audio/SoundEffect.h"
#include "core/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::Remove("Sounds/fuzz.ogg");
    if (!fuzz::Write("Sounds/fuzz.wav", data, size)) return 0;
    const std::string path = fuzz::Root() + "Sounds/fuzz.wav";
    size_t wholeStart = 0;
    uint32_t wholeBytes = 0;
    const bool whole = FindWavData(data, size, path, wholeStart, wholeBytes) == WavData::Found;
    for (size_t head : {size_t{0}, size_t{12}, size_t{44}, size / 2, size}) {
        size_t start = 0;
        uint32_t bytes = 0;
        if (FindWavDataInHead(data, head, size, start, bytes) && (!whole || start != wholeStart || bytes != wholeBytes))
            __builtin_trap();
    }
    uint32_t frames = 0;
    LoadWavSamples(path, frames);
    { Sample sample(path); }
    SoundEffect effect;
    effect.Load("Sounds\\fuzz.wav", 1.0f, false);
    return 0;
}

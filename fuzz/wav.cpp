// A WAV file through the three ways the game reads one: the raw sample reader,
// a song's sample and a sound effect.
#include "FuzzSupport.h"
#include "audio/Sample.h"
#include "audio/SoundEffect.h"
#include "core/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::Remove("Sounds/fuzz.ogg");
    if (!fuzz::Write("Sounds/fuzz.wav", data, size)) return 0;
    const std::string path = fuzz::Root() + "Sounds/fuzz.wav";
    uint32_t frames = 0;
    LoadWavSamples(path, frames);
    { Sample sample(path); }
    SoundEffect effect;
    effect.Load("Sounds\\fuzz.wav", 1.0f, false);
    return 0;
}

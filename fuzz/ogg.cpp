// An Ogg Vorbis file: decoded from memory, as a song's sample (resampled to
// 44100 Hz) and as the sound effect that finds no WAV of its name.
#include <memory>

#include "FuzzSupport.h"
#include "audio/Sample.h"
#include "audio/SoundEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    std::unique_ptr<uint32_t[]> frames;
    uint32_t frameCount = 0;
    int rate = 0;
    if (Sample::DecodeOgg(data, size, frames, frameCount, rate)) Sample::ResampleTo44100(frames, frameCount, rate);
    if (!fuzz::Write("Sounds/fuzz.ogg", data, size)) return 0;
    { Sample sample(fuzz::Root() + "Sounds/fuzz.ogg"); }
    SoundEffect effect;
    effect.Load("Sounds\\fuzz.wav", 1.0f, false);
    return 0;
}

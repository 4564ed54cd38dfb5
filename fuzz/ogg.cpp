// Ogg Vorbis bytes as a song's sample decodes them from memory, resampled to
// 44100 Hz. Sample and SoundEffect read Ogg files by name through this same
// decoder; once per input keeps a slow stream inside the time-out.
#include <memory>

#include "FuzzSupport.h"
#include "audio/Sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    std::unique_ptr<uint32_t[]> frames;
    uint32_t frameCount = 0;
    int rate = 0;
    if (Sample::DecodeOgg(data, size, frames, frameCount, rate)) Sample::ResampleTo44100(frames, frameCount, rate);
    return 0;
}

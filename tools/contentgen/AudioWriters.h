#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writers for the sound files the content tools make. Every writer is
// deterministic: the same samples give the same bytes on every run.
namespace contentgen {

// Interleaved 16-bit samples.
using Pcm = std::vector<int16_t>;

// A canonical WAV: "fmt " of size 16, then "data".
std::vector<uint8_t> MakeWav(const Pcm& samples, int channels, int rate);
// Ogg Vorbis (quality about 0.4) with a fixed stream serial.
std::vector<uint8_t> MakeOgg(const Pcm& samples, int channels, int rate, int serial);

// Writes bytes to a disk file, creating its folder; false when that fails.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::string& path, const std::string& text);

}  // namespace contentgen

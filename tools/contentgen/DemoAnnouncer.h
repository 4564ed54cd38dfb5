#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "contentgen/AudioWriters.h"

// The demo announcer pack: lines spoken by espeak-ng, one clip per line.
namespace contentgen {

// The pack's "name" and its folder below Announcers/.
extern const char* const kAnnouncerPackName;

// The second pack's name, shipped inside the zip expansion.
extern const char* const kAltAnnouncerPackName;

// The alternative pack's files by name ("announcer.json" and a few clips), for
// an archive's "Announcers/<kAltAnnouncerPackName>/".
std::map<std::string, std::vector<uint8_t>> AltAnnouncerPackFiles();

// Writes Announcers/<kAnnouncerPackName>/: "announcer.json" and its clips, 16-bit
// stereo at 44100 Hz. False when a file could not be written.
bool WriteAnnouncerPack(const std::string& runFolder);

// A line spoken by espeak-ng as 16-bit stereo at 44100 Hz. When espeak-ng cannot
// speak (its data missing, say) it logs once and gives a short tone instead, so
// generation never fails.
Pcm SpeakLine(const std::string& text, uint32_t seed);

}  // namespace contentgen

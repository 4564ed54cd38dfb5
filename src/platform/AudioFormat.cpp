/*
 * Builds, compares and classifies wave format records. A plain record names its sample type in the
 * tag, an extensible one in its sub-format GUID, and the type checks accept both. The extensible
 * builder starts from the plain one, so the derived sizes are computed in one place.
 */
#include "platform/AudioFormat.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool AudioGuid::operator==(const AudioGuid& other) const {
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof(data4)) == 0;
}

std::string AudioGuid::Text() const {
    // The text is 38 characters and a terminator, so 40 bytes hold it.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(data1), static_cast<unsigned>(data2),
                  static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3], data4[4],
                  data4[5], data4[6], data4[7]);
    return text;
}

AudioGuid SubFormatFromTag(uint16_t tag) {
    AudioGuid guid;
    // Only this field varies with the tag: 3 gives {00000003-0000-0010-8000-00AA00389B71}.
    guid.data1 = tag;
    guid.data2 = 0x0000;
    guid.data3 = 0x0010;
    const uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(guid.data4, tail, sizeof(tail));
    return guid;
}

bool AudioFormat::IsFloat() const {
    if (formatTag == kWaveFormatIeeeFloat) return true;
    return formatTag == kWaveFormatExtensible && subFormat == SubFormatFromTag(kWaveFormatIeeeFloat);
}

bool AudioFormat::IsPcm() const {
    if (formatTag == kWaveFormatPcm) return true;
    return formatTag == kWaveFormatExtensible && subFormat == SubFormatFromTag(kWaveFormatPcm);
}

// Compares the records, not the sound: plain and extensible 16-bit stereo at 44100 Hz are unequal.
bool AudioFormat::operator==(const AudioFormat& other) const {
    return formatTag == other.formatTag && channels == other.channels &&
           samplesPerSec == other.samplesPerSec && avgBytesPerSec == other.avgBytesPerSec &&
           blockAlign == other.blockAlign && bitsPerSample == other.bitsPerSample &&
           cbSize == other.cbSize && validBitsPerSample == other.validBitsPerSample &&
           channelMask == other.channelMask && subFormat == other.subFormat;
}

AudioFormat WantedAudioFormat() { return MakePlainFormat(kWaveFormatPcm, 2, 44100, 16); }

AudioFormat MakePlainFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    AudioFormat f;
    f.formatTag = tag;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    // Stereo at 16 bits gives 4 bytes per frame, and at 44100 Hz 176400 bytes per second. The byte
    // rate uses blockAlign, so this comes first.
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.cbSize = 0;
    return f;
}

AudioFormat MakeExtensibleFormat(bool isFloat, uint16_t channels, uint32_t rate, uint16_t bits,
                                 uint16_t validBits) {
    AudioFormat f = MakePlainFormat(kWaveFormatExtensible, channels, rate, bits);
    f.cbSize = 22;
    // Zero means that all bits of the sample are valid.
    f.validBitsPerSample = validBits ? validBits : bits;
    f.channelMask = DefaultChannelMask(channels);
    f.subFormat = SubFormatFromTag(isFloat ? kWaveFormatIeeeFloat : kWaveFormatPcm);
    return f;
}

uint32_t DefaultChannelMask(uint16_t channels) {
    // Front left/right, centre, LFE, back left/right, side left/right.
    static const uint32_t kMasks[9] = {0x0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    // The index is the channel count, and each mask has that many bits set. Counts above 8 get 0,
    // no speaker assignment.
    return channels <= 8 ? kMasks[channels] : 0;
}

}  // namespace platform

#pragma once
#include <cstdint>
#include <string>

namespace platform {

// A sub-format GUID as the extensible wave format carries it.
struct AudioGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const AudioGuid& other) const;
    // Braced registry form: "{00000001-0000-0010-8000-00AA00389B71}".
    std::string Text() const;
};

// The KSDATAFORMAT_SUBTYPE_* family: the wave format tag in the first field.
AudioGuid SubFormatFromTag(uint16_t tag);

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatAdpcm = 2;
constexpr uint16_t kWaveFormatIeeeFloat = 3;
constexpr uint16_t kWaveFormatAlaw = 6;
constexpr uint16_t kWaveFormatMulaw = 7;
constexpr uint16_t kWaveFormatDrm = 9;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// The fields of a wave format record, extensible part included, so the output
// thread can log and check them as the format arrives from the device.
struct AudioFormat {
    uint16_t formatTag = kWaveFormatPcm;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t cbSize = 0;  // 22 when the extensible part is present
    // Extensible part (valid when formatTag is kWaveFormatExtensible).
    uint16_t validBitsPerSample = 0;  // shares its slot with samples-per-block
    uint32_t channelMask = 0;
    AudioGuid subFormat;

    bool IsFloat() const;  // IEEE float samples, plain or extensible
    bool IsPcm() const;    // integer samples, plain or extensible
    bool operator==(const AudioFormat& other) const;
};

// 16-bit stereo 44100 Hz PCM: what the game asks every device for.
AudioFormat WantedAudioFormat();

// Plain (non-extensible) record with the derived fields filled.
AudioFormat MakePlainFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

// Extensible record, as devices report their own closest match.
AudioFormat MakeExtensibleFormat(bool isFloat, uint16_t channels, uint32_t rate, uint16_t bits,
                                 uint16_t validBits = 0);

// The usual speaker mask for 1..8 channels.
uint32_t DefaultChannelMask(uint16_t channels);

}  // namespace platform

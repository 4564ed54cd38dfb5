#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Song;
struct SoundFilePaths;

// One sound file in memory as stereo 16-bit frames at 44100 Hz: one word per
// frame, the left channel in the low half. A file that cannot be read or decoded
// gives a sample without data, which plays silence.
// The halves of a packed 16-bit stereo frame (left in the low word).
inline int FrameLeft(uint32_t frame) { return static_cast<int16_t>(static_cast<uint16_t>(frame & 0xFFFFu)); }
inline int FrameRight(uint32_t frame) { return static_cast<int16_t>(static_cast<uint16_t>(frame >> 16)); }

class Sample {
public:
    // Loads the file at the path as given, resampled to 44100 Hz.
    explicit Sample(const std::string& filename);
    // Loads the file through the song's content pack (base content, an expansion
    // folder or its zip archive); the rate is taken as 44100 Hz.
    Sample(const std::string& filename, Song* song);
    // Frames loaded elsewhere (a SampleBatch), for the song's sample.
    Sample(Song* song, std::unique_ptr<uint32_t[]> frames, uint32_t frameCount);
    virtual ~Sample();
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    std::unique_ptr<uint32_t[]> m_Data;
    int32_t m_MillisecondOffset = 0;
    int32_t m_OffsetFrames = 0;
    uint32_t m_FrameCount = 0;
    Song* m_Song = nullptr;
    // Onset frames (each 12 frames before the window that found it) of the last
    // DetectHits run.
    std::vector<int32_t> m_Transients;

    // Fills m_Transients with the sample's onsets; sensitivity 0.1 to 1 (higher
    // finds quieter onsets), frames read through the start offset.
    void DetectHits(float sensitivity);
    // A copy of the frames (start offset 0) through a high-pass at `cutoff` Hz,
    // each channel clamped to 16 bits.
    static std::unique_ptr<Sample> HighPassCopy(const Sample& sample, float cutoff);

    // Stereo frames decoded from Ogg Vorbis bytes; a mono stream fills both
    // channels, streams with more channels keep their first two. False when the
    // bytes do not decode. rate receives the stream's sample rate.
    static bool DecodeOgg(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>& frames,
                          uint32_t& frameCount, int& rate);
    // The same; statedFrames receives the length the stream states (0 when it
    // states none), which a damaged stream falls short of.
    static bool DecodeOgg(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>& frames,
                          uint32_t& frameCount, int& rate, uint32_t* statedFrames);
    // Linear resampling of stereo frames from `rate` to 44100 Hz.
    static void ResampleTo44100(std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount, int rate);
    // The files the constructors look for: with `plain`, Sample(filename);
    // otherwise Sample(filename, song). False, logged, for a refused name.
    static bool FindFiles(const std::string& filename, Song* song, bool plain, SoundFilePaths& paths);

private:
    void Counted();
};

// Live samples and the sum of their frame counts, for diagnostics.
extern std::atomic<int32_t> g_SampleCount;
extern std::atomic<int64_t> totalSampleSize;

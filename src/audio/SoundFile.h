#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bytes.h"

class FilePieces;
class OggSegments;

// Where one sound file is looked for, in the game's order: a WAV first, then
// an Ogg Vorbis file.
struct SoundFilePaths {
    // Read first and taken when it is a WAV with frames; empty: no WAV is tried.
    std::string m_Wav;
    // Read next (the bytes already read when it is the same path) as Ogg Vorbis.
    std::string m_Ogg;
    // Not empty: the Ogg's bytes are unscrambled with this name's key.
    std::string m_ScrambleKey;
    // The Ogg's frames are resampled to 44100 Hz from the stream's rate.
    bool m_Resample = false;
};

// The one loader of sound files, for Sample and SoundEffect: reads the bytes
// once, takes a WAV's frames with one copy (a large WAV on disk is read straight
// into its frames, in pieces), and decodes an Ogg, a long one in segments; the
// pieces and segments can run on several threads (see OggSegments).
class SoundFile {
public:
    // A WAV on disk from this size on is read in pieces straight into its frames.
    static constexpr uint64_t kLeastPieceReadBytes = 4u << 20;

    SoundFile();
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Loads the whole file on the calling thread and up to `threads` threads.
    void LoadNow(const SoundFilePaths& paths, unsigned threads);

    // In steps, for loads that share threads: Read finds and reads the file,
    // taking a WAV and decoding a short Ogg; a large WAV's reads, and with
    // `threads` above one a long Ogg, are left in pieces for DecodeSegment.
    // Finish gives the frames.
    void Read(const SoundFilePaths& paths, unsigned threads);
    size_t SegmentCount() const;
    void DecodeSegment(size_t index);
    // The frames (none when nothing could be read or decoded). A file that does
    // not decode, or ends before its stated length, gets a log line.
    void Finish(std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount);

private:
    struct WavPieces;
    enum class LargeWav { NotTaken, Planned, BytesRead };
    void ReadFiles(unsigned threads, bool inPieces);
    LargeWav PlanLargeWav(unsigned threads);
    void DecodeSerially();
    void Decoded(bool ok, uint32_t statedFrames);

    SoundFilePaths m_Paths;
    platform::Bytes m_Bytes;
    std::unique_ptr<uint32_t[]> m_Frames;
    uint32_t m_FrameCount = 0;
    int m_Rate = 0;
    std::unique_ptr<OggSegments> m_Segments;
    std::unique_ptr<WavPieces> m_WavPieces;
};

#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One Ogg Vorbis stream in memory decoded in segments, each by a decoder of its
// own that seeks to the segment's first frame, straight into one buffer: the
// segments can run on different threads. The frames are those of the serial
// decode (Sample::DecodeOgg). Where that cannot be vouched for (a seek fails, a
// segment ends early, or two neighbours disagree on the frames where they meet),
// Finish decodes the whole stream serially instead.
class OggSegments {
public:
    // Frames each segment also decodes past its end, to be compared with the
    // start of the next segment.
    static constexpr uint32_t kGuardFrames = 64;
    // Streams up to this long (about 10 s) are not worth cutting up.
    static constexpr uint32_t kLeastSegmentedFrames = 10 * 44100;

    // The segment length for a stream of `frames` loaded with `threads` threads;
    // 0 when it decodes on one thread.
    static uint32_t SegmentFramesFor(uint32_t frames, unsigned threads);

    // Opens the stream and cuts it into segments of `segmentFrames` (0: the
    // length SegmentFramesFor picks for `threads`); the last one takes the rest.
    // False, and nothing to decode, when the stream does not open, states no
    // length or would be a single segment. The bytes must outlive Finish.
    bool Plan(const uint8_t* bytes, size_t size, unsigned threads, uint32_t segmentFrames = 0);
    size_t Count() const { return m_Segments.size(); }
    // Decodes one segment; different segments may run at once.
    void Decode(size_t index);
    // After every Decode: the frames and the stream's rate, as DecodeOgg gives
    // them. statedFrames receives the stream's stated length.
    bool Finish(std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount, int& rate, uint32_t& statedFrames);
    // Finish had to decode serially.
    bool FellBack() const { return m_FellBack; }

private:
    struct Segment {
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t made = 0;
        uint32_t guardMade = 0;
        bool failed = false;
        uint32_t guard[kGuardFrames] = {};
    };
    bool Consistent() const;

    const uint8_t* m_Bytes = nullptr;
    size_t m_Size = 0;
    uint32_t m_Capacity = 0;
    int m_Rate = 0;
    bool m_FellBack = false;
    std::unique_ptr<uint32_t[]> m_Data;
    std::vector<Segment> m_Segments;
};

// Decodes like Sample::DecodeOgg, with segments of `segmentFrames` (0: the
// length SegmentFramesFor picks) on up to `threads` threads.
bool DecodeOggSideBySide(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>& frames,
                         uint32_t& frameCount, int& rate, unsigned threads, uint32_t segmentFrames = 0);

#include "audio/OggSegments.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include "audio/Sample.h"
#include "audio/VorbisHeaders.h"
#include "core/SideBySide.h"
#include "platform/Bytes.h"

// A frame word is the left sample in the low half: on a little-endian machine
// the decoder's interleaved shorts are already frame words.
static_assert(std::endian::native == std::endian::little, "frame words are little-endian");

uint32_t OggSegments::SegmentFramesFor(uint32_t frames, unsigned threads) {
    if (threads <= 1 || frames <= kLeastSegmentedFrames) return 0;
    // Four segments a thread even out threads that the machine runs slower; a
    // segment's seek costs about two frames of decoding, so none is very short.
    // Rounded up, so that no short remainder costs a decoder's set-up of its own.
    const uint64_t parts = 4ull * threads;
    const uint32_t quarter = static_cast<uint32_t>((frames + parts - 1) / parts);
    return std::max<uint32_t>(quarter, 2 * 44100);
}

bool OggSegments::Plan(const uint8_t* bytes, size_t size, unsigned threads, uint32_t segmentFrames) {
    m_Segments.clear();
    m_Data.reset();
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX) || threads <= 1) return false;
    // A broken comment header is refused by the serial decode, with its log line.
    if (!VorbisCommentHeaderFits(bytes, size)) return false;
    int error = 0;
    stb_vorbis* stream = stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, nullptr);
    if (!stream) return false;
    m_Rate = static_cast<int>(stb_vorbis_get_info(stream).sample_rate);
    m_Capacity = stb_vorbis_stream_length_in_samples(stream);
    stb_vorbis_close(stream);
    // Not a length to reserve memory for (the serial decode grows its buffer instead).
    if (static_cast<uint64_t>(m_Capacity) > static_cast<uint64_t>(size) * kMaxVorbisFramesPerByte) return false;
    if (segmentFrames == 0) segmentFrames = SegmentFramesFor(m_Capacity, threads);
    if (segmentFrames == 0 || m_Capacity <= segmentFrames) return false;
    m_Data.reset(new (std::nothrow) uint32_t[m_Capacity]);
    if (!m_Data) return false;
    platform::PreferLargePages(m_Data.get(), static_cast<size_t>(m_Capacity) * 4);
    m_Bytes = bytes;
    m_Size = size;
    for (uint32_t start = 0; start < m_Capacity; start += std::min(segmentFrames, m_Capacity - start)) {
        Segment s;
        s.start = start;
        s.end = start + std::min(segmentFrames, m_Capacity - start);
        m_Segments.push_back(s);
    }
    return true;
}

void OggSegments::Decode(size_t index) {
    Segment& s = m_Segments[index];
    int error = 0;
    stb_vorbis* stream = stb_vorbis_open_memory(m_Bytes, static_cast<int>(m_Size), &error, nullptr);
    if (!stream) {
        s.failed = true;
        return;
    }
    // The seek decodes the frame before the segment too, for the overlap.
    if (s.start > 0 && !stb_vorbis_seek(stream, s.start)) {
        stb_vorbis_close(stream);
        s.failed = true;
        return;
    }
    const uint32_t want = s.end - s.start;
    const uint32_t guardWant = std::min(kGuardFrames, m_Capacity - s.end);
    constexpr int kChunkFrames = 4096;
    short chunk[kChunkFrames * 2];
    while (s.made < want || s.guardMade < guardWant) {
        const int n = stb_vorbis_get_samples_short_interleaved(stream, 2, chunk, kChunkFrames * 2);
        if (n <= 0) break;
        uint32_t used = 0;
        if (s.made < want) {
            used = std::min(static_cast<uint32_t>(n), want - s.made);
            std::memcpy(m_Data.get() + s.start + s.made, chunk, static_cast<size_t>(used) * 4);
            s.made += used;
        }
        if (used < static_cast<uint32_t>(n) && s.guardMade < guardWant) {
            const uint32_t take = std::min(static_cast<uint32_t>(n) - used, guardWant - s.guardMade);
            std::memcpy(s.guard + s.guardMade, chunk + 2 * used, static_cast<size_t>(take) * 4);
            s.guardMade += take;
        }
    }
    stb_vorbis_close(stream);
}

bool OggSegments::Consistent() const {
    if (m_Segments.empty()) return false;
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        const Segment& s = m_Segments[i];
        if (s.failed) return false;
        if (i + 1 == m_Segments.size()) return s.made > 0;  // the stream may end early, as serially
        const Segment& next = m_Segments[i + 1];
        const uint32_t guardWant = std::min(kGuardFrames, m_Capacity - s.end);
        if (s.made != s.end - s.start || s.guardMade != guardWant || next.made < guardWant) return false;
        if (std::memcmp(s.guard, m_Data.get() + next.start, static_cast<size_t>(guardWant) * 4) != 0) return false;
    }
    return false;
}

bool OggSegments::Finish(std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount, int& rate,
                         uint32_t& statedFrames) {
    statedFrames = m_Capacity;
    if (Consistent()) {
        const Segment& last = m_Segments.back();
        frames = std::move(m_Data);
        frameCount = last.start + last.made;
        rate = m_Rate;
        m_Segments.clear();
        return true;
    }
    m_FellBack = true;
    m_Data.reset();
    m_Segments.clear();
    return Sample::DecodeOgg(m_Bytes, m_Size, frames, frameCount, rate, &statedFrames);
}

bool DecodeOggSideBySide(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>& frames,
                         uint32_t& frameCount, int& rate, unsigned threads, uint32_t segmentFrames) {
    OggSegments segments;
    if (!segments.Plan(bytes, size, threads, segmentFrames)) return Sample::DecodeOgg(bytes, size, frames, frameCount, rate);
    RunSideBySide(segments.Count(), threads, [&](size_t i) { segments.Decode(i); });
    uint32_t stated = 0;
    return segments.Finish(frames, frameCount, rate, stated);
}

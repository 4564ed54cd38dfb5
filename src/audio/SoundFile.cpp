#include "audio/SoundFile.h"

#include <cstring>
#include <new>

#include "audio/OggSegments.h"
#include "audio/Sample.h"
#include "core/FileSystem.h"
#include "core/Logger.h"
#include "core/SideBySide.h"

namespace {

// The stream's last page is complete and flagged as the end of the stream: a
// file cut short decodes up to its last whole page and would otherwise pass.
bool EndsWithLastPage(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 27) return false;
    for (size_t at = size - 4 + 1; at-- > 0;) {
        if (std::memcmp(bytes + at, "OggS", 4) != 0) continue;
        if (size - at < 27) return false;
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > size) return false;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        return (bytes[at + 5] & 0x04) != 0 && at + 27 + segments + body == size;
    }
    return false;
}

}  // namespace

SoundFile::SoundFile() = default;
SoundFile::~SoundFile() = default;

void SoundFile::LoadNow(const SoundFilePaths& paths, unsigned threads) {
    Read(paths, threads);
    RunSideBySide(SegmentCount(), threads, [this](size_t i) { DecodeSegment(i); });
}

void SoundFile::Read(const SoundFilePaths& paths, unsigned threads) {
    m_Paths = paths;
    m_Frames.reset();
    m_FrameCount = 0;
    m_Segments.reset();
    bool wavRead = false;
    if (!paths.m_Wav.empty()) {
        wavRead = FileSystem::ReadFile(paths.m_Wav, m_Bytes);
        size_t start = 0;
        uint32_t dataBytes = 0;
        if (wavRead && FindWavData(m_Bytes.data(), m_Bytes.size(), paths.m_Wav, start, dataBytes) == WavData::Found &&
            dataBytes >= 4) {
            const uint32_t frames = dataBytes / 4;
            m_Frames.reset(new (std::nothrow) uint32_t[frames]);
            if (m_Frames) {
                platform::PreferLargePages(m_Frames.get(), static_cast<size_t>(frames) * 4);
                std::memcpy(m_Frames.get(), m_Bytes.data() + start, static_cast<size_t>(frames) * 4);
                m_FrameCount = frames;
                m_Bytes = platform::Bytes();
                return;
            }
            Logger::Get() << "out of memory reading " << paths.m_Wav << "\n";
        }
    }
    // Not a WAV: the Ogg of the same path is the bytes at hand, and a file that
    // could not be read is not read again.
    if (paths.m_Ogg == paths.m_Wav) {
        if (!wavRead) return;
    } else if (!FileSystem::ReadFile(paths.m_Ogg, m_Bytes)) {
        m_Bytes = platform::Bytes();
        return;
    }
    if (!paths.m_ScrambleKey.empty())
        FileSystem::UnscrambleWords(m_Bytes.data(), m_Bytes.size(), FileSystem::ScrambleKeyFromName(paths.m_ScrambleKey));

    if (threads > 1) {
        auto segments = std::make_unique<OggSegments>();
        if (segments->Plan(m_Bytes.data(), m_Bytes.size(), threads)) {
            m_Segments = std::move(segments);
            return;
        }
    }
    DecodeSerially();
}

size_t SoundFile::SegmentCount() const { return m_Segments ? m_Segments->Count() : 0; }

void SoundFile::DecodeSegment(size_t index) {
    if (m_Segments) m_Segments->Decode(index);
}

void SoundFile::DecodeSerially() {
    uint32_t stated = 0;
    const bool ok = Sample::DecodeOgg(m_Bytes.data(), m_Bytes.size(), m_Frames, m_FrameCount, m_Rate, &stated);
    Decoded(ok, stated);
}

void SoundFile::Decoded(bool ok, uint32_t statedFrames) {
    if (!ok) {
        Logger::Get() << "Ogg Vorbis file could not be decoded: " << m_Paths.m_Ogg << "\n";
    } else if ((statedFrames != 0 && m_FrameCount < statedFrames) || !EndsWithLastPage(m_Bytes.data(), m_Bytes.size())) {
        Logger::Get() << "Ogg Vorbis file is damaged or cut short, " << m_FrameCount
                      << " frames decoded: " << m_Paths.m_Ogg << "\n";
    }
    if (ok && m_Paths.m_Resample) Sample::ResampleTo44100(m_Frames, m_FrameCount, m_Rate);
    m_Bytes = platform::Bytes();
}

void SoundFile::Finish(std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount) {
    if (m_Segments) {
        uint32_t stated = 0;
        const bool ok = m_Segments->Finish(m_Frames, m_FrameCount, m_Rate, stated);
        m_Segments.reset();
        Decoded(ok, stated);
    }
    if (!m_Frames) m_FrameCount = 0;
    frames = std::move(m_Frames);
    frameCount = m_FrameCount;
    m_FrameCount = 0;
}

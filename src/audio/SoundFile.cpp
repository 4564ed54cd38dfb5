#include "audio/SoundFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "audio/OggSegments.h"
#include "audio/Sample.h"
#include "core/FilePieces.h"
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

// A large WAV's sample bytes, read in pieces straight into m_Frames.
struct SoundFile::WavPieces {
    FilePieces file;
    uint64_t start = 0;
    uint64_t bytes = 0;
    uint64_t pieceBytes = 0;
    // One flag a piece, each written by the thread that reads that piece.
    std::vector<uint8_t> failed;
};

SoundFile::SoundFile() = default;
SoundFile::~SoundFile() = default;

void SoundFile::LoadNow(const SoundFilePaths& paths, unsigned threads) {
    Read(paths, threads);
    RunSideBySide(SegmentCount(), threads, [this](size_t i) { DecodeSegment(i); });
}

void SoundFile::Read(const SoundFilePaths& paths, unsigned threads) {
    m_Paths = paths;
    ReadFiles(threads, true);
}

void SoundFile::ReadFiles(unsigned threads, bool inPieces) {
    const SoundFilePaths& paths = m_Paths;
    m_Frames.reset();
    m_FrameCount = 0;
    m_Segments.reset();
    m_WavPieces.reset();
    bool wavRead = false;
    if (!paths.m_Wav.empty()) {
        const LargeWav large = inPieces ? PlanLargeWav(threads) : LargeWav::NotTaken;
        if (large == LargeWav::Planned) return;
        wavRead = large == LargeWav::BytesRead || FileSystem::ReadFile(paths.m_Wav, m_Bytes);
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

SoundFile::LargeWav SoundFile::PlanLargeWav(unsigned threads) {
    auto pieces = std::make_unique<WavPieces>();
    // Anything unusual (an archive entry, a small or unreadable file, a broken
    // header) takes the whole-file read, which says what is wrong.
    if (!pieces->file.Open(m_Paths.m_Wav) || pieces->file.Size() < kLeastPieceReadBytes) return LargeWav::NotTaken;
    const uint64_t size = pieces->file.Size();
    constexpr size_t kHeadBytes = 64 * 1024;
    std::vector<uint8_t> head(kHeadBytes);
    if (!pieces->file.ReadAt(0, head.data(), head.size())) return LargeWav::NotTaken;
    size_t start = 0;
    uint32_t dataBytes = 0;
    if (std::memcmp(head.data(), "RIFF", 4) != 0) {
        // Not a WAV (an Ogg under the same name): its bytes, read once.
        try {
            m_Bytes.resize(size);
        } catch (const std::bad_alloc&) {
            return LargeWav::NotTaken;
        }
        platform::PreferLargePages(m_Bytes.data(), m_Bytes.size());
        std::memcpy(m_Bytes.data(), head.data(), head.size());
        if (pieces->file.ReadAt(head.size(), m_Bytes.data() + head.size(), size - head.size()))
            return LargeWav::BytesRead;
        m_Bytes = platform::Bytes();
        return LargeWav::NotTaken;
    }
    if (!FindWavDataInHead(head.data(), head.size(), size, start, dataBytes) || dataBytes < 4) return LargeWav::NotTaken;
    const uint32_t frames = dataBytes / 4;
    m_Frames.reset(new (std::nothrow) uint32_t[frames]);
    if (!m_Frames) return LargeWav::NotTaken;
    platform::PreferLargePages(m_Frames.get(), static_cast<size_t>(frames) * 4);
    m_FrameCount = frames;
    pieces->start = start;
    pieces->bytes = static_cast<uint64_t>(frames) * 4;
    // Two pieces a thread, none under a megabyte, each a whole number of pages.
    constexpr uint64_t kLeastPieceBytes = 1u << 20;
    const uint64_t count = std::clamp<uint64_t>(pieces->bytes / kLeastPieceBytes, 1, 2ull * std::max(1u, threads));
    pieces->pieceBytes = (pieces->bytes / count + 4095) / 4096 * 4096;
    pieces->failed.assign(static_cast<size_t>((pieces->bytes + pieces->pieceBytes - 1) / pieces->pieceBytes), 0);
    m_WavPieces = std::move(pieces);
    return LargeWav::Planned;
}

size_t SoundFile::SegmentCount() const {
    if (m_Segments) return m_Segments->Count();
    return m_WavPieces ? m_WavPieces->failed.size() : 0;
}

void SoundFile::DecodeSegment(size_t index) {
    if (m_Segments) {
        m_Segments->Decode(index);
    } else if (m_WavPieces && index < m_WavPieces->failed.size()) {
        WavPieces& p = *m_WavPieces;
        const uint64_t at = index * p.pieceBytes;
        const uint64_t count = std::min(p.pieceBytes, p.bytes - at);
        auto* to = reinterpret_cast<uint8_t*>(m_Frames.get()) + at;
        p.failed[index] = p.file.ReadAt(p.start + at, to, static_cast<size_t>(count)) ? 0 : 1;
    }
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
    if (m_WavPieces) {
        const bool whole = std::count(m_WavPieces->failed.begin(), m_WavPieces->failed.end(), 1) == 0;
        m_WavPieces.reset();
        // A piece that could not be read (the file changed meanwhile, say): the
        // whole file again on this thread, as a serial load reads it.
        if (!whole) ReadFiles(1, false);
    }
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

#include "audio/Sample.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Paths.h"
#include "audio/SoundFile.h"
#include "audio/VorbisHeaders.h"
#include "core/FileSystem.h"
#include "core/SideBySide.h"
#include "platform/Bytes.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "library/SongData.h"
#include "song/Song.h"

namespace {
// The set-up buffers an Ogg Vorbis stream is tried with (512 KB, then 4 MB); real
// streams need a few hundred kilobytes at most, and a hostile set-up header
// costs time in proportion to the buffer it may fill.
constexpr size_t kFirstOggSetupBytes = 512u << 10;
constexpr size_t kMaxOggSetupBytes = 4u << 20;
// The sample rates a sound may have to be resampled from.
constexpr int kMinSampleRate = 4000;
constexpr int kMaxSampleRate = 384000;
}  // namespace

std::atomic<int32_t> g_SampleCount{0};
std::atomic<int64_t> totalSampleSize{0};

namespace {

std::string AssetFolder() {
    Game* game = Game::Get();
    return game ? game->m_AssetFolder : std::string(".\\");
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

uint32_t PackFrame(int left, int right) {
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(left))) |
           (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(right))) << 16);
}


}  // namespace

bool Sample::DecodeOgg(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount,
                       int& rate) {
    return DecodeOgg(bytes, size, frames, frameCount, rate, nullptr);
}

bool Sample::DecodeOgg(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount,
                       int& rate, uint32_t* statedFrames) {
    if (statedFrames) *statedFrames = 0;
    frames.reset();
    frameCount = 0;
    rate = 0;
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    if (!VorbisCommentHeaderFits(bytes, size)) {
        Logger::Get() << "Sample: refused an Ogg Vorbis stream whose comment header claims more than it holds\n";
        return false;
    }
    // stb_vorbis leaks part of its set-up on some broken streams when it takes
    // its memory from malloc; from a buffer of ours nothing can leak. Its open
    // says when the buffer is too small (set-up and decoding need it all).
    size_t arenaSize = kFirstOggSetupBytes;
    std::unique_ptr<char[]> arena;
    stb_vorbis* stream = nullptr;
    for (;;) {
        arena.reset(new (std::nothrow) char[arenaSize]);
        if (!arena) return false;
        int error = 0;
        const stb_vorbis_alloc alloc{arena.get(), static_cast<int>(arenaSize)};
        stream = stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, &alloc);
        if (stream || error != VORBIS_outofmem || arenaSize >= kMaxOggSetupBytes) break;
        arenaSize = kMaxOggSetupBytes;
    }
    if (!stream) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(stream);
    rate = static_cast<int>(info.sample_rate);
    // Decoded straight into one buffer of the stream's length: long backing
    // tracks would otherwise grow and copy a buffer several times. The decoder
    // gives stereo for any channel count (mono on both sides).
    std::vector<uint32_t> grown;
    uint32_t capacity = stb_vorbis_stream_length_in_samples(stream);
    // The length is what the last page claims: more frames than the bytes could
    // ever hold is a broken or hostile file, not a reason to reserve gigabytes.
    if (static_cast<uint64_t>(capacity) > static_cast<uint64_t>(size) * kMaxVorbisFramesPerByte) capacity = 0;
    if (statedFrames) *statedFrames = capacity;
    std::unique_ptr<uint32_t[]> data(capacity ? new (std::nothrow) uint32_t[capacity] : nullptr);
    if (capacity && !data) {
        stb_vorbis_close(stream);
        return false;
    }
    platform::PreferLargePages(data.get(), static_cast<size_t>(capacity) * 4);
    constexpr int kChunkFrames = 4096;
    short chunk[kChunkFrames * 2];
    uint64_t count = 0;
    for (;;) {
        int n = stb_vorbis_get_samples_short_interleaved(stream, 2, chunk, kChunkFrames * 2);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            uint32_t frame = PackFrame(chunk[2 * i], chunk[2 * i + 1]);
            if (data) {
                if (count >= capacity) break;  // never past the stream's stated length
                data[count] = frame;
            } else {
                grown.push_back(frame);
            }
            ++count;
        }
        if (data && count >= capacity) break;
    }
    stb_vorbis_close(stream);
    if (!data) {
        if (grown.empty() || grown.size() > UINT32_MAX) return false;
        data.reset(new (std::nothrow) uint32_t[grown.size()]);
        if (!data) return false;
        std::memcpy(data.get(), grown.data(), grown.size() * 4);
        count = grown.size();
    }
    if (count == 0) return false;
    frames = std::move(data);
    frameCount = static_cast<uint32_t>(std::min<uint64_t>(count, capacity ? capacity : count));
    return true;
}

void Sample::ResampleTo44100(std::unique_ptr<uint32_t[]>& frames, uint32_t& frameCount, int rate) {
    if (rate == 44100 || rate <= 0 || !frames || frameCount == 0) return;
    // No sound file really has such a rate: a broken or hostile header (a stream
    // of 1 Hz would come out 44100 times as long, gigabytes from a small file).
    if (rate < kMinSampleRate || rate > kMaxSampleRate) {
        Logger::Get() << "Sample: refused the sample rate " << rate << "\n";
        frames.reset();
        frameCount = 0;
        return;
    }
    const uint32_t n = frameCount;
    const float ratio = static_cast<float>(44100.0 / rate);
    const float wanted = static_cast<float>(n) * ratio;
    if (!(wanted >= 1.0f) || wanted > static_cast<float>(INT_MAX)) {
        frames.reset();
        frameCount = 0;
        return;
    }
    const int m = static_cast<int>(wanted);
    std::unique_ptr<uint32_t[]> out(new (std::nothrow) uint32_t[static_cast<size_t>(m)]);
    if (!out) {
        frames.reset();
        frameCount = 0;
        return;
    }
    for (int i = 0; i < m; ++i) {
        float e = static_cast<float>(n - 1) * (static_cast<float>(i) / static_cast<float>(m));
        float gf = std::floor(e);
        uint32_t g = static_cast<uint32_t>(gf);
        if (g >= n - 1) {
            out[static_cast<size_t>(i)] = frames[n - 1];
            continue;
        }
        uint32_t a = frames[g];
        uint32_t b = frames[g + 1];
        float t = e - gf;
        int l = static_cast<int>(static_cast<float>(FrameLeft(b) - FrameLeft(a)) * t + static_cast<float>(FrameLeft(a)));
        int r = static_cast<int>(static_cast<float>(FrameRight(b) - FrameRight(a)) * t + static_cast<float>(FrameRight(a)));
        out[static_cast<size_t>(i)] = PackFrame(l, r);
    }
    frames = std::move(out);
    frameCount = static_cast<uint32_t>(m);
}

void Sample::Counted() { totalSampleSize += m_FrameCount; }

bool Sample::FindFiles(const std::string& filename, Song* song, bool plain, SoundFilePaths& paths) {
    paths = SoundFilePaths();
    if (plain) {
        std::string name = filename;
        const std::string ending = LowerAscii(name.size() >= 3 ? name.substr(name.size() - 3) : name);
        if (ending == "wav") {
            paths.m_Wav = name;
            name.replace(name.size() - 3, 3, "ogg");
        }
        paths.m_Ogg = name;
        paths.m_Resample = true;
        return true;
    }
    std::string name = filename;
    std::string pack;
    DlcPathParts parts = SplitDlcPath(filename);
    if (parts.isDlc) {
        pack = parts.pack;
        name = parts.path;
    } else if (song && song->m_SongData) {
        pack = song->m_SongData->PackFolder();
    }
    if (!platform::IsContainedName(name) || (!pack.empty() && !FileSystem::IsSafePackName(pack))) {
        Logger::Get() << "Sample refused, its name leaves the content folder: " << filename << "\n";
        return false;
    }
    bool found = false;
    const std::string asset = AssetFolder();
    const std::string first = asset + FileSystem::ResolvePath(name, &found, pack);
    std::string second = asset + (pack.empty() ? std::string() : "DLC\\" + pack + "\\") + name;
    if (second.size() >= 4 && second.compare(second.size() - 4, 4, ".wav") == 0)
        second.replace(second.size() - 4, 4, ".ogg");
    paths.m_Wav = first;
    // A data file under its hashed name is scrambled, keyed by its plain name.
    paths.m_Ogg = found ? first : second;
    if (found) paths.m_ScrambleKey = second;
    // Song samples are stored at 44100 Hz: the stream's rate is not used.
    paths.m_Resample = false;
    return true;
}

Sample::Sample(const std::string& filename) {
    ++g_SampleCount;
    SoundFilePaths paths;
    if (FindFiles(filename, nullptr, true, paths)) {
        SoundFile file;
        file.LoadNow(paths, LoadThreadCount());
        file.Finish(m_Data, m_FrameCount);
    }
    Counted();
}

Sample::Sample(const std::string& filename, Song* song) : m_Song(song) {
    ++g_SampleCount;
    SoundFilePaths paths;
    if (FindFiles(filename, song, false, paths)) {
        SoundFile file;
        file.LoadNow(paths, LoadThreadCount());
        file.Finish(m_Data, m_FrameCount);
    }
    Counted();
}

Sample::Sample(Song* song, std::unique_ptr<uint32_t[]> frames, uint32_t frameCount)
    : m_Data(std::move(frames)), m_FrameCount(m_Data ? frameCount : 0), m_Song(song) {
    ++g_SampleCount;
    Counted();
}

Sample::~Sample() {
    totalSampleSize -= m_FrameCount;
    --g_SampleCount;
}


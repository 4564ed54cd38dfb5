// Large WAV files on disk are read in pieces straight into their frames; what
// comes out, and what is logged, is what a whole-file read gives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/Sample.h"
#include "audio/SoundFile.h"
#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSynth.h"
#include "core/FileSystem.h"
#include "core/SideBySide.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Lowest byte first, as RIFF wants it: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 16-bit stereo WAV: `skipBytes` of a "LIST" chunk before the data, whose
// header states `statedBytes` and which holds `dataBytes` of a ramp.
std::vector<uint8_t> LargeWav(uint32_t dataBytes, uint32_t statedBytes, uint32_t skipBytes) {
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
    // The RIFF size stays 0, so a reader has to go by the chunks and the real file length to find
    // these frames.
    Put32(w, 0);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(w, 16);
    const uint8_t fmt[16] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    w.insert(w.end(), fmt, fmt + 16);
    if (skipBytes > 0) {
        w.insert(w.end(), {'L', 'I', 'S', 'T'});
        // No pad byte is written, and RIFF puts one after a chunk of odd length, so skipBytes must
        // be even when data follows.
        Put32(w, skipBytes);
        w.insert(w.end(), skipBytes, 'x');
    }
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    // The stated size is independent of the bytes that follow, which is how the cases make a chunk
    // that runs past the end or stops early.
    Put32(w, statedBytes);
    const size_t at = w.size();
    w.resize(at + dataBytes);
    // The ramp alone would repeat every 256 bytes. The second term moves it on by one every 4096
    // bytes, so byte 0 is 0 and byte 4096 is 1, and a piece put 4096 bytes off shows.
    for (uint32_t i = 0; i < dataBytes; ++i) w[at + i] = static_cast<uint8_t>(i * 7 + i / 4096);
    return w;
}

// Only an unknown chunk of `bytes` after the format.
std::vector<uint8_t> NoDataChunk(uint32_t bytes) {
    std::vector<uint8_t> w = LargeWav(0, 0, bytes);
    // Cuts off the empty data chunk's header: four bytes of name and four of size.
    w.resize(w.size() - 8);
    return w;
}

// Empty frames stand for a failed load.
struct Loaded {
    std::vector<uint32_t> frames;
    std::string log;
};

Loaded LoadSoundFile(const std::string& path, unsigned threads) {
    SoundFilePaths paths;
    paths.m_Wav = path;
    paths.m_Ogg = path;
    // The capture has to exist before the load starts, or its lines would be missed.
    testsupport::LogCapture log;
    SoundFile file;
    file.LoadNow(paths, threads);
    std::unique_ptr<uint32_t[]> frames;
    uint32_t count = 0;
    file.Finish(frames, count);
    Loaded l;
    if (frames) l.frames.assign(frames.get(), frames.get() + count);
    l.log = log.Text();
    return l;
}

// The frames and log of the whole-file read.
Loaded LoadWhole(const std::string& path) {
    testsupport::LogCapture log;
    uint32_t count = 0;
    auto bytes = LoadWavSamples(path, count);
    Loaded l;
    if (bytes) {
        // The count is in frames, and a stereo 16-bit frame is 4 bytes, hence the factor in the
        // copy.
        l.frames.resize(count);
        std::memcpy(l.frames.data(), bytes.get(), static_cast<size_t>(count) * 4);
    }
    l.log = log.Text();
    return l;
}

}  // namespace

TEST(LargeWav, PiecesGiveTheFramesAndLogOfAWholeRead) {
    // Above the least size for reading in pieces, so the cases take that route.
    const uint32_t big = static_cast<uint32_t>(SoundFile::kLeastPieceReadBytes) + 1234567;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool framesExpected;
    };
    // The small chunk states 4000 bytes, which is 1000 frames; the bytes after it must not become
    // sound. The chunk stated 400 bytes too long must give no frames at all, not a shortened
    // sound.
    const Case cases[] = {
        {"plain, odd tail", LargeWav(big + 2, big + 2, 0), true},
        {"a chunk before the data larger than the head read", LargeWav(big, big, 100000), true},
        {"data stated past the end", LargeWav(big, big + 400, 0), false},
        {"a small data chunk in a large file", LargeWav(big, 4000, 0), true},
        {"no data chunk", NoDataChunk(big), false},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Str() + "/sound.wav";
        ASSERT_TRUE(contentgen::WriteBytes(path, c.bytes));
        const Loaded whole = LoadWhole(path);
        // Checked on the reference first, because two loads that both failed would also compare
        // equal.
        EXPECT_EQ(!whole.frames.empty(), c.framesExpected) << c.name;
        for (unsigned threads : {1u, 8u}) {
            const Loaded read = LoadSoundFile(path, threads);
            EXPECT_TRUE(read.frames == whole.frames) << c.name << ", " << threads << " threads";
            // A broken WAV says what the whole read says, once (then the same
            // bytes fail as an Ogg); a good one says nothing.
            for (const char* line : {"WAV data chunk runs past the end of the file", "WAV file has no complete data chunk"})
                EXPECT_EQ(testsupport::CountOf(read.log, line), testsupport::CountOf(whole.log, line)) << c.name;
            // Both messages begin with "WAV ", so a count of 1 means that just one of them was
            // logged, and once.
            EXPECT_EQ(testsupport::CountOf(read.log, "WAV "), c.framesExpected ? 0 : 1) << c.name << ":\n" << read.log;
            if (c.framesExpected) EXPECT_EQ(testsupport::CountOf(read.log, "Ogg Vorbis"), 0) << c.name;
        }
    }
}

TEST(LargeWav, ALargeFileThatIsNoWavIsReadOnceAndDecodedAsOgg) {
    // An Ogg padded past the piece size: not RIFF, so its bytes go to the decoder.
    std::vector<uint8_t> ogg = contentgen::MakeOgg(contentgen::Render(contentgen::Kick()), 2, 44100, 7);
    // The reference is decoded from the Ogg before the padding is added.
    std::unique_ptr<uint32_t[]> expected;
    uint32_t expectedCount = 0;
    int rate = 0;
    ASSERT_TRUE(Sample::DecodeOgg(ogg.data(), ogg.size(), expected, expectedCount, rate));
    ogg.resize(SoundFile::kLeastPieceReadBytes + 10, 0);
    testsupport::TempDir dir;
    const std::string path = dir.Str() + "/kick.wav";
    ASSERT_TRUE(contentgen::WriteBytes(path, ogg));
    for (unsigned threads : {1u, 8u}) {
        const Loaded read = LoadSoundFile(path, threads);
        // The sizes must match before std::equal, which takes the length from the first range and
        // would otherwise read past the expected frames.
        ASSERT_EQ(read.frames.size(), expectedCount);
        EXPECT_TRUE(std::equal(read.frames.begin(), read.frames.end(), expected.get()));
        // The padding is no complete last page.
        EXPECT_EQ(testsupport::CountOf(read.log, "Ogg Vorbis file is damaged or cut short"), 1) << read.log;
    }
}

TEST(LargeWav, AFileCutShortWhileItsPiecesAreReadIsReadAgainWhole) {
    const uint32_t big = static_cast<uint32_t>(SoundFile::kLeastPieceReadBytes) * 2;
    testsupport::TempDir dir;
    const std::string path = dir.Str() + "/sound.wav";
    const std::vector<uint8_t> bytes = LargeWav(big, big, 0);
    ASSERT_TRUE(contentgen::WriteBytes(path, bytes));
    SoundFilePaths paths;
    paths.m_Wav = path;
    paths.m_Ogg = path;
    testsupport::LogCapture log;
    SoundFile file;
    // Reading, decoding and finishing are called one by one here, so that the file can change
    // between them.
    file.Read(paths, 8);
    // More than one segment shows that the file is being read in pieces; otherwise the cut would
    // not test that route.
    ASSERT_GT(file.SegmentCount(), 1u);
    // With the 44 bytes of header, half the file is the least piece size plus 22 bytes, so the
    // later pieces lie beyond the new end while the header still states the full length.
    std::filesystem::resize_file(path, bytes.size() / 2);
    RunSideBySide(file.SegmentCount(), 8, [&](size_t i) { file.DecodeSegment(i); });
    std::unique_ptr<uint32_t[]> frames;
    uint32_t count = 0;
    file.Finish(frames, count);
    // Frames from the pieces that could be read are not handed out as a partial sound.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(frames, nullptr);
    // Several pieces can fail, but the message comes once, from the whole read that follows.
    EXPECT_EQ(testsupport::CountOf(log.Text(), "WAV data chunk runs past the end of the file"), 1) << log.Text();
}

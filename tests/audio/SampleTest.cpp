/*
 * Exercises Sample through its two constructors, one taking a path and one taking a content name
 * plus a Song, and compares the decoded frame counts and channel values with generated WAV and Ogg
 * data. The fixture points the global g_Game at a Game rooted in a temp folder, which has to
 * happen before a song's names can be resolved there. Tests write their input first, then
 * construct samples. The static resampler is also driven directly on small arrays.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "audio/Sample.h"
#include "content/ZipWriter.h"
#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSynth.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace contentgen;

namespace {

// A game whose asset folder is a fresh temp folder, and a song of the base content.
class SampleTest : public ::testing::Test {
protected:
    // The asset folder ends in a slash here, while Write and Abs add their own. The key "A" goes
    // with the Songs/A folder that the song tests fill.
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        g_Game = m_Game.get();
        m_Entry.m_Key = "A";
    }
    void TearDown() override {
        // The global is cleared before the Game is destroyed, so it never points at a dead object.
        g_Game = nullptr;
        m_Game.reset();
    }
    // A failed ASSERT in a helper returns from the helper only: the test body carries on without
    // the file.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteBytes(m_Dir.Str() + "/" + relative, bytes));
    }
    std::string Abs(const std::string& relative) const { return m_Dir.Str() + "/" + relative; }

    // A rising ramp on the left, a falling one on the right.
    static Pcm Ramp(size_t frames) {
        Pcm pcm(frames * 2);
        for (size_t i = 0; i < frames; ++i) {
            // Values fit 16 bits up to frame 3276 (32760) and wrap after it, so longer ramps serve
            // for counting frames, not for checking values.
            pcm[2 * i] = static_cast<int16_t>(i * 10);
            pcm[2 * i + 1] = static_cast<int16_t>(-static_cast<int>(i) * 10);
        }
        return pcm;
    }

    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
    SongData m_Entry;
};

// A frame packs left in the low half and right in the high half: 70 and -70 make 0xFFBA0046.
int16_t LeftOf(uint32_t frame) { return static_cast<int16_t>(frame & 0xFFFF); }
int16_t RightOf(uint32_t frame) { return static_cast<int16_t>(frame >> 16); }

}  // namespace

TEST_F(SampleTest, WavByPathAndThroughTheSongKeepTheirFrames) {
    Write("Songs/A/ramp.wav", MakeWav(Ramp(300), 2, 44100));
    Song song(&m_Entry);
    Sample byPath(Abs("Songs/A/ramp.wav"));
    // The song's name uses backslashes and is relative to the asset folder, yet must reach the
    // same file as the absolute path.
    Sample forSong("Songs\\A\\ramp.wav", &song);
    for (const Sample* s : {&byPath, &forSong}) {
        ASSERT_EQ(s->m_FrameCount, 300u) << (s == &byPath ? "by path" : "for the song");
        EXPECT_EQ(LeftOf(s->m_Data[7]), 70);
        EXPECT_EQ(RightOf(s->m_Data[7]), -70);
    }
    EXPECT_EQ(forSong.m_Song, &song);
}

TEST_F(SampleTest, OggAt22050IsResampledByPathOnly) {
    Write("Songs/A/slow.ogg", MakeOgg(Ramp(1000), 2, 22050, 7));
    Song song(&m_Entry);
    Sample byPath(Abs("Songs/A/slow.ogg"));
    Sample forSong("Songs\\A\\slow.ogg", &song);
    // 1000 frames at 22050 Hz become 1000 * 44100 / 22050 = 2000 by path, while the song's sample
    // keeps the 1000 decoded frames.
    EXPECT_EQ(byPath.m_FrameCount, 2000u);
    EXPECT_EQ(forSong.m_FrameCount, 1000u);
}

TEST_F(SampleTest, ResamplingInterpolatesAndCopiesTheLastFrame) {
    std::unique_ptr<uint32_t[]> frames(new uint32_t[3]);
    frames[0] = 0;
    frames[1] = 100;
    frames[2] = 200;
    uint32_t count = 3;
    // Both the array and the count are passed by reference and replaced: three frames go in, six
    // come out.
    Sample::ResampleTo44100(frames, count, 22050);
    ASSERT_EQ(count, 6u);
    // e = 2 * i / 6: 0, 1/3, 2/3, 1, 4/3, 5/3.
    const int expected[6] = {0, 33, 66, 100, 133, 166};
    // Fractions are cut, not rounded: position 5/3 lies between 100 and 200 at 166.67 and gives
    // 166.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LeftOf(frames[i]), expected[i]) << i;
}

TEST_F(SampleTest, RatesNoSoundHasGiveNoFrames) {
    // An Ogg header claiming 1 Hz would make 44100 frames of every frame.
    for (int rate : {1, 100, 3999, 384001, 2000000000}) {
        std::unique_ptr<uint32_t[]> frames(new uint32_t[1000]());
        uint32_t count = 1000;
        // A refused rate empties the array as well as the count, so no caller is left with frames
        // at a wrong speed.
        Sample::ResampleTo44100(frames, count, rate);
        EXPECT_EQ(count, 0u) << rate;
        EXPECT_FALSE(frames) << rate;
    }
    std::unique_ptr<uint32_t[]> frames(new uint32_t[1000]());
    uint32_t count = 1000;
    // 4000 is the lowest rate taken, next to the refused 3999: 1000 * 44100 / 4000 = 11025 frames.
    Sample::ResampleTo44100(frames, count, 4000);
    EXPECT_EQ(count, 11025u);
}

TEST_F(SampleTest, MissingWavFallsBackToItsOggInBothConstructors) {
    // Only the Ogg exists, so frames under the .wav name can come from nowhere else.
    Write("Songs/A/beat.ogg", MakeOgg(Ramp(4410), 2, 44100, 9));
    Song song(&m_Entry);
    Sample byPath(Abs("Songs/A/beat.wav"));
    Sample forSong("Songs\\A\\beat.wav", &song);
    EXPECT_EQ(byPath.m_FrameCount, 4410u);
    EXPECT_EQ(forSong.m_FrameCount, 4410u);
    ASSERT_TRUE(byPath.m_Data && forSong.m_Data);

    // An upper-case ending falls back by path only; the song sample is decoded
    // under its own (missing) name.
    Sample upperByPath(Abs("Songs/A/beat.WAV"));
    Sample upperForSong("Songs\\A\\beat.WAV", &song);
    EXPECT_EQ(upperByPath.m_FrameCount, 4410u);
    EXPECT_EQ(upperForSong.m_FrameCount, 0u);
}

TEST_F(SampleTest, MonoOggFillsBothChannels) {
    Pcm mono = RenderMono(Bass(40, 0.05f));
    Write("mono.ogg", MakeOgg(mono, 1, 44100, 11));
    Sample s(Abs("mono.ogg"));
    ASSERT_EQ(s.m_FrameCount, mono.size());
    // The channels are compared with each other and not with the source, because Vorbis is lossy.
    for (uint32_t i = 0; i < s.m_FrameCount; ++i) ASSERT_EQ(LeftOf(s.m_Data[i]), RightOf(s.m_Data[i])) << i;
}

TEST_F(SampleTest, BrokenFilesGiveSilentSamples) {
    std::vector<uint8_t> wav = MakeWav(Ramp(100), 2, 44100);
    // The samples alone need 400 bytes, so a cut at 100 loses most of them; the result must be no
    // frames rather than a partial sound.
    std::vector<uint8_t> truncated(wav.begin(), wav.begin() + 100);
    Write("cut.wav", truncated);
    Write("noise.ogg", std::vector<uint8_t>(5000, 0x5A));
    std::vector<uint8_t> ten = MakeWav(Pcm(5, 1), 2, 44100);  // a data chunk of 10 bytes
    Write("ten.wav", ten);
    struct Case {
        const char* file;
        uint32_t frames;
    };
    // Ten bytes hold two whole 4-byte stereo frames, and the odd two bytes at the end are dropped.
    for (const Case& c : {Case{"cut.wav", 0}, Case{"noise.ogg", 0}, Case{"absent.wav", 0}, Case{"ten.wav", 2}}) {
        Sample s(Abs(c.file));
        EXPECT_EQ(s.m_FrameCount, c.frames) << c.file;
        EXPECT_EQ(s.m_Data != nullptr, c.frames > 0) << c.file;
    }
}

TEST_F(SampleTest, SongSamplesLoadFromZipPacksOggIncluded) {
    ZipWriter zip;
    zip.AddFolder("Songs/");
    zip.AddFolder("Songs/A/");
    zip.AddFile("Songs/A/loop.ogg", MakeOgg(Ramp(2000), 2, 44100, 13), ZipWriter::Method::Stored);
    zip.AddFile("Songs/A/hit.wav", MakeWav(Ramp(500), 2, 44100), ZipWriter::Method::Lzma);
    Write("DLC/Pack.zip", zip.Finish());
    // The pack name leads from the song's entry to the archive in the DLC folder. Neither sound
    // exists as a loose file, so the frames must come out of the zip, one stored and one
    // LZMA-compressed.
    m_Game->m_DlcFolderByName["Pack"] = "Pack.zip";
    m_Entry.m_PackName = "Pack";
    Song song(&m_Entry);
    Sample ogg("Songs\\A\\loop.wav", &song);  // through the .ogg fallback inside the archive
    Sample wav("Songs\\A\\hit.wav", &song);
    // A name may also spell out the archive as if it were a folder.
    Sample named("DLC\\Pack.zip\\Songs\\A\\hit.wav", &song);
    EXPECT_EQ(ogg.m_FrameCount, 2000u);
    EXPECT_EQ(wav.m_FrameCount, 500u);
    EXPECT_EQ(named.m_FrameCount, 500u);
}

TEST_F(SampleTest, SongSampleNamesLeavingTheContentAreRefused) {
    // This file really exists, so the zero frames for the names that climb to it come from the
    // refusal and not from a failed open.
    Write("outside.wav", MakeWav(Ramp(10), 2, 44100));
    Write("Songs/A/x.wav", MakeWav(Ramp(10), 2, 44100));
    Song song(&m_Entry);
    testsupport::LogCapture log;
    for (const char* name : {"..\\outside.wav", "Songs\\..\\outside.wav", "C:\\outside.wav"}) {
        Sample s(name, &song);
        EXPECT_EQ(s.m_FrameCount, 0u) << name;
    }
    Sample absolute(Abs("outside.wav"), &song);
    EXPECT_EQ(absolute.m_FrameCount, 0u);
    // Three relative or drive names and one absolute path make four refusals, each logged once.
    EXPECT_EQ(testsupport::CountOf(log.Text(), "Sample refused"), 4);
}

TEST_F(SampleTest, CountersFollowLiveSamples) {
    Write("a.wav", MakeWav(Ramp(50), 2, 44100));
    // The counters are global, so the test compares against their values at the start instead of
    // against zero.
    const int32_t count = g_SampleCount.load();
    const int64_t size = totalSampleSize.load();
    {
        Sample s(Abs("a.wav"));
        EXPECT_EQ(g_SampleCount.load(), count + 1);
        // The size counter grows by frames: 50 here, not the 200 bytes they take.
        EXPECT_EQ(totalSampleSize.load(), size + 50);
    }
    EXPECT_EQ(g_SampleCount.load(), count);
    EXPECT_EQ(totalSampleSize.load(), size);
}

/*
 * Checks that an Ogg stream cut into segments and decoded on several threads gives the very frames
 * a plain serial decode gives, for whole, mono and damaged streams. Serial() makes the reference;
 * InSegments() plans the cuts, decodes them through RunSideBySide and joins them, and the tests
 * compare the two results. The encoded long backing is built once and shared, so tests that damage
 * it work on copies. The last tests cover RunSideBySide itself and the thread limit used for
 * loading.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "audio/OggSegments.h"
#include "audio/Sample.h"
#include "audio/SoundFile.h"
#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSongs.h"
#include "contentgen/DemoSynth.h"
#include "core/FileSystem.h"
#include "core/SideBySide.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace contentgen;

namespace {

// The outcome of one decode, from either path. Frames may be present even when ok is false, so
// that damaged streams can be compared too.
struct Decoded {
    bool ok = false;
    std::vector<uint32_t> frames;
    int rate = 0;
};

Decoded Serial(const std::vector<uint8_t>& bytes) {
    Decoded d;
    std::unique_ptr<uint32_t[]> frames;
    uint32_t count = 0;
    d.ok = Sample::DecodeOgg(bytes.data(), bytes.size(), frames, count, d.rate);
    // Copies whatever was decoded without looking at ok; a failed decode that left no buffer
    // yields an empty vector.
    if (frames) d.frames.assign(frames.get(), frames.get() + count);
    return d;
}

// Decoded in segments of `segmentFrames` on `threads` threads; `fellBack` tells
// whether the segments were given up for a serial decode.
Decoded InSegments(const std::vector<uint8_t>& bytes, unsigned threads, uint32_t segmentFrames, bool* fellBack) {
    Decoded d;
    std::unique_ptr<uint32_t[]> frames;
    uint32_t count = 0;
    OggSegments segments;
    // The order matters: Plan sets the segments that Count reports, RunSideBySide decodes them,
    // and Finish may join them only after all the jobs are done.
    if (segments.Plan(bytes.data(), bytes.size(), threads, segmentFrames)) {
        RunSideBySide(segments.Count(), threads, [&](size_t i) { segments.Decode(i); });
        uint32_t stated = 0;
        d.ok = segments.Finish(frames, count, d.rate, stated);
        if (fellBack) *fellBack = segments.FellBack();
    } else {
        d.ok = DecodeOggSideBySide(bytes.data(), bytes.size(), frames, count, d.rate, threads, segmentFrames);
        // A stream that Plan refuses counts as fallen back as well, so a test expecting false here
        // also proves that the stream was really cut.
        if (fellBack) *fellBack = true;
    }
    if (frames) d.frames.assign(frames.get(), frames.get() + count);
    return d;
}

// A long backing of repeated bars, `extra` frames past a whole number of them.
std::vector<uint8_t> LongOgg(double seconds, size_t extra, int channels = 2) {
    const size_t frames = static_cast<size_t>(seconds * kRate) + extra;
    Stereo backing(frames);
    const Stereo bar = BackingBar(128.0, {57, 60, 64}, 5);
    // Bars are laid end to end until the backing is covered; the last may start less than a bar
    // before the end and run past it.
    for (size_t at = 0; at < frames; at += bar.Frames()) backing.Mix(bar, at);
    return MakeOgg(channels == 1 ? RenderMono(backing) : Render(backing), channels, kRate, 0x53454721);
}

// Encoded on the first call and kept for the rest of the run, as several tests need it and
// encoding 200 s is slow. The reference is const: a test must copy the bytes before changing them.
const std::vector<uint8_t>& TwoHundredSeconds() {
    // 200 s and 1237 frames: no segment length used below divides it.
    static const std::vector<uint8_t> bytes = LongOgg(200.0, 1237);
    return bytes;
}

}  // namespace

TEST(OggSegments, EveryDemoOggDecodesInSegmentsAsSerially) {
    testsupport::TempDir dir;
    ASSERT_TRUE(GenerateDemoContent(dir.Str()));
    int files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (item.path().extension() != ".ogg") continue;
        FileSystem::FileBytes read;
        ASSERT_TRUE(FileSystem::ReadFile(item.path().string(), read));
        const std::vector<uint8_t> bytes(read.begin(), read.end());
        const Decoded serial = Serial(bytes);
        ASSERT_TRUE(serial.ok) << item.path();
        // Segments far shorter than the production ones, so that the short demo
        // loops are cut many times, at lengths that divide none of them.
        for (uint32_t segment : {4410u, 9973u, 30011u}) {
            // A file no longer than one segment has nothing to cut.
            if (serial.frames.size() <= segment) continue;
            // Starts as true so that the check below fails unless InSegments reports a real
            // segmented decode; a fallback would match the serial frames without testing the
            // joins.
            bool fellBack = true;
            const Decoded cut = InSegments(bytes, 4, segment, &fellBack);
            EXPECT_FALSE(fellBack) << item.path() << " segment " << segment;
            EXPECT_TRUE(cut.ok);
            EXPECT_EQ(cut.rate, serial.rate);
            ASSERT_EQ(cut.frames.size(), serial.frames.size()) << item.path() << " segment " << segment;
            // Compared as a bool, because EXPECT_EQ on the vectors would try to print frames on a
            // failure. The size is asserted first to give a readable message.
            EXPECT_TRUE(cut.frames == serial.frames) << item.path() << " segment " << segment;
        }
        ++files;
    }
    // Guards against a pass on an empty folder, where the loop would compare nothing.
    EXPECT_GE(files, 5);
}

TEST(OggSegments, ALongOggDecodesInSegmentsAsSerially) {
    const std::vector<uint8_t>& bytes = TwoHundredSeconds();
    const Decoded serial = Serial(bytes);
    ASSERT_TRUE(serial.ok);
    ASSERT_GT(serial.frames.size(), 200u * 44100u);
    // The production length for 8 threads, and two that are not round.
    for (uint32_t segment : {OggSegments::SegmentFramesFor(static_cast<uint32_t>(serial.frames.size()), 8), 441001u,
                             1234567u}) {
        bool fellBack = true;
        const Decoded cut = InSegments(bytes, 8, segment, &fellBack);
        EXPECT_FALSE(fellBack) << segment;
        ASSERT_EQ(cut.frames.size(), serial.frames.size()) << segment;
        EXPECT_TRUE(cut.frames == serial.frames) << segment;
    }
}

TEST(OggSegments, AMonoOggDecodesInSegmentsAsSerially) {
    const std::vector<uint8_t> bytes = LongOgg(12.0, 77, 1);
    const Decoded serial = Serial(bytes);
    ASSERT_TRUE(serial.ok);
    bool fellBack = true;
    const Decoded cut = InSegments(bytes, 3, 100003, &fellBack);
    EXPECT_FALSE(fellBack);
    // Vector equality covers the length too, so no separate size check is needed.
    EXPECT_TRUE(cut.frames == serial.frames);
}

TEST(OggSegments, ShortStreamsAndOneThreadAreNotCut) {
    // Zero means the stream is not to be cut: here 10 s is too short, and below a single thread
    // gains nothing.
    EXPECT_EQ(OggSegments::SegmentFramesFor(10 * 44100, 8), 0u);
    EXPECT_EQ(OggSegments::SegmentFramesFor(180 * 44100, 1), 0u);
    const uint32_t segment = OggSegments::SegmentFramesFor(180 * 44100, 8);
    EXPECT_GT(segment, 0u);
    EXPECT_LT(segment, 180u * 44100u / 8u);
    // Four a thread, without a short remainder of its own.
    EXPECT_EQ((180u * 44100u + segment - 1) / segment, 32u);
    // Many threads must not make tiny segments: four a thread would be 256 pieces of about 1895
    // frames for these 485100, so a floor of two seconds applies instead.
    EXPECT_GE(OggSegments::SegmentFramesFor(11 * 44100, 64), 2u * 44100u);
}

// Damage decodes side by side exactly as serially: the frames before it (or
// whatever the decoder makes of the rest), never a crash.
TEST(OggSegments, DamagedStreamsDecodeInSegmentsAsSerially) {
    const std::vector<uint8_t>& whole = TwoHundredSeconds();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (double at : {0.05, 0.5, 0.93}) {
        cases.push_back({"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() * at))});
        std::vector<uint8_t> flipped = whole;
        // Alters 400 bytes spaced 7 apart, a stretch of 2794 bytes, starting at the given fraction
        // of the stream.
        for (size_t i = 0; i < 400; ++i) flipped[static_cast<size_t>(whole.size() * at) + i * 7] ^= 0x5A;
        cases.push_back({"flipped", flipped});
    }
    std::vector<uint8_t> zeroed = whole;
    std::fill(zeroed.begin() + static_cast<long>(whole.size() / 3), zeroed.begin() + static_cast<long>(whole.size() / 3 + 20000), 0);
    cases.push_back({"zeroed", zeroed});
    cases.push_back({"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 6000)});
    for (const Case& c : cases) {
        const Decoded serial = Serial(c.bytes);
        for (unsigned threads : {2u, 8u}) {
            // No fallback flag is asked for: damage may force a serial decode, and just the result
            // has to agree.
            const Decoded cut = InSegments(c.bytes, threads, 441000, nullptr);
            // Compared with the serial verdict rather than with true, since some damage may make
            // both decodes fail.
            EXPECT_EQ(cut.ok, serial.ok) << c.name;
            ASSERT_EQ(cut.frames.size(), serial.frames.size()) << c.name << " " << threads;
            EXPECT_TRUE(cut.frames == serial.frames) << c.name << " " << threads;
        }
    }
}

TEST(OggSegments, ATruncatedOggIsLoggedWithTheFramesItHas) {
    testsupport::TempDir dir;
    const std::vector<uint8_t>& whole = TwoHundredSeconds();
    ASSERT_TRUE(WriteBytes(dir.Str() + "/cut.ogg",
                           std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))));
    const Decoded serial = Serial(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    SoundFilePaths paths;
    paths.m_Ogg = dir.Str() + "/cut.ogg";
    // Capturing starts after the reference decode, so that the count below covers the load alone.
    testsupport::LogCapture log;
    SoundFile file;
    file.LoadNow(paths, 8);
    std::unique_ptr<uint32_t[]> frames;
    uint32_t count = 0;
    file.Finish(frames, count);
    ASSERT_EQ(count, serial.frames.size());
    EXPECT_TRUE(std::equal(serial.frames.begin(), serial.frames.end(), frames.get()));
    const std::string text = log.Text();
    // Exactly one line, however many segments the damaged stream was decoded in.
    EXPECT_EQ(testsupport::CountOf(text, "Ogg Vorbis file is damaged or cut short"), 1) << text;
}

TEST(SideBySide, EveryJobRunsOnceOnNoMoreThreadsThanAsked) {
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<std::atomic<int>> runs(500);
        std::mutex mutex;
        std::set<std::thread::id> ids;
        std::atomic<int> busy{0}, most{0};
        RunSideBySide(runs.size(), threads, [&](size_t i) {
            const int now = ++busy;
            int seen = most.load();
            // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends
            // once another thread has stored a value at least as high.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ids.insert(std::this_thread::get_id());
            }
            ++runs[i];
            --busy;
            // Ten of the 500 jobs throw (0, 50, up to 450), after their bookkeeping is done. The
            // failures must neither stop the remaining jobs nor reach the caller, or the test
            // would fail.
            if (i % 50 == 0) throw std::runtime_error("one job fails");
        });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
        EXPECT_LE(ids.size(), threads);
        // Needed beside the id count, because the id of a finished thread may be reused; this
        // bounds the jobs in flight at once.
        EXPECT_LE(most.load(), static_cast<int>(threads));
        // With one thread the jobs run on the calling thread.
        if (threads == 1) EXPECT_EQ(*ids.begin(), std::this_thread::get_id());
    }
}

TEST(SideBySide, TheThreadLimitCapsTheCoreCount) {
    const unsigned cores = LoadThreadCount();
    EXPECT_GE(cores, 1u);
    SetLoadThreadLimit(1);
    EXPECT_EQ(LoadThreadCount(), 1u);
    // A limit above the core count does not raise it: with 8 cores, the limits 1, 100000 and 0
    // give 1, 8 and 8.
    SetLoadThreadLimit(100000);
    EXPECT_EQ(LoadThreadCount(), cores);
    // Zero lifts the limit, which also leaves later tests unrestricted.
    SetLoadThreadLimit(0);
    EXPECT_EQ(LoadThreadCount(), cores);
}

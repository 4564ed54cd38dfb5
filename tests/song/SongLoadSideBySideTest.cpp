// A song's samples load side by side; everything that can be seen of the load
// is that of a serial one.
#include "song/SongTestSupport.h"

#include <sstream>

#include "audio/Instrument.h"
#include "contentgen/DemoSynth.h"
#include "core/SideBySide.h"
#include "support/LogCapture.h"

using nlohmann::json;

namespace {

// Loads a song folder under a chosen thread limit and flattens the outcome to strings, so a serial
// and a parallel load can be compared by plain equality.
class SongLoadSideBySideTest : public SongFolderTest {
protected:
    void TearDown() override {
        // The limit outlives a single load, so it goes back to 0 here; otherwise the last limit
        // one test set would reach the next.
        SetLoadThreadLimit(0);
        SongFolderTest::TearDown();
    }

    // The instrument list with a hash of each sample's frames, and the log of the
    // load with its lines that name no file of this folder left out.
    struct Result {
        std::vector<std::string> instruments;
        std::vector<std::string> lines;
    };
    Result LoadWith(unsigned threads, const std::string& key) {
        SetLoadThreadLimit(threads);
        // Capturing starts before the load, so the load's first lines are in the text too.
        testsupport::LogCapture log;
        auto song = Load(key);
        Result r;
        for (const Instrument* i : song->m_InstrumentList) {
            uint64_t sum = 0;
            // An instrument without a sample skips the loop and keeps the sum 0. Multiplying
            // before each add makes the sum depend on the order of the frames; unsigned overflow
            // simply wraps.
            for (uint32_t f = 0; i->m_Sample && f < i->m_Sample->m_FrameCount; ++f)
                sum = sum * 1099511628211ull + i->m_Sample->m_Data[f];
            r.instruments.push_back(i->m_Name + " " + i->m_SampleFile + " " + std::to_string(i->FrameCount()) + " " +
                                    std::to_string(sum));
        }
        std::istringstream text(log.Text());
        for (std::string line; std::getline(text, line);) {
            // Lines start with their time stamp.
            if (!line.empty() && line[0] == '[' && line.find("] ") != std::string::npos)
                line.erase(0, line.find("] ") + 2);
            // Lines with "Song " or "Sample" are kept even when they hold no path, and in the
            // order logged, so a parallel load that logs in another order fails the comparison.
            if (line.find(m_Dir.Str()) != std::string::npos || line.find("Song ") != std::string::npos ||
                line.find("Sample") != std::string::npos)
                r.lines.push_back(line);
        }
        return r;
    }

    // Fills the length with a repeated bar, encodes it and drops the last cut bytes, which leaves
    // a readable start and no proper end. cut must stay below the encoded size, or the unsigned
    // subtraction wraps.
    void WriteOgg(const std::string& relative, double seconds, size_t cut = 0) {
        using namespace contentgen;
        const size_t frames = static_cast<size_t>(seconds * kRate);
        Stereo s(frames);
        const Stereo bar = BackingBar(120.0, {48, 52, 55}, 3);
        for (size_t at = 0; at < frames; at += bar.Frames()) s.Mix(bar, at);
        std::vector<uint8_t> bytes = MakeOgg(Render(s), 2, kRate, 7);
        if (cut) bytes.resize(bytes.size() - cut);
        // A failure here returns from this helper only; the calling test runs on.
        ASSERT_TRUE(WriteBytes(Abs(relative), bytes));
    }
};

}  // namespace

TEST_F(SongLoadSideBySideTest, ASongWithBrokenFilesLoadsAndLogsAsSerially) {
    WriteOgg("Songs/S/long.ogg", 24.0);
    WriteOgg("Songs/S/cut.ogg", 14.0, 3000);
    WriteOgg("Songs/S/loose.ogg", 11.0, 1500);
    WriteWav("Songs/S/kick.wav", 300);
    WriteWav("Songs/S/a.wav", 7);
    WriteText("Songs/S/broken.wav", "RIFF....WAVEfmt ");
    WriteText("Songs/S/noise.ogg", std::string(5000, 'x'));
    // The size bytes of the data chunk read, low byte first, 0x7fffffff: about 2 GB claimed with
    // nothing behind them.
    WriteText("Songs/S/fake.wav", "RIFF....WAVEdata\xff\xff\xff\x7f");
    WriteSong("S", {{"instruments",
                     {{{"name", "long"}, {"sample", "long.ogg"}},
                      {{"name", "cut"}, {"sample", "cut.ogg"}},
                      {{"name", "away"}, {"sample", "../away.wav"}},
                      {{"name", "broken"}, {"sample", "broken.wav"}},
                      {{"name", "kick"}, {"sample", "kick.wav"}},
                      {{"name", "missing"}, {"sample", "missing.wav"}},
                      {{"name", "noise"}, {"sample", "noise.ogg"}},
                      {{"name", "kick"}, {"sample", "a.wav"}}}}});
    const Result serial = LoadWith(1, "S");
    const Result sideBySide = LoadWith(8, "S");
    EXPECT_EQ(sideBySide.instruments, serial.instruments);
    EXPECT_EQ(sideBySide.lines, serial.lines);
    // The damage is logged, and every other instrument keeps its frames.
    std::string all;
    for (const auto& line : serial.lines) all += line + "\n";
    EXPECT_NE(all.find("Ogg Vorbis file is damaged or cut short"), std::string::npos) << all;
    EXPECT_NE(all.find("could not be decoded"), std::string::npos) << all;
    EXPECT_NE(all.find("sample refused"), std::string::npos) << all;
    EXPECT_NE(all.find("given twice"), std::string::npos) << all;
    // Eight entries give seven instruments, as the second "kick" takes the place of the first. The
    // files left without an instrument, loose.ogg, fake.wav and kick.wav, add three more.
    ASSERT_EQ(serial.instruments.size(), 10u) << all;
    // 24 s at 44100 frames a second make 1058400. rfind from 0 is a prefix test, so the hash that
    // follows is left open.
    EXPECT_EQ(serial.instruments[0].rfind("long long.ogg 1058400 ", 0), 0u) << serial.instruments[0];
}

TEST_F(SongLoadSideBySideTest, HundredsOfSmallFilesLoadInListingOrder) {
    // Counting from 1000 keeps the names equally long, so name order and number order agree;
    // neighbours differ in frame count.
    for (int i = 0; i < 300; ++i) WriteWav("Songs/M/s" + std::to_string(1000 + i) + ".wav", 1 + i % 17);
    // The song file lists no instruments, so all 300 come from the folder listing.
    WriteSong("M", json::object());
    const Result serial = LoadWith(1, "M");
    const Result sideBySide = LoadWith(0, "M");
    // Checked first, as two empty lists would also compare equal.
    ASSERT_EQ(serial.instruments.size(), 300u);
    EXPECT_EQ(sideBySide.instruments, serial.instruments);
    EXPECT_EQ(sideBySide.lines, serial.lines);
}

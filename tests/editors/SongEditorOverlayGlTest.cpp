// The song editor's overlay drawn on a test render thread and read back: the
// batched channel view against the same frame drawn one primitive at a time,
// the overlay's edge cases, and samples inserted while it draws.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OneByOnePanel.h"
#include "SongEditorRig.h"
#include "audio/MixerVoice.h"
#include "graphics/graphics.h"
#include "support/GlHarness.h"

namespace {

using testsupport::Rgba;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

bool Same(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Pixels that differ between two read-backs inside columns [x0, x1).
int Differ(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int x0 = 0, int x1 = kWidth) {
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = x0; x < x1; ++x) differ += !Same(a[y * kWidth + x], b[y * kWidth + x]);
    return differ;
}

void KeepPicture(const std::vector<Rgba>& pixels, const std::string& name) {
    const char* keep = std::getenv("KORVANE_CAPTURE_DIR");
    if (!keep) return;
    std::ofstream out(std::filesystem::path(keep) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (const Rgba& p : pixels) out << p.r << p.g << p.b;
}

// A sample whose left channel swings between +level and -level every 1000 frames.
void FillSquare(Sample& sample, int level) {
    for (uint32_t i = 0; i < sample.m_FrameCount; ++i) {
        const int v = (i / 1000) % 2 ? -level : level;
        sample.m_Data[i] = static_cast<uint16_t>(v) | (static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
    }
}

class SongEditorOverlayGl : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LinkContentFonts();
        m_Rig = std::make_unique<SongEditorRig>();
        game().m_AssetFolder = ".\\";
        m_Harness = std::make_unique<testsupport::GlHarness>(game(), kWidth, kHeight);
        if (!m_Harness->Ok()) GTEST_SKIP() << m_Harness->Problem();
        m_Harness->BuildGameShaders();
        gl().Run([this] { game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f); });
        // As the game makes it.
        game().m_StopInstrument = std::make_unique<Instrument>("stop", "", nullptr, true);
        game().m_StopInstrument->m_NameText.SetString("");
        game().m_StopInstrument->m_SideNameText.SetString("");
        game().m_StopInstrument->m_Slices.emplace_back(0.0f);
        g_SampleDisplayDirty = true;
        MoveCursor(0.0f, 0);
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok()) gl().Run([this] {
                t_CurrentSong = nullptr;
                game().m_CurrentEditor = nullptr;
                game().m_SongEditor.reset();
                GraphicsBase::ReleaseMatching(nullptr);
            });
        m_Harness.reset();
        m_Rig.reset();
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        PublishEditorGlobals();
    }
    Game& game() { return *m_Rig->game; }
    SongEditor& editor() { return *m_Rig->editor; }
    testsupport::GlHarness& gl() { return *m_Harness; }

    void MoveCursor(float beat, int column) {
        m_Rig->Select(beat, beat);
        m_Rig->Columns(column, column);
        PublishEditorGlobals();
    }
    // One frame of the overlay at `time` on a cleared target, the scene read back.
    std::vector<Rgba> Draw(int64_t time, PanelDrawBackend* backend = nullptr) {
        gl().Clear();
        gl().Run([&] {
            // The song is a per-thread value: the render thread is given it as the game gives it.
            t_CurrentSong = m_Rig->song.get();
            editor().DrawInfo(time, backend);
        });
        return gl().ReadAll(0);
    }
    // The first frame makes the textures and glyph pages; the second is the picture.
    std::vector<Rgba> Settled(int64_t time, PanelDrawBackend* backend = nullptr) {
        Draw(time, backend);
        return Draw(time, backend);
    }
    int64_t Samples(float beat) { return m_Rig->song->PositionToSamples(beat); }
    int Column() const { return kWidth / 48; }

    std::unique_ptr<SongEditorRig> m_Rig;
    std::unique_ptr<testsupport::GlHarness> m_Harness;
};

// The channel view's bars, onsets, slices, volume marks and names drawn in
// batches give the very pixels drawn one by one: samples of one channel overlap
// each other's bars and names, one channel is muted, one sample is a stop.
TEST_F(SongEditorOverlayGl, TheBatchedChannelViewDrawsWhatOneByOneDrew) {
    Instrument* clicks = m_Rig->AddInstrument("clicks", 2.0f, true, {0.0f, 0.5f, 1.0f, 1.5f});
    FillSquare(*clicks->m_Sample, 20000);
    clicks->m_Sample->m_Transients = {2205, 22050, 44100, 66150};
    Instrument* pad = m_Rig->AddInstrument("a long pad", 8.0f);
    pad->m_ColorIndex = 3;
    for (int channel = 0; channel < 16; ++channel)
        for (int i = 0; i < 16; ++i) {
            InstrumentNote* note = m_Rig->Place((i + channel) % 3 ? clicks : pad, 0.5f * static_cast<float>(i), channel);
            note->m_Volume = 0.25f * static_cast<float>(i % 5);
        }
    InstrumentNote* stop = m_Rig->Place(game().m_StopInstrument.get(), 3.0f, 5);
    stop->m_Volume = 1.0f;
    SortPlacedSamples(*m_Rig->song);
    game().m_Voices[2].m_EditorMuted = true;
    MoveCursor(1.0f, 1);
    struct Case {
        const char* name;
        bool paused;
        float now;
    };
    for (const Case& c : {Case{"paused", true, 2.0f}, Case{"playing", false, 3.25f}}) {
        SCOPED_TRACE(c.name);
        game().m_Paused = c.paused;
        OneByOnePanel oneByOne;
        g_SampleDisplayDirty = true;
        const std::vector<Rgba> expected = Settled(Samples(c.now), &oneByOne);
        g_SampleDisplayDirty = true;
        const std::vector<Rgba> batched = Settled(Samples(c.now));
        KeepPicture(expected, std::string("overlay-") + c.name + "-one-by-one");
        KeepPicture(batched, std::string("overlay-") + c.name + "-batched");
        int drawn = 0;
        for (const Rgba& p : batched) drawn += p.a != 0;
        EXPECT_GT(drawn, kWidth * kHeight / 4);
        EXPECT_EQ(Differ(expected, batched), 0) << "of " << drawn << " drawn";
    }
}

// The stop sample: red, 3 pixels longer than its length (2 + 3 rows for its
// length of 0), and none of its slice at 0 drawn over it.
TEST_F(SongEditorOverlayGl, AStopSampleIsRedAndThreePixelsLongerWithoutMarks) {
    m_Rig->Place(game().m_StopInstrument.get(), 1.0f, 5);
    const std::vector<Rgba> picture = Settled(0);
    const int x = 5 * Column() + 20;
    const int y = static_cast<int>(editor().PositionToScreenY(1.0f, 0));
    int red = 0;
    for (int row = 0; row < kHeight; ++row) {
        const Rgba p = picture[row * kWidth + x];
        if (p.r == 255 && p.g == 0 && p.b == 0) {
            ++red;
            EXPECT_GE(row, y - 1);
            EXPECT_LE(row, y + 6);
        }
        EXPECT_FALSE(p.r == 255 && p.g == 136 && p.b == 136) << "a slice mark at row " << row;
    }
    EXPECT_EQ(red, 5);
}

// The waveform of the sample under the cursor lies right of the current column,
// in the channel view only, and is built again when the cursor moves inside
// the same sample (here the sample's sound changes behind the cache's back).
TEST_F(SongEditorOverlayGl, TheWaveformShowsInTheChannelViewAndFollowsTheCursor) {
    Instrument* wave = m_Rig->AddInstrument("wave", 4.0f);
    FillSquare(*wave->m_Sample, 30000);
    InstrumentNote* note = m_Rig->Place(wave, 0.0f, 3);
    const int x0 = 4 * Column(), x1 = x0 + kWidth / 10;
    MoveCursor(0.5f, 3);
    const int64_t now = Samples(1.0f);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        editor().m_EditorMode = mode;
        note->m_Channel = 3;
        g_SampleDisplayDirty = true;
        const std::vector<Rgba> under = Settled(now);
        // The same frame with the sample in another channel: nothing under the cursor.
        note->m_Channel = 12;
        g_SampleDisplayDirty = true;
        const std::vector<Rgba> elsewhere = Settled(now);
        if (mode == 0)
            EXPECT_GT(Differ(under, elsewhere, x0, x1), 500);
        else
            EXPECT_EQ(Differ(under, elsewhere, x0, x1), 0);
    }
    editor().m_EditorMode = 0;
    note->m_Channel = 3;
    g_SampleDisplayDirty = true;
    const std::vector<Rgba> before = Settled(now);
    FillSquare(*wave->m_Sample, -30000);
    // Nothing the cache keys on changed: the old trace stays.
    EXPECT_EQ(Differ(before, Draw(now), x0, x1), 0);
    MoveCursor(0.75f, 3);
    const std::vector<Rgba> moved = Draw(now);
    EXPECT_GT(Differ(before, moved, x0, x1), 500);
    KeepPicture(moved, "overlay-waveform");
}

// Playing, the waveform is rebuilt every frame by clearing the pixels it lit and
// uploading only the rows that changed: back at an earlier time the picture is
// the one drawn there before, and the one a whole upload gives.
TEST_F(SongEditorOverlayGl, APlayingWaveformRedrawnInPlaceKeepsNoOldTrace) {
    // A quarter of a second: a band of rows that moves on as the view does.
    Instrument* wave = m_Rig->AddInstrument("wave", 0.25f);
    FillSquare(*wave->m_Sample, 30000);
    for (uint32_t i = 0; i < wave->m_Sample->m_FrameCount; i += 3) wave->m_Sample->m_Data[i] = 0;
    m_Rig->Place(wave, 0.5f, 3);
    MoveCursor(0.625f, 3);
    game().m_Paused = false;
    const int x0 = 4 * Column(), x1 = x0 + kWidth / 10;
    const int64_t now = 0;  // the sample's band in rows 153 to 306, moving down
    g_SampleDisplayDirty = true;
    const std::vector<Rgba> first = Settled(now);
    int lit = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = x0; x < x1; ++x) lit += first[row * kWidth + x].r == 255 && first[row * kWidth + x].g == 255;
    EXPECT_GT(lit, 200);  // about 100 of other white marks, and at least one a row of the band
    for (int frame = 1; frame <= 40; frame += 13) Draw(now + 735 * frame);
    EXPECT_EQ(Differ(first, Draw(now), x0, x1), 0);
    gl().Run([this] { editor().m_WaveformTexture.reset(); });
    EXPECT_EQ(Differ(first, Settled(now), x0, x1), 0);
}

// A sample of no frames under the cursor draws no waveform, not even the last one built.
TEST_F(SongEditorOverlayGl, AZeroFrameSampleDrawsNoWaveform) {
    Instrument* wave = m_Rig->AddInstrument("wave", 4.0f);
    FillSquare(*wave->m_Sample, 30000);
    Instrument* empty = m_Rig->AddInstrument("empty", 0.0f);
    ASSERT_EQ(empty->m_Sample->m_FrameCount, 0u);
    InstrumentNote* note = m_Rig->Place(wave, 0.0f, 3);
    MoveCursor(0.0f, 3);
    const int x0 = 4 * Column(), x1 = x0 + kWidth / 10;
    const std::vector<Rgba> none = [&] {
        note->m_Channel = 12;
        return Settled(0);
    }();
    note->m_Channel = 3;
    EXPECT_GT(Differ(none, Settled(0), x0, x1), 500);
    note->m_Instrument = empty;
    ASSERT_TRUE(editor().FindSampleAt(g_EditorCursor, 3).found);
    g_SampleDisplayDirty = true;
    EXPECT_EQ(Differ(none, Settled(0), x0, x1), 0);
}

// The yellow playback marker in the graph's strip along the bottom: at the
// graph's left for a song of length 0, else as far along as the view time is.
TEST_F(SongEditorOverlayGl, ThePlaybackMarkerStandsWhereTheViewTimeIs) {
    const float H = static_cast<float>(kHeight);
    const int layout = game().m_LayoutWidth.load();
    const float V = layout > 0 ? static_cast<float>(layout) : static_cast<float>(static_cast<int>(1.6f * H));
    const float left = 0.3f * V + static_cast<float>(static_cast<int>(0.5f * kWidth - 0.5f * V));
    struct Case {
        int64_t length, time;
        float expected;
    };
    const Case cases[] = {{0, 50000, left}, {100000, 50000, left + 0.35f * V}, {100000, 0, left},
                          {100000, 100000, left + 0.7f * V}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.time);
        game().m_SongEndSample = c.length;
        const std::vector<Rgba> picture = Settled(c.time);
        for (int row : {static_cast<int>(0.9f * H) + 2, kHeight - 2}) {
            std::vector<int> yellow;
            for (int x = 0; x < kWidth; ++x) {
                const Rgba p = picture[row * kWidth + x];
                if (p.r == 255 && p.g == 255 && p.b == 0) yellow.push_back(x);
            }
            ASSERT_EQ(yellow.size(), 1u) << "row " << row;
            EXPECT_NEAR(static_cast<float>(yellow[0]), c.expected, 1.0f) << "row " << row;
        }
        // Nothing yellow above the strip.
        for (int x = 0; x < kWidth; ++x) {
            const Rgba p = picture[static_cast<int>(0.85f * H) * kWidth + x];
            EXPECT_FALSE(p.r == 255 && p.g == 255 && p.b == 0) << x;
        }
    }
}

// Insert Sample from another thread while the render thread draws the overlay
// frame after frame: the placed-sample list is appended and sorted under the
// song lock the overlay walks it with (checked under the thread sanitizer).
TEST_F(SongEditorOverlayGl, SamplesInsertedWhileTheOverlayDraws) {
    m_Rig->AddInstrument("clicks", 0.25f, true, {0.0f, 0.1f});
    game().m_SongEndSample = Samples(64.0f);
    std::atomic<int> frames{0};
    std::atomic<bool> done{false};
    std::thread inserter([&] {
        t_CurrentSong = m_Rig->song.get();
        while (frames.load() == 0) std::this_thread::yield();
        // Later positions first: each insertion sorts the list anew.
        for (int i = 199; i >= 0; --i) editor().InsertSample(false, 0.125f * static_cast<float>(i));
        done = true;
    });
    gl().Run([&] {
        t_CurrentSong = m_Rig->song.get();
        while (!done.load()) {
            editor().DrawInfo(Samples(4.0f));
            frames.fetch_add(1);
        }
    });
    inserter.join();
    ASSERT_EQ(m_Rig->song->m_InstrumentNotes.size(), 200u);
    for (size_t i = 1; i < 200; ++i)
        EXPECT_LT(m_Rig->song->m_InstrumentNotes[i - 1]->m_Position.value, m_Rig->song->m_InstrumentNotes[i]->m_Position.value);
    EXPECT_GT(frames.load(), 1);
}

}  // namespace

// Placed samples, instruments, channels, slices, onsets, the clipboard and the
// difficulty graph of the song editor.
#include <gtest/gtest.h>

#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

#include "audio/LowHighPassFilter.h"
#include "audio/MixerVoice.h"
#include "platform/NullAudioDevice.h"
#include "editors/ButtonEditCommand.h"
#include "editors/SliceEditCommand.h"
#include "song/PlayableEnd.h"
#include "song/Track.h"
#include "SongEditorRig.h"
#include "render/NoteModels.h"
#include "support/LogCapture.h"

namespace {

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Values come in stored order and count from the sample's start, not the song's, so a comparison
// also checks that the slices are sorted.
std::vector<float> SliceValues(const Instrument& instrument) {
    std::vector<float> out;
    for (const Position& p : instrument.m_Slices) out.push_back(p.value);
    return out;
}

// Gives (beat, channel) in stored order, so a comparison also catches a note put in the wrong
// place in the list.
std::vector<std::pair<float, int>> Placed(const Song& song) {
    std::vector<std::pair<float, int>> out;
    for (const auto& n : song.m_InstrumentNotes) out.emplace_back(n->m_Position.value, n->m_Channel);
    return out;
}

// The event's own modifier fields stay false; a test passes modifiers as the separate flags of
// HandleEvents.
sf::Event Key(sf::Keyboard::Key code) {
    sf::Event e{};
    e.type = sf::Event::KeyPressed;
    e.key.code = code;
    return e;
}

// A sample of `frames` stereo frames, silent except [from, to) at `level`.
std::unique_ptr<Sample> Burst(uint32_t frames, std::vector<std::pair<uint32_t, uint32_t>> spans, int level) {
    auto sample = std::make_unique<Sample>(std::string());
    sample->m_FrameCount = frames;
    sample->m_Data = std::make_unique<uint32_t[]>(frames);
    // Left and right share one word and get the same level: 8000 is 0x1F40, so the word is
    // 0x1F401F40. Going through uint16_t first keeps a negative level from spreading its sign bits
    // over the other half.
    const uint32_t word = static_cast<uint16_t>(level) | (static_cast<uint32_t>(static_cast<uint16_t>(level)) << 16);
    for (auto [from, to] : spans)
        for (uint32_t i = from; i < to && i < frames; ++i) sample->m_Data[i] = word;
    return sample;
}

}  // namespace

// ---- Placed samples, instruments and channels ----

TEST(SongEditorSamples, InsertBlocksOnlyAtAStartAndExtendsTheSongEnd) {
    // A sample may start inside another that is still sounding; only an equal start is refused. A
    // negative `existing` stands for an empty song.
    struct Case {
        float existing, at;
        bool placed;
        const char* said;
    };
    const Case cases[] = {{0.0f, 1.0f, true, "inserted. "},   // inside the 4-beat sample
                          {0.0f, 0.0f, false, "there is already a sample there"},
                          {-1.0f, 2.0f, true, "inserted. "}};  // nothing there
    for (const Case& c : cases) {
        SongEditorRig rig;
        Instrument* clicks = rig.AddInstrument("clicks", 4.0f);
        if (c.existing >= 0.0f) rig.Place(clicks, c.existing);
        const size_t before = rig.song->m_InstrumentNotes.size();
        rig.Select(c.at, c.at);
        // Cleared just before the command, so the flag afterwards tells whether this insert set
        // it. A refused insert must leave it false.
        rig.game->m_UnsavedEditorChanges = false;
        rig.Run("Insert Sample");
        EXPECT_EQ(rig.LastSpoken(), c.said) << c.at;
        EXPECT_EQ(rig.song->m_InstrumentNotes.size(), before + (c.placed ? 1 : 0));
        EXPECT_EQ(rig.game->m_UnsavedEditorChanges, c.placed);
    }
    // Past the song's end the end moves to the new sample's last frame.
    SongEditorRig rig;
    rig.AddInstrument("long", 10.0f);
    // The rig's song ends at beat 64. A 10 s sample at beat 60 runs to second 70, so the end has
    // to move.
    rig.Select(60.0f, 60.0f);
    rig.Run("Insert Sample");
    EXPECT_EQ(rig.game->m_SongEndSample.Load(), 70 * 44100);
    // Sorted by position after the insert.
    rig.Select(3.0f, 3.0f);
    rig.Run("Insert Sample");
    EXPECT_EQ(Placed(*rig.song), (std::vector<std::pair<float, int>>{{3.0f, 0}, {60.0f, 0}}));
    // No valid instrument: nothing, not even the stop.
    rig.game->m_StopInstrument = std::make_unique<Instrument>("stop", "", nullptr, true);
    // Only one instrument exists, so index 5 is out of range. Both the insert and the volume
    // change have to notice that before they use the index.
    rig.editor->m_SelectedInstrument = 5;
    rig.Select(20.0f, 20.0f);
    rig.Run("Insert Stop");
    rig.Run("Increase Instrument Volume");
    EXPECT_EQ(rig.song->m_InstrumentNotes.size(), 2u);
    EXPECT_EQ(rig.song->m_InstrumentList[0]->m_Volume, 1.0f);
    rig.editor->m_SelectedInstrument = 0;
    rig.Run("Insert Stop");
    // The stop went in at beat 20, between the samples at 3 and 60, which makes it index 1 of the
    // sorted list.
    EXPECT_EQ(rig.song->m_InstrumentNotes[1]->m_Instrument, rig.game->m_StopInstrument.get());
}

TEST(SongEditorSamples, PlacingASampleMakesQuitAsk) {
    SongEditorRig rig;
    rig.entry->m_IsUgc = true;
    rig.AddInstrument("clicks", 1.0f);
    // Starts from a saved state, so the question can only come from the sample inserted next.
    rig.game->m_UnsavedEditorChanges = false;
    rig.Run("Insert Sample");
    rig.game->RequestQuit(true);
    ASSERT_TRUE(rig.game->m_YesNoDialog->IsOpen());
    EXPECT_EQ(rig.game->m_YesNoDialog->m_QuestionText.GetString(), "Really quit?  You have unsaved changes.");
}

// With a span, the samples of the selected channel that start inside it go, both ends included:
// from 1 to 3 the ones at 2 and 3 are removed, while channel 1 keeps its own at 2. An empty span
// still reports a deletion. Without a span, the sample sounding under the cursor goes: the one at
// 5 lasts 1 s, so beat 5.5 hits it and beat 9 hits nothing.
TEST(SongEditorSamples, DeleteSpanOrUnderCursor) {
    struct Case {
        float cursor, anchor;
        std::vector<std::pair<float, int>> left;
        const char* said;
    };
    const Case cases[] = {
        {1.0f, 3.0f, {{0.0f, 0}, {2.0f, 1}, {5.0f, 0}}, "deleted all placed samples\n"},
        {6.0f, 7.0f, {{0.0f, 0}, {2.0f, 0}, {2.0f, 1}, {3.0f, 0}, {5.0f, 0}}, "deleted all placed samples\n"},
        {5.5f, 5.5f, {{0.0f, 0}, {2.0f, 0}, {2.0f, 1}, {3.0f, 0}}, "deleted the placed sample clicks\n"},
        {9.0f, 9.0f, {{0.0f, 0}, {2.0f, 0}, {2.0f, 1}, {3.0f, 0}, {5.0f, 0}},
         "nothing deleted.  there is no sample under the cursor\n"}};
    for (const Case& c : cases) {
        SongEditorRig rig;
        Instrument* clicks = rig.AddInstrument("clicks", 1.0f);
        for (auto [beat, channel] : std::vector<std::pair<float, int>>{{0, 0}, {2, 0}, {2, 1}, {3, 0}, {5, 0}})
            rig.Place(clicks, beat, channel);
        rig.Select(c.cursor, c.anchor);
        rig.Run("Delete Sample Under Cursor");
        EXPECT_EQ(Placed(*rig.song), c.left) << c.cursor;
        EXPECT_EQ(rig.LastSpoken(), c.said);
    }
}

TEST(SongEditorSamples, MoveOffsetKeysoundAndVolumes) {
    SongEditorRig rig;
    Instrument* clicks = rig.AddInstrument("clicks", 1.0f);
    InstrumentNote* note = rig.Place(clicks, 2.0f);
    // The cursor lies in the sample's sound (beats 2 to 3), not on its start. Moving by one grid
    // step of 0.5 takes the sample from 2 to 1.5 and the cursor from 2.5 to 2, and the anchor
    // joins the cursor instead of keeping its distance.
    rig.Select(2.5f, 1.0f);
    rig.Run("Move Sample Down");
    EXPECT_EQ(note->m_Position.value, 1.5f);
    EXPECT_EQ(g_EditorCursor.value, 2.0f);
    EXPECT_EQ(g_EditorAnchor.value, 2.0f);
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"moved to 1 1/2\n"});
    rig.Run("Move Sample Up");
    EXPECT_EQ(note->m_Position.value, 2.0f);
    EXPECT_EQ(rig.LastSpoken(), "moved to 2");
    // Moving up is only narrated, while moving down put a message on the screen. The list is empty
    // because the earlier call to Messages already took that one.
    EXPECT_TRUE(rig.Messages().empty());

    // Millisecond offset: the frame offset truncates.
    for (int i = 0; i < 3; ++i) rig.Run("Adjust Sample Millisecond Offset Later");
    EXPECT_EQ(clicks->m_Sample->m_MillisecondOffset, 3);
    EXPECT_EQ(clicks->m_Sample->m_OffsetFrames, 132);  // 3 / 1000 x 44100 = 132.3
    rig.Run("Adjust Sample Millisecond Offset Earlier");
    EXPECT_EQ(rig.Messages().back(), "2\n");
    // exchange reads the flag and clears it in one go, so this global does not stay set for later
    // tests.
    EXPECT_TRUE(g_SampleDisplayDirty.exchange(false));

    // Keysounds: undo restores the flag and regenerates.
    rig.Run("Toggle Instrument Keysounds");
    EXPECT_TRUE(clicks->m_KeySound);
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"keysound 1\n"});
    // Set by hand so that finding it false after the undo shows the commands were generated again.
    rig.song->m_CommandsDirty = true;
    rig.Run("Undo");
    EXPECT_FALSE(clicks->m_KeySound);
    EXPECT_FALSE(rig.song->m_CommandsDirty);
    rig.Select(9.0f, 9.0f);
    rig.Run("Toggle Instrument Keysounds");
    EXPECT_EQ(rig.Messages().back(), "there is no instrument under the cursor\n");

    // Instrument volume, then a placed sample's, each without limits.
    rig.Run("Decrease Instrument Volume");
    EXPECT_FLOAT_EQ(clicks->m_Volume, 0.98f);
    EXPECT_EQ(rig.Messages().back(), "Instrument volume set to: 0.98");
    // One past the only instrument: the volume must stay at 0.98.
    rig.editor->m_SelectedInstrument = 1;
    rig.Run("Increase Instrument Volume");
    EXPECT_FLOAT_EQ(clicks->m_Volume, 0.98f);
    rig.Select(2.0f, 2.0f);
    // A placed sample has its own volume, apart from its instrument's. It goes from 1 to 1.05 in
    // one step, so 1 is no ceiling.
    rig.editor->HandleEvents({Key(sf::Keyboard::Equal)}, false, false, true, 0);
    EXPECT_FLOAT_EQ(note->m_Volume, 1.05f);
    EXPECT_EQ(rig.Messages().back(), "Song note volume set to: 1.05");
}

// Volumes between the two outer samples are interpolated by the samples' start beats, not by where
// cursor and anchor lie. In the first case the middle one gets 0.2 + (1.0 - 0.2) x (1 - 0) / (2 -
// 0) = 0.6; measured from the cursor at 0.5 it would be about 0.47. When both ends hit the same
// sample the ramp has no length, so nothing changes.
TEST(SongEditorSamples, RampNeedsTwoSamplesWithDifferentStarts) {
    struct Case {
        float cursor, anchor;
        std::vector<float> volumes;
    };
    // Samples at 0, 1, 2 (1 beat long) with volumes 0.2, 1, 1; 4 has none.
    const Case cases[] = {{0.5f, 2.0f, {0.2f, 0.6f, 1.0f}},  // 0.2 at start 0 to 1.0 at start 2
                          {0.0f, 4.0f, {0.2f, 1.0f, 1.0f}},  // nothing under the anchor
                          {0.0f, 0.5f, {0.2f, 1.0f, 1.0f}}};  // one start
    for (const Case& c : cases) {
        SongEditorRig rig;
        // 0.9 s of sound leaves a gap before the next start, so a beat lies in one sample at most.
        Instrument* clicks = rig.AddInstrument("clicks", 0.9f);
        rig.Place(clicks, 0.0f)->m_Volume = 0.2f;
        rig.Place(clicks, 1.0f);
        rig.Place(clicks, 2.0f);
        rig.Select(c.cursor, c.anchor);
        rig.editor->HandleEvents({Key(sf::Keyboard::V)}, true, true, false, 0);
        for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rig.song->m_InstrumentNotes[i]->m_Volume, c.volumes[i]) << c.anchor;
    }
}

// Both rows are toggles. The first press of "Mute Other Channels" leaves just the cursor's channel
// open; pressed again with the others already muted, it opens them all.
TEST(SongEditorSamples, MuteAndSolo) {
    SongEditorRig rig;
    Game& game = *rig.game;
    rig.Columns(3, 3);
    rig.Run("Mute Channel");
    EXPECT_TRUE(game.m_Voices[3].m_EditorMuted);
    EXPECT_EQ(rig.LastSpoken(), "muted");
    rig.Run("Mute Channel");
    EXPECT_FALSE(game.m_Voices[3].m_EditorMuted);
    EXPECT_EQ(rig.LastSpoken(), "unmuted");
    rig.Run("Mute Other Channels");
    EXPECT_EQ(rig.LastSpoken(), "muted others");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(game.m_Voices[i].m_EditorMuted.load(), i != 3) << i;
    // Voice 40 lies beyond the 16 channels checked above. It is muted by hand to show that
    // unmuting reaches every voice the game has.
    game.m_Voices[40].m_EditorMuted = true;
    rig.Run("Mute Other Channels");
    EXPECT_EQ(rig.LastSpoken(), "unmuted all");
    for (const auto& voice : game.m_Voices) EXPECT_FALSE(voice.m_EditorMuted);
}

// The song played on the real audio thread over the null device: a muted
// channel adds nothing to what the device plays, the same channel unmuted
// sounds its clicks where they lie. Frame i of the capture is song time i (the
// song starts at 0); waiting is on frames played, never on the clock. The
// sample starts a little after the start: a command at the very position
// played from counts as already passed.
TEST(SongEditorSamples, AMutedChannelIsSilentOnTheNullDevice) {
    ::setenv("KORVANE_AUDIO", "null", 1);
    // The instrument is built by hand below because AddInstrument makes silent ones, which could
    // not tell a muted channel from an open one.
    SongEditorRig rig;
    Game& game = *rig.game;
    // Four clicks 0.1 s apart after 0.1 s of silence.
    auto clicks = std::make_unique<Instrument>(
        "clicks.wav", "clicks.wav",
        Burst(22050, {{4410, 4610}, {8820, 9020}, {13230, 13430}, {17640, 17840}}, 20000), false);
    clicks->m_Slices.assign(1, Position(0.0f));
    Instrument* raw = clicks.get();
    rig.song->m_Instruments.emplace("clicks.wav", std::move(clicks));
    rig.song->m_InstrumentList.push_back(raw);
    constexpr size_t kStart = 4410;  // beat 0.1 at 60 BPM
    rig.Place(raw, 0.1f, 0);
    rig.Columns(0, 0);
    constexpr size_t kFrames = 44100;
    // Plays from the start until one second has been captured and returns the interleaved stereo
    // samples. Commands are generated after the seek and before the audio starts. The capture is
    // emptied before the device opens, so its first frame is song time 0.
    const auto play = [&] {
        platform::AudioCaptureRing& tap = platform::NullDeviceCapture();
        game.SeekSong(0);
        rig.song->GenerateCommands(true, true);
        game.m_Paused = false;
        tap.Clear();
        game.SetUpAudio();
        // EXPECT and not ASSERT: a fatal assertion returns void, which a lambda that returns the
        // capture cannot do.
        EXPECT_TRUE(game.m_AudioRunning.load());
        // The ring counts single samples, two to a frame, hence twice the frame count.
        const bool played = testsupport::WaitFor([&] { return tap.TotalPushed() >= 2u * kFrames; });
        // The audio is stopped before the capture is taken, so that nothing is pushed while it is
        // read.
        game.TearDownAudio();
        game.m_Paused = true;
        EXPECT_TRUE(played);
        return tap.Take();
    };
    // Takes frames and doubles them into sample indices, covering left and right. An empty capture
    // would give a peak of 0, so the callers check the size first.
    const auto peakIn = [](const std::vector<int16_t>& samples, size_t fromFrame, size_t toFrame) {
        int peak = 0;
        for (size_t i = 2 * fromFrame; i < 2 * toFrame && i < samples.size(); ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        return peak;
    };
    // The muted run comes first and the same song is then played unmuted. The second run shows
    // that the silence came from the mute and not from a song that makes no sound.
    rig.Run("Mute Channel");
    ASSERT_TRUE(game.m_Voices[0].m_EditorMuted);
    const std::vector<int16_t> muted = play();
    ASSERT_GE(muted.size(), 2u * kFrames);
    EXPECT_EQ(peakIn(muted, 0, kFrames), 0);
    rig.Run("Mute Channel");
    ASSERT_FALSE(game.m_Voices[0].m_EditorMuted);
    const std::vector<int16_t> unmuted = play();
    ASSERT_GE(unmuted.size(), 2u * kFrames);
    // The first click is due at 4410 + 4410 = 8820. The quiet stretch is checked up to 8410, which
    // leaves 410 frames of margin.
    EXPECT_LT(peakIn(unmuted, 0, kStart + 4000), 64);
    // Each click lasts 200 frames and the window 300, so a small delay still counts. The bound of
    // 1000 is far below the level of 20000, leaving room for volume and mixing.
    for (size_t click : {4410u, 8820u, 13230u, 17640u})
        EXPECT_GT(peakIn(unmuted, kStart + click, kStart + click + 300), 1000) << "the click at frame " << click;
}

// ---- Onsets and slices ----

TEST(SongEditorSlices, DetectHits) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        std::vector<int32_t> hits;
    };
    const Case cases[] = {{"after silence", {{44100, 50000}}, {44088}},
                          {"from the first frame", {{0, 500}}, {-12}},
                          {"two onsets 400 frames apart", {{44100, 44200}, {44500, 44600}}, {44088}},
                          {"two onsets 3000 frames apart", {{44100, 44200}, {47100, 47200}}, {44088, 47088}}};
    for (const Case& c : cases) {
        auto sample = Burst(100000, c.spans, 8000);
        sample->DetectHits(0.5f);
        EXPECT_EQ(sample->m_Transients, c.hits) << c.name;
    }
    // Thresholds 3.7x, 2.5x and 1x the historic mean at sensitivities 1, 5 and 10:
    // a step from a steady level up to ratio x the level.
    struct Step {
        int n;
        float ratio;
        bool hit;
    };
    const Step steps[] = {{1, 3.6f, false}, {1, 3.8f, true}, {5, 2.4f, false}, {5, 2.6f, true},
                          {10, 0.95f, false}, {10, 1.05f, true}};
    for (const Step& s : steps) {
        // The first half is a steady 1000 and the second half is raised or lowered by the ratio.
        // At sensitivity 5 a step to about 2400 must go unnoticed and one to about 2600 must be
        // found, on either side of 2.5 x 1000.
        auto sample = Burst(20000, {{0, 10000}}, 1000);
        const int level = static_cast<int>(1000.0f * s.ratio);
        const uint32_t word = static_cast<uint16_t>(level) | (static_cast<uint32_t>(static_cast<uint16_t>(level)) << 16);
        for (uint32_t i = 10000; i < 20000; ++i) sample->m_Data[i] = word;
        sample->DetectHits(static_cast<float>(s.n) / 10.0f);
        // The steady level is itself an onset at the start of the sample, so only hits near the
        // step at frame 10000 count.
        const bool found = std::any_of(sample->m_Transients.begin(), sample->m_Transients.end(),
                                       [](int32_t hit) { return hit >= 9000; });
        EXPECT_EQ(found, s.hit) << s.n << " " << s.ratio;
    }
}

// A full-scale square wave overshoots in the high-pass: the copy holds the
// filter's output clamped to 16 bits, where a plain cut would wrap it round.
TEST(SongEditorSlices, HighPassClampsOvershoot) {
    auto sample = Burst(4410, {}, 0);
    for (uint32_t i = 0; i < 4410; ++i) {
        // Four frames high and four low make a period of 8 frames, and 44100 / 8 is about 5512 Hz.
        const int v = (i / 4) % 2 ? -32768 : 32767;  // 5512 Hz, where the ringing adds up
        sample->m_Data[i] = static_cast<uint16_t>(v) | (static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
    }
    auto filtered = Sample::HighPassCopy(*sample, 2000.0f);
    // The expected values come from the same filter class, started fresh with the same cutoff and
    // fed the frames in the same order. Its output depends on earlier input, so a skipped frame
    // would shift all that follow.
    LowHighPassFilter reference(2000.0f, false);
    int overshoots = 0;
    for (uint32_t i = 0; i < 4410; ++i) {
        // The fraction is dropped before the clamp. An output of 40000 must be stored as 32767;
        // cut to 16 bits it would turn into -25536.
        const double y = std::trunc(reference.Process(static_cast<double>(FrameLeft(sample->m_Data[i]))));
        overshoots += std::fabs(y) > 32767.0;
        ASSERT_EQ(FrameLeft(filtered->m_Data[i]), static_cast<int>(std::clamp(y, -32768.0, 32767.0))) << i;
        ASSERT_EQ(FrameRight(filtered->m_Data[i]), FrameLeft(filtered->m_Data[i])) << i;
    }
    // Without a single overshoot the loop above would pass whether the copy clamps or not.
    EXPECT_GT(overshoots, 0);
}

TEST(SongEditorSlices, FindSlicesSnapsOnsetsToTheGrid) {
    struct Case {
        float grid;
        float hitBeats;
        std::vector<float> slices;
    };
    // 120 BPM: half a second a beat.
    const Case cases[] = {{0.25f, 0.23f, {0.0f, 0.25f}},
                          {0.25f, 0.3f, {0.0f}},                    // 25 ms off its line
                          {1.0f / 32.0f, 0.152f, {0.0f, 0.125f}},   // line 5/32 lies > 1/320 later
                          {1.0f / 32.0f, 0.1555f, {0.0f, 0.15625f}}};
    // An onset goes to the grid line before it unless it nearly reaches the next one, and is
    // dropped when it lies too far from its line. With a grid of 0.25, beat 0.23 is 0.02 short of
    // the next line and takes it. With 1/32, beat 0.152 is 0.00425 short of 5/32 and falls back to
    // 4/32, while 0.1555 is only 0.00075 short and takes 5/32.
    for (const Case& c : cases) {
        SongEditorRig rig;
        // The rig's song runs at 60 BPM. Its tempo nodes are replaced, and the tempo map has to be
        // rebuilt before beats convert at the new speed.
        rig.entry->m_BPMChanges.m_Timeline.m_Nodes.clear();
        rig.entry->m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        rig.song->RebuildTempoMap();
        Instrument* drums = rig.AddInstrument("drums", 2.0f, true);
        // DetectHits reports 12 frames early, so the sound is put 12 frames late and the hit falls
        // on hitBeats. For 0.3 beats that is 0.3 x 0.5 x 44100 = 6615 frames, plus 12.
        const auto onset = static_cast<uint32_t>(c.hitBeats * 0.5f * 44100.0f) + 12;
        drums->m_Sample = Burst(88200, {{onset, onset + 200}}, 9000);
        rig.Place(drums, 0.0f);
        g_EditorGrid = Position(c.grid);
        rig.Run("Auto Slice");
        EXPECT_EQ(rig.game->m_TextEntryDialog->m_TextBox.GetText(), "5");
        rig.Answer("5");
        EXPECT_EQ(SliceValues(*drums), c.slices) << c.grid << " " << c.hitBeats;
        // The slice at 0 is always in the list and is not counted, so a dropped onset reads "found
        // 0 slices".
        EXPECT_EQ(rig.Messages().back(), "found " + std::to_string(c.slices.size() - 1) + " slices\n");
    }
}

TEST(SongEditorSlices, SliceOperations) {
    SongEditorRig rig;
    Instrument* drums = rig.AddInstrument("drums", 4.0f, true);
    rig.Place(drums, 1.0f);
    g_EditorGrid = Position(0.25f);
    // Fill: lo up to, not including, hi.
    rig.Select(2.0f, 3.0f);
    rig.Run("Fill Slices");
    EXPECT_EQ(SliceValues(*drums), (std::vector<float>{0.0f, 1.0f, 1.25f, 1.5f, 1.75f}));
    // X while playing on an existing slice keeps it and still files the command.
    rig.game->m_ButtonTimingAdjustmentMS = 0;
    const size_t history = rig.editor->HistorySize();
    rig.editor->ToggleSliceAtPlayback(rig.song->PositionToSamples(2.5));
    EXPECT_EQ(SliceValues(*drums), (std::vector<float>{0.0f, 1.0f, 1.25f, 1.5f, 1.75f}));
    ASSERT_EQ(rig.editor->HistorySize(), history + 1);
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "toggle slice");
    // Toggle by hand removes it; at the sample's start nothing.
    rig.Select(2.5f, 2.5f);
    rig.Run("Toggle Slice");
    EXPECT_EQ(SliceValues(*drums), (std::vector<float>{0.0f, 1.0f, 1.25f, 1.75f}));
    // Beat 1 is where the sample starts, so this aims at its first slice, which cannot be toggled
    // away.
    rig.Select(1.0f, 1.0f);
    rig.Run("Toggle Slice");
    EXPECT_EQ(drums->m_Slices.size(), 4u);
    // Copy slices over a span and paste them onto a shorter sample: those inside it stay.
    rig.Select(2.0f, 3.0f);
    rig.Run("Copy Slices");
    // Slices are copied relative to the lower end of the span: 1, 1.25 and 1.75 in the sample,
    // less the 1 at which the span begins, give 0, 0.25 and 0.75.
    EXPECT_EQ(rig.clipboard.text, R"({"data":[0.0,0.25,0.75],"type":"slices"})");
    Instrument* shorter = rig.AddInstrument("short", 0.5f, true);
    rig.Place(shorter, 8.0f);
    rig.Select(8.0f, 8.0f);
    rig.Run("Paste");
    // This sample lasts half a beat, so 0.75 lies past its end and is left out.
    EXPECT_EQ(SliceValues(*shorter), (std::vector<float>{0.0f, 0.25f}));
    EXPECT_EQ(rig.LastSpoken(), "pasted slices\n");
    // Delete without a span keeps only the first.
    rig.Select(2.0f, 2.0f);
    rig.Run("Delete Slices");
    EXPECT_EQ(SliceValues(*drums), std::vector<float>{0.0f});
    // Only the last command is taken back, which is the deletion; the four slices from before it
    // return.
    rig.Run("Undo");
    EXPECT_EQ(drums->m_Slices.size(), 4u);
}

// Leading blanks and trailing letters are tolerated: "7abc" counts as 7. Text with no number in
// front, or a number too large for an int, keeps the old value, says so and files no command.
TEST(SongEditorSlices, SensitivityText) {
    struct Case {
        const char* typed;
        std::string kept;
        bool ran;
    };
    const Case cases[] = {{"7abc", "7", true}, {"  3", "3", true}, {"abc", "5", false}, {"99999999999", "5", false}};
    for (const Case& c : cases) {
        SongEditorRig rig;
        // The setting is static and outlives the editor, so each case starts it at 5 and the end
        // of the test puts it back.
        SongEditor::s_AutoSliceSensitivity = "5";
        Instrument* drums = rig.AddInstrument("drums", 1.0f, true);
        rig.Place(drums, 0.0f);
        rig.Run("Auto Slice With Highpass (for percussion)");
        rig.Answer(c.typed);
        EXPECT_EQ(SongEditor::s_AutoSliceSensitivity, c.kept) << c.typed;
        // A valid number files a command even though this silent sample has no onsets to find.
        EXPECT_EQ(rig.editor->HistorySize(), c.ran ? 1u : 0u) << c.typed;
        if (!c.ran) {
            EXPECT_EQ(rig.LastSpoken(), "invalid value");
        }
    }
    SongEditor::s_AutoSliceSensitivity = "5";
}

// ---- Clipboard ----

TEST(SongEditorClipboard, CopyNotesAndPasteThem) {
    SongEditorRig rig;
    Button& first = rig.AddButton(0, 0.0f, 0);
    // Written before the next AddButton, which may move the vector and leave `first` dangling.
    first.m_ZigZagMagnitude = 2.0f;
    rig.AddButton(1, 0.0f, 4);
    rig.AddButton(2, 1.0f, 0);
    // Without a span, the notes at the cursor's beat are copied from every channel, here 0 and 4.
    rig.Select(0.0f, 0.0f);
    rig.Run("Copy");
    EXPECT_EQ(rig.LastSpoken(), "copied 2 notes\n");
    nlohmann::json copied = nlohmann::json::parse(rig.clipboard.text);
    EXPECT_EQ(copied["data"].size(), 2u);
    // nlohmann::json sorts object keys by their bytes, so the capitalised ones come first whatever
    // order they were written in.
    EXPECT_EQ(copied["data"][0].dump(),
              R"({"Button":0,"Channel":0,"Position":0.0,"height":0.0,"holdDuration":0.0,"startOfZigZag":false,"zigZagMagnitude":2.0,"zigZagStartOffset":0.0})");
    // A span leaves out the note at hi.
    rig.Select(0.0f, 1.0f);
    rig.Run("Copy");
    EXPECT_EQ(rig.LastSpoken(), "copied 2 notes\n");
    // Pasted at 4: added beside what is there, selected, undone as one.
    rig.AddButton(3, 4.0f, 2);
    rig.Select(4.0f, 4.0f);
    rig.Run("Paste");
    EXPECT_EQ(rig.LastSpoken(), "pasted 2 notes\n");
    // Three notes from the start, the one added at beat 4 and two pasted ones: nothing already
    // there is replaced.
    EXPECT_EQ(rig.Pattern().size(), 6u);
    EXPECT_EQ(g_EditorAnchor.value, 4.0f);
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "paste notes");
    rig.Run("Undo");
    EXPECT_EQ(rig.Buttons(), (std::vector<std::tuple<int, float, int>>{{0, 0.0f, 0}, {1, 0.0f, 4}, {2, 1.0f, 0}, {3, 4.0f, 2}}));
}

// Bad elements are skipped one at a time and the rest are still pasted. An empty list also files a
// command.
TEST(SongEditorClipboard, PasteTexts) {
    struct Case {
        const char* text;
        size_t notes;
        const char* said;
    };
    const Case cases[] = {
        {R"({"data":[],"type":"buttons"})", 0, "pasted 0 notes\n"},
        // Elements without their numbers, off the 16 channels or of a negative type are skipped.
        {R"({"data":[{"Channel":16,"Button":0,"Position":0},{"Channel":1,"Button":-1,"Position":0},
            {"Channel":"1","Button":0,"Position":0},{"Button":0,"Position":0},{"Channel":1,"Button":0},
            7,{"Channel":true,"Button":2.9,"Position":1.5}],"type":"buttons"})",
         1, "pasted 1 notes\n"}};
    for (const Case& c : cases) {
        SongEditorRig rig;
        rig.clipboard.text = c.text;
        rig.Run("Paste");
        EXPECT_EQ(rig.LastSpoken(), c.said);
        EXPECT_EQ(rig.Pattern().size(), c.notes);
        ASSERT_EQ(rig.editor->HistorySize(), 1u);
        EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "paste notes");
        if (c.notes == 1) {
            // JSON numbers and booleans are converted: true becomes channel 1 and 2.9 is cut to
            // type 2. The cursor is at 0, so the position stays 1.5.
            EXPECT_EQ(rig.Buttons()[0], std::make_tuple(2, 1.5f, 1));
        }
    }
    // Not JSON: a message and no regeneration.
    SongEditorRig rig;
    rig.clipboard.text = "{not json";
    // Marked dirty by hand: it stays so when the paste fails, and is cleared further down when a
    // paste generates the commands again.
    rig.song->m_CommandsDirty = true;
    rig.Run("Paste");
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"paste failed - unrecognized clipboard data\n"});
    EXPECT_TRUE(rig.song->m_CommandsDirty);
    // Track types paste nothing, but regenerate.
    rig.Run("Copy Instruments");
    rig.editor->HandleEvents({Key(sf::Keyboard::C)}, false, false, true, 0);
    EXPECT_EQ(rig.clipboard.text, R"({"data":[],"type":"tracktypes"})");
    rig.Run("Paste");
    EXPECT_FALSE(rig.song->m_CommandsDirty);
    EXPECT_EQ(rig.editor->HistorySize(), 0u);
}

// The two clipboard types differ only in channels. "channelnotes" puts everything on the cursor's
// channel, so the copies at beat 10 all land on 7. "allchannelsnotes" keeps each sample's own, so
// those at beat 20 stay on 2, 3 and 5.
TEST(SongEditorClipboard, SamplesKeepOrTakeTheChannel) {
    SongEditorRig rig;
    Instrument* clicks = rig.AddInstrument("clicks", 0.5f);
    rig.Place(clicks, 1.0f, 2)->m_Volume = 0.3f;
    rig.Place(clicks, 1.5f, 3);
    rig.Place(clicks, 2.0f, 5);
    rig.Place(clicks, 2.5f, 6);
    // The cursor column is the higher one here; the copy covers channels 2 to 5 either way. The
    // sample on channel 6 lies outside both this range and the span.
    rig.Columns(5, 2);
    rig.Select(1.0f, 2.0f);
    rig.Run("Copy Instruments");  // the sample at hi is in
    EXPECT_EQ(rig.LastSpoken(), "copied instruments\n");
    const std::string copied = rig.clipboard.text;
    EXPECT_EQ(nlohmann::json::parse(copied)["data"].size(), 3u);
    rig.Columns(7, 7);
    rig.Select(10.0f, 10.0f);
    rig.game->m_UnsavedEditorChanges = false;
    rig.Run("Paste");
    EXPECT_EQ(rig.LastSpoken(), "pasted samples\n");
    EXPECT_TRUE(rig.game->m_UnsavedEditorChanges);
    std::string all = copied;
    // Only the type word, 12 characters long, is swapped, so both pastes use the same data.
    all.replace(all.find("channelnotes"), 12, "allchannelsnotes");
    rig.clipboard.text = all;
    rig.Select(20.0f, 20.0f);
    rig.Run("Paste");
    std::vector<std::pair<float, int>> pasted;
    for (const auto& n : rig.song->m_InstrumentNotes)
        if (n->m_Position.value >= 10.0f) {
            pasted.emplace_back(n->m_Position.value, n->m_Channel);
            // The volume is not carried along: the first sample was copied at 0.3 and is pasted at
            // 1.
            EXPECT_EQ(n->m_Volume, 1.0f);
        }
    EXPECT_EQ(pasted, (std::vector<std::pair<float, int>>{
                          {10.0f, 7}, {10.5f, 7}, {11.0f, 7}, {20.0f, 2}, {20.5f, 3}, {21.0f, 5}}));
    // Elements without a string instrument or a channel on the 16 are skipped.
    rig.clipboard.text = R"({"data":[{"channel":0,"instrument":3,"position":0},{"channel":40,"instrument":"clicks","position":0},
        {"instrument":"clicks","position":0},{"channel":1,"instrument":"nothing here","position":0.5}],"type":"allchannelsnotes"})";
    // An instrument name the song does not know is pasted as the stop instrument, so that has to
    // exist before the paste.
    rig.game->m_StopInstrument = std::make_unique<Instrument>("stop", "", nullptr, true);
    rig.Select(30.0f, 30.0f);
    rig.Run("Paste");
    // Four placed by hand, three from each of the two good pastes and one from the last list,
    // whose other three elements are skipped.
    ASSERT_EQ(rig.song->m_InstrumentNotes.size(), 11u);
    EXPECT_EQ(rig.song->m_InstrumentNotes.back()->m_Instrument, rig.game->m_StopInstrument.get());
}

// The fuzz input: a sample pasted at beat 1e300 sits at the highest beat. Played,
// the song would end there and the lane guides walk out to it block by block;
// it is kept, and left unplayed.
TEST(SongEditorClipboard, ASamplePastedAtTheLargestBeatIsKeptButNotPlayed) {
    SongEditorRig rig;
    Instrument* clicks = rig.AddInstrument("clicks", 1.0f);
    rig.Place(clicks, 4.0f);
    rig.Select(1.5f, 1.5f);
    rig.clipboard.text = R"({"type":"channelnotes","data":[{"instrument":"clicks","channel":0,"position":1e300}]})";
    // Opened before the paste, since the warning is logged while the commands are generated.
    testsupport::LogCapture log;
    rig.Run("Paste");
    EXPECT_EQ(rig.LastSpoken(), "pasted samples\n");
    ASSERT_EQ(rig.song->m_InstrumentNotes.size(), 2u);
    EXPECT_GT(rig.song->m_InstrumentNotes[1]->m_Position.value, 2.0e9f);
    // The song ends with the sample at beat 4 (4 s at 60 BPM, then 1 s of sound).
    EXPECT_EQ(rig.game->m_MusicEndSample, 5 * 44100);
    EXPECT_LE(rig.game->m_SongEndSample.Load(), 5 * 44100);
    for (const MagicLineEntry& e : rig.game->m_MagicLines[0]) EXPECT_LE(e.end, 5 * 44100);
    EXPECT_NE(log.Text().find("Note generation: 1 placed sample(s) start beyond the longest song the game plays"),
              std::string::npos);
    // Inserted there by hand, it does not stretch the song either.
    const int64_t end = rig.game->m_SongEndSample.Load();
    // Takes the far sample off again; it is last because the list is sorted by position. That
    // leaves one, and the insert below makes it two.
    rig.song->m_InstrumentNotes.pop_back();
    rig.editor->InsertSample(false, 3.0e9f);
    EXPECT_EQ(rig.song->m_InstrumentNotes.size(), 2u);
    EXPECT_EQ(rig.game->m_SongEndSample.Load(), end);
    // An end past the longest song is clamped to it.
    EXPECT_EQ(PlayableEnd(kLongestSongSamples + 1, "song end"), kLongestSongSamples);
    EXPECT_EQ(PlayableEnd(kLongestSongSamples, "song end"), kLongestSongSamples);
}

// A bare number is a value for the selected parameter and means nothing among the notes. The first
// paste runs in the note editor and must leave the speed changes alone.
TEST(SongEditorClipboard, NumberGoesToTheParameterEditorOnly) {
    SongEditorRig rig;
    auto& nodes = rig.entry->m_GameSpeedChanges.m_Timeline.m_Nodes;
    const size_t before = nodes.size();
    rig.clipboard.text = "0.5";
    rig.Run("Paste");
    EXPECT_EQ(nodes.size(), before);
    rig.editor->m_EditorMode = 1;
    // Columns are kept separately for each mode, and the rig's Columns sets slot 0 only, so slot 1
    // is written directly.
    rig.editor->m_SelectedColumn[1] = 1;
    rig.editor->m_AnchorColumn[1] = 1;
    rig.Select(2.0f, 2.0f);
    rig.Run("Paste");
    ASSERT_EQ(nodes.size(), before + 1);
    EXPECT_EQ(nodes.back().m_Value, 0.5f);
    EXPECT_EQ(nodes.back().m_Position.value, 2.0f);
}

// ---- Overlay texts and the difficulty graph ----

TEST(SongEditorOverlay, AnnotationsShareALine) {
    SongEditorRig rig;
    rig.entry->m_BPMChanges.m_Timeline.SetValue(Position(2.5f), 140.0f, 0);
    rig.entry->m_Pauses.m_Timeline.SetValue(Position(2.5f), 1.0f, 0);
    rig.game->m_Track->m_CameraXPositionFollowsTrackCenter.m_Timeline.SetValue(Position(2.5f), true, 0);
    rig.entry->m_GameSpeedChanges.m_Timeline.SetValue(Position(2.5f), 2.0f, 0);
    rig.song->RebuildTempoMap();
    std::vector<std::string> lines;
    for (const auto& [y, text] : rig.editor->AnnotationLines(0)) lines.push_back(text);
    // The song's own nodes at 0 share a line too.
    EXPECT_EQ(lines, (std::vector<std::string>{"0: BPM:60 ScrollRate:1 Cam Follows Center:1",
                                               "2 1/2: BPM:140 ScrollRate:2 Pause:1 Cam Follows Center:1"}));
    rig.entry->m_EndOfTrackPosition = Position(3.0f);
    EXPECT_EQ(rig.editor->AnnotationLines(0).back().second, "3:  -- END --");
}

TEST(SongEditorOverlay, DifficultyGraphColumns) {
    // The tallest column's colour against the song's rating: peak minus rating.
    struct Case {
        float above;
        sf::Color color;
    };
    const Case cases[] = {{20.0f, sf::Color(255, 0, 0)},
                          {10.0f, sf::Color(255, 136, 136)},
                          {0.0f, sf::Color::White},
                          {-10.0f, sf::Color(204, 255, 204)}};
    for (const Case& c : cases) {
        SongEditorRig rig;
        rig.game->m_LayoutWidth = 1152;
        // With 100 s of song each of the 100 columns covers one second.
        rig.game->m_SongEndSample = 100 * 44100;
        // Dense notes in the middle of the song, none elsewhere, over a sound that lasts the song.
        rig.Place(rig.AddInstrument("pad", 100.0f), 0.0f);
        // Eighth-beat steps from 48 put the last of the 80 notes at 48 + 79 x 0.125 = 57.875.
        for (int i = 0; i < 80; ++i) rig.AddButton(i % 4, 48.0f + 0.125f * static_cast<float>(i), 0);
        rig.Run("Refresh Difficulty Graph");
        std::string shown;
        for (const std::string& m : rig.Messages())
            if (m.rfind("peak difficulty: ", 0) == 0) shown = m;
        ASSERT_FALSE(shown.empty());
        // The prefix "peak difficulty: " is 17 characters long, and the number follows it.
        const float peak = std::stof(shown.substr(17));
        ASSERT_GT(peak, 1.0f);
        // The first refresh is only there to learn the peak. The rating is then set so that peak
        // minus rating equals `above`, and the second refresh colours the columns against it.
        for (auto& rating : rig.entry->m_RatingOverride) rating = peak - c.above;
        rig.Run("Refresh Difficulty Graph");
        const sf::VertexArray& graph = *rig.editor->m_DifficultyGraph;
        // Two vertices a column: the even index is its foot and the odd one its top.
        ASSERT_EQ(graph.getVertexCount(), 200u);
        const float x0 = 64.0f + 0.3f * 1152.0f;
        EXPECT_FLOAT_EQ(graph[0].position.x, x0);
        // The last column starts at 99 hundredths of the graph's width: 409.6 + 806.4 x 0.99 =
        // 1207.936.
        EXPECT_FLOAT_EQ(graph[2 * 99].position.x, x0 + 0.7f * 1152.0f * 0.99f);
        // Silent columns lie flat on the bottom edge; the tallest reaches the band's top.
        EXPECT_FLOAT_EQ(graph[0].position.y, 720.0f);
        EXPECT_FLOAT_EQ(graph[1].position.y, 720.0f);
        size_t tallest = 0;
        for (size_t i = 0; i < 100; ++i)
            if (graph[2 * i + 1].position.y < graph[2 * tallest + 1].position.y) tallest = i;
        // The band is 720 - 648 = 72 pixels high, a tenth of the window, and the peak fills it
        // whatever its value.
        EXPECT_FLOAT_EQ(graph[2 * tallest + 1].position.y, 648.0f);
        EXPECT_EQ(graph[2 * tallest].color, c.color) << c.above;
        EXPECT_EQ(graph[2 * tallest + 1].color, c.color) << c.above;
    }
    // No notes: every column at the 0.01 floor's zero height.
    SongEditorRig rig;
    rig.Run("Refresh Difficulty Graph");
    EXPECT_EQ(rig.Messages().back(), "peak difficulty: 0.01");
}

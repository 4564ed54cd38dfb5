/*
 * Checks the mixer's bookkeeping to the frame: how notes get into voices, how the song clock and
 * command cursor move, how events are applied and echoed, and what pan, loop and release do to the
 * samples. Notes arrive by two routes, straight through g_NoteQueue or inside song commands given
 * to HandOver, which play once MakeCurrent has set the song. Where block size or the pause flag
 * matters, the tests call g_AudioCallbacks[2] themselves with a length in bytes, 8 to a stereo
 * frame. Two of the later tests render one scene along different code paths and demand identical
 * floats, and the last runs the mixer on a second thread.
 */
#include "audio/MixerTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "audio/AudioPositionRecord.h"
#include "audio/MixerPath.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "support/LogCapture.h"

namespace {

// One step of a 16-bit sample in the float output.
constexpr float kUnit = 1.0f / 32768.0f;

using MixerTest = MixerHarness;

}  // namespace

TEST_F(MixerTest, AStartNowNoteIntoAReleasingSlotPlaysFromItsStartAtFullLevel) {
    m_Game->m_GameMode = 1;  // the cue bus is heard
    Instrument* fading = Constant("fading", 1000, 3000);
    fading->m_ReleaseSeconds = 0.5f;
    SongNote first = CueNote(fading, 3);
    // The note ends at 10 and its release lasts 0.5 s, 22050 frames, so after 50 frames the voice
    // is still fading when the next note comes for its slot.
    first.m_End = 10;
    g_NoteQueue.enqueue(first);
    Mix(50);
    ASSERT_TRUE(Voice(3).m_Releasing);

    // Sample i of a ramp holds the value i, so the output shows which frame was read. A kept play
    // position would start the values near 50, and a kept release would scale them down.
    Instrument* fresh = Ramp("fresh", 1000);
    g_NoteQueue.enqueue(CueNote(fresh, 3));
    const auto out = Mix(3);
    EXPECT_FALSE(Voice(3).m_Releasing);
    EXPECT_EQ(Voice(3).m_PlayPosition, 3);
    // Frames 0, 1 and 2 of the new note, not faded.
    for (int f = 0; f < 3; ++f) EXPECT_NEAR(out[2 * f], f * kUnit, 1e-7f) << f;
}

TEST_F(MixerTest, TwoCommandsDueInOneFrameStartOnConsecutiveFrames) {
    Instrument* a = Constant("a", 100000, 100);
    Instrument* b = Constant("b", 100000, 100);
    std::vector<std::unique_ptr<SongCommand>> commands;
    // Both commands are due at 10, but the second one waits a frame. Of the 100 frames mixed, the
    // first note gets 100 - 10 = 90 and the second 100 - 11 = 89.
    commands.push_back(Command(10, {Note(a, 0)}));
    commands.push_back(Command(10, {Note(b, 1)}));
    HandOver(std::move(commands));
    MakeCurrent(m_Song.get());
    Mix(100);
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), 100);
    EXPECT_EQ(m_Game->m_MixedFrames.load(), 100);
    EXPECT_EQ(m_Game->m_CommandCursor.load(), 2);
    EXPECT_EQ(Voice(0).m_PlayPosition, 90);
    EXPECT_EQ(Voice(1).m_PlayPosition, 89);
}

TEST_F(MixerTest, WithoutASongQueuedVoicesPlayAndTheClockStays) {
    // A start value other than 0 shows that the clock is left alone, not reset. There is no
    // MakeCurrent call here, so the voice moves on by 100 frames while both counters stay.
    m_Game->m_SongSamplePosition = 500;
    HandOver({});
    g_NoteQueue.enqueue(CueNote(Constant("blip", 1000, 100), 2));
    Mix(100);
    EXPECT_EQ(Voice(2).m_PlayPosition, 100);
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), 500);
    EXPECT_EQ(m_Game->m_MixedFrames.load(), 0);
}

TEST_F(MixerTest, EventsAreAppliedAndEchoed) {
    Instrument* shared = Constant("shared", 100000, 100);
    // One instrument sounds in three slots, to show that Event_StopInstrument takes it out of the
    // first of them only: slot 4 goes, 7 and 9 play on.
    for (int slot : {4, 7, 9}) g_NoteQueue.enqueue(CueNote(shared, slot));
    Mix(1);
    const AudioThreadEvent stop(Event_StopInstrument, shared);
    Send(stop);
    Mix(1);
    EXPECT_EQ(Voice(4).m_Instrument, nullptr);
    EXPECT_EQ(Voice(7).m_Instrument, shared);
    EXPECT_EQ(Voice(9).m_Instrument, shared);

    // Without a song, stopping the song only clears the voices.
    m_Game->m_CommandCursor = 5;
    const AudioThreadEvent stopSong(Event_StopSong, nullptr);
    // An event for a slot that does not exist changes no voice but is still echoed, so a sender
    // that waits for its id gets it.
    const AudioThreadEvent clearVoice(Event_ClearVoice, 99);  // no such slot
    Send(stopSong);
    Send(clearVoice);
    Mix(1);
    EXPECT_EQ(Voice(7).m_Instrument, nullptr);
    EXPECT_EQ(Voice(9).m_Instrument, nullptr);
    EXPECT_EQ(m_Game->m_CommandCursor.load(), 5);
    // Echoes come back in the order in which the events were sent.
    EXPECT_EQ(Echoes(), (std::vector<int32_t>{stop.m_Id, stopSong.m_Id, clearVoice.m_Id}));

    // With a song the cursor moves past its first list.
    m_Song->m_PlayerCommands[0].push_back(Command(0, {}));
    m_Song->m_PlayerCommands[0].push_back(Command(1, {}));
    MakeCurrent(m_Song.get());
    Send(AudioThreadEvent(Event_StopSong, nullptr));
    ApplyEvents();
    // The list holds two commands, indexes 0 and 1, and the cursor goes to 2 + 1 = 3, although it
    // stood at 5 before.
    EXPECT_EQ(m_Game->m_CommandCursor.load(), 3);
}

TEST_F(MixerTest, APausedCallAppliesEventsButMixesNothing) {
    Instrument* a = Constant("a", 100000, 100);
    std::vector<std::unique_ptr<SongCommand>> commands;
    commands.push_back(Command(0, {Note(a, 0)}));
    HandOver(std::move(commands));
    MakeCurrent(m_Song.get());
    Mix(10);
    // Takes out the echoes gathered so far, so that the check below sees only the id of the event
    // sent during the pause.
    Echoes();

    AudioPositionRecord record{1234, 5678};
    // The global points at a local record for the length of the call. The old pointer must go back
    // before the record goes out of scope.
    AudioPositionRecord* previous = g_NewestPlaybackPosition.exchange(&record);
    const AudioThreadEvent clear(Event_ClearEmptyPressVoice, nullptr);
    Send(clear);
    g_NoteQueue.enqueue(CueNote(a, 5));
    // A fill value that is not 0 tells an untouched buffer from one the callback has filled with
    // silence.
    std::vector<float> out(200, 7.0f);
    g_AudioCallbacks[2](nullptr, out.data(), 800, true);
    g_NewestPlaybackPosition.store(previous);

    EXPECT_EQ(Echoes(), std::vector<int32_t>{clear.m_Id});
    // The paused call sets the timestamp to 0 and keeps the sample position.
    EXPECT_EQ(record.timestampMicroseconds, 0);
    EXPECT_EQ(record.samplePosition, 1234);
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), 10);
    EXPECT_EQ(m_Game->m_MixedFrames.load(), 10);
    EXPECT_EQ(Voice(0).m_PlayPosition, 10);
    EXPECT_EQ(Voice(5).m_Instrument, nullptr);  // the queued note waits
    for (float v : out) ASSERT_EQ(v, 7.0f);
}

TEST_F(MixerTest, PanAndLoopArithmetic) {
    m_Game->m_GameMode = 1;
    struct Case {
        const char* name;
        float pan;
        float left, right;
    };
    // Pan lowers only the side it moves away from: half left keeps the left at 1.0 and brings the
    // right to 1 - 0.5 = 0.5. In the centre both sides are at full level.
    const Case cases[] = {{"centre", 0.0f, 1.0f, 1.0f}, {"left", -1.0f, 1.0f, 0.0f}, {"half left", -0.5f, 1.0f, 0.5f},
                          {"right", 1.0f, 0.0f, 1.0f}};
    Instrument* steady = Constant("steady", 1000, 1000);
    for (const Case& c : cases) {
        SongNote n = CueNote(steady, 0);
        n.m_Pan = c.pan;
        g_NoteQueue.enqueue(n);
        const auto out = Mix(1);
        EXPECT_NEAR(out[0], c.left * 1000 * kUnit, 1e-7f) << c.name;
        EXPECT_NEAR(out[1], c.right * 1000 * kUnit, 1e-7f) << c.name;
    }

    // A slide with no hold length runs over 7350 read frames.
    Instrument* longOne = Constant("long", 20000, 1000);
    SongNote slide = CueNote(longOne, 0);
    slide.m_Pan = -1.0f;
    slide.m_PanEnd = 1.0f;
    slide.m_PanSlide = true;
    g_NoteQueue.enqueue(slide);
    // One frame more than the slide's length, so that its end point at frame 7350 is in the
    // output. Halfway, at frame 3675, the pan is -1 + 2 * 3675 / 7350 = 0.
    const auto out = Mix(7351);
    EXPECT_NEAR(out[1], 0.0f, 1e-7f);                                    // frame 0: all left
    EXPECT_NEAR(out[2 * 3675], 1000 * kUnit, 1e-7f);                     // halfway: centre
    EXPECT_NEAR(out[2 * 3675 + 1], 1000 * kUnit, 1e-7f);
    EXPECT_NEAR(out[2 * 7350], 0.0f, 1e-7f);                             // the end: all right
    EXPECT_NEAR(out[2 * 7350 + 1], 1000 * kUnit, 1e-7f);

    // Loop points 100 and 200: 100..200 forwards, then 199..101 back, and again.
    Instrument* looped = Ramp("looped", 1000);
    looped->m_Loop = true;
    looped->m_LoopStart = 100;
    looped->m_LoopEnd = 200;
    g_NoteQueue.enqueue(CueNote(looped, 0));
    const auto loop = Mix(500);
    std::vector<int> read;
    // Dividing by the unit gives back the ramp's value, which is the index of the frame read;
    // rounding removes the float error.
    for (int f = 0; f < 500; ++f) read.push_back(static_cast<int>(std::lround(loop[2 * f] / kUnit)));
    for (int f = 0; f <= 200; ++f) EXPECT_EQ(read[f], f) << f;
    // Frame 201 reads 400 - 201 = 199 and frame 299 reads 101. The turning points are read once
    // per turn, not twice, so a full swing between 100 and 200 takes 200 frames.
    for (int f = 201; f < 300; ++f) EXPECT_EQ(read[f], 400 - f) << f;
    EXPECT_EQ(read[300], 100);
    EXPECT_EQ(read[301], 101);
}

TEST_F(MixerTest, MissingSampleDataAndOutOfRangeReads) {
    // Three kinds of missing data: an instrument without a sample is taken out of its voice and
    // flagged, a sample without data plays on as silence, and a read before the sample's start
    // gives 0.
    auto sampleless = std::make_unique<Instrument>("none", "none.wav", nullptr, true);
    g_NoteQueue.enqueue(CueNote(sampleless.get(), 1));
    Instrument* empty = MakeInstrument(
        "empty", 1, [](uint32_t) { return 0; }, [](uint32_t) { return 0; });
    empty->m_Sample->m_Data.reset();
    empty->m_Sample->m_FrameCount = 50;
    g_NoteQueue.enqueue(CueNote(empty, 2));
    m_Game->m_GameMode = 1;
    Instrument* shifted = Constant("shifted", 100, 500);
    // The offset is added to the play position: frame 0 reads -3 and frame 3 reads 0, the first
    // value heard. Since the output is the sum of the voices, the check at the end also shows that
    // slots 1 and 2 add nothing.
    shifted->m_Sample->m_OffsetFrames = -3;
    g_NoteQueue.enqueue(CueNote(shifted, 3));
    const auto out = Mix(5);
    EXPECT_EQ(Voice(1).m_Instrument, nullptr);
    EXPECT_TRUE(Voice(1).m_SampleMissing);
    EXPECT_EQ(Voice(2).m_PlayPosition, 5);
    // The first three reads fall before the sample.
    for (int f = 0; f < 5; ++f) EXPECT_NEAR(out[2 * f], f < 3 ? 0.0f : 500 * kUnit, 1e-7f) << f;
}

TEST_F(MixerTest, RetiringHandsTheInstrumentOverOnce) {
    Instrument* old = Constant("old", 100000, 100);
    g_NoteQueue.enqueue(CueNote(old, 0));
    g_NoteQueue.enqueue(CueNote(old, 8));
    Mix(1);
    // The retiring note names slot 0, yet the instrument has to leave slot 8 as well: a voice that
    // kept it would read it after its deletion.
    SongNote retire = Note(old, 0);
    retire.m_RetireInstrument = true;
    g_NoteQueue.enqueue(retire);
    Mix(1);
    EXPECT_EQ(Voice(0).m_Instrument, nullptr);
    EXPECT_EQ(Voice(8).m_Instrument, nullptr);
    EXPECT_TRUE(old->m_Retired);

    testsupport::LogCapture log;
    // Both notes come too late, one to play the retired instrument and one to retire it again.
    // They leave two log lines, not one for every frame mixed.
    g_NoteQueue.enqueue(CueNote(old, 4));
    g_NoteQueue.enqueue(retire);
    Mix(10);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "the thing happened - note being deleted is is being played"), 2);
    EXPECT_EQ(Voice(4).m_PlayPosition, 0);  // never mixed
    Instrument* handed = nullptr;
    ASSERT_TRUE(g_InstrumentsToDelete.try_dequeue(handed));
    EXPECT_EQ(handed, old);
    // A second entry in the queue would have the same instrument deleted twice.
    EXPECT_FALSE(g_InstrumentsToDelete.try_dequeue(handed));
}

TEST_F(MixerTest, NotesForSlotsOutsideTheVoicesAreSkipped) {
    Instrument* a = Constant("a", 1000, 100);
    // The slots just below and just above the valid range, first through the queue and then
    // through a command. In the command the good note for slot 5 comes last, so skipping a bad
    // note must not end the list.
    for (int slot : {-1, 64}) g_NoteQueue.enqueue(CueNote(a, slot));
    std::vector<std::unique_ptr<SongCommand>> commands;
    commands.push_back(Command(0, {Note(a, -1), Note(a, 64), Note(a, 5)}));
    HandOver(std::move(commands));
    MakeCurrent(m_Song.get());
    Mix(10);
    for (int slot = 0; slot < kMixerVoiceCount; ++slot)
        EXPECT_EQ(Voice(slot).m_Instrument, slot == 5 ? a : nullptr) << slot;
}

TEST_F(MixerTest, ANaNStaysOutOfTheLevelDisplay) {
    m_Game->m_GameMode = 1;
    // The NaN does reach the output, but the display's index must not move and the peak must stay
    // at 0 over all 100 frames.
    m_Game->m_CueGain = std::nanf("");
    g_NoteQueue.enqueue(CueNote(Constant("a", 1000, 100), 0));
    const int32_t index = g_VisualizerIndex.load();
    const auto out = Mix(100);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_EQ(g_VisualizerIndex.load(), index);
    EXPECT_EQ(g_OutputPeak.load(), 0.0f);
}

TEST_F(MixerTest, TheBlockSizeDoesNotChangeTheMix) {
    // Commands due inside blocks (two within one frame), and voices that loop,
    // release, clip, pan, slide and read at another rate; with no setting, and
    // with every setting of the music's sum and an effect under water (blocks of
    // one frame take the frame-by-frame steps, longer ones the wide ones).
    Campaign airCampaign;
    airCampaign.m_EnableAirSupply = true;
    SoundEffect effect;
    effect.m_Data.reset(new uint32_t[1500]);
    // Multiplying by 0x10001 copies the 16-bit value into both halves of the word, so both sides
    // of the effect are equal. The largest value is 89 * 300 = 26700, which still fits a signed
    // 16-bit sample.
    for (uint32_t i = 0; i < 1500; ++i) effect.m_Data[i] = static_cast<uint16_t>(i % 90 * 300) * 0x10001u;
    effect.m_FrameCount = 1500;
    bool everySetting = false;
    Instrument* ramp = Ramp("ramp", 3000);
    Instrument* loud = Constant("loud", 3000, 30000);
    Instrument* looped = Ramp("looped", 3000);
    looped->m_Loop = true;
    looped->m_LoopStart = 40;
    looped->m_LoopEnd = 90;
    Instrument* fading = Constant("fading", 3000, 2000);
    // A release of about 88 frames, short enough to run out within the 2000 frames mixed.
    fading->m_ReleaseSeconds = 0.002f;
    auto mixWithBlocks = [&](size_t block) {
        m_Game = std::make_unique<Game>();
        // The assignment above deletes the game that g_Game pointed to, so the global has to
        // follow before anything mixes.
        g_Game = m_Game.get();
        ResetMixerGlobals();
        m_Game->m_MasterVolume = 1.0f;
        if (everySetting) {
            m_Game->m_MusicBalance = 0.4f;
            m_Game->m_BeatDucking = true;
            m_Game->m_CurrentCampaign = &airCampaign;
            m_Game->m_PlayerRigs[0].m_SubmergedGauge = 0.6f;
            m_Game->m_PlayerRigs[0].m_BoostGauge = 0.3f;
            m_Game->m_Underwater = true;
            SoundEffectPlayer::Get().PlayEffect(&effect, -1, 0.7f, 0, 1.0f, 0.2f);
        }
        SongNote clipped = Note(loud, 1);
        // 30000 * 1.7 = 51000 is beyond the 16-bit range, so this voice clips.
        clipped.m_Volume = 1.7f;
        clipped.m_Pan = 0.3f;
        SongNote fast = Note(ramp, 2);
        // At this rate the ramp's 3000 frames last 2000, so the voice that starts at 37 sounds to
        // the end of the mix.
        fast.m_Rate = 1.5f;
        SongNote slide = Note(ramp, 3);
        slide.m_PanSlide = true;
        slide.m_Pan = -1.0f;
        slide.m_PanEnd = 1.0f;
        slide.m_HoldLength = 500;
        SongNote released = Note(fading, 4);
        released.m_End = 150;
        std::vector<std::unique_ptr<SongCommand>> commands;
        commands.push_back(Command(0, {Note(looped, 0)}));
        commands.push_back(Command(37, {clipped, fast}));
        // Two commands at 37, so the slide starts at 38. With blocks of 37 the first of them falls
        // on the first frame of a block, with blocks of 100 it falls inside one.
        commands.push_back(Command(37, {slide}));
        // The ramp takes slot 0 over from the looped voice while that is still playing.
        commands.push_back(Command(250, {released, Note(ramp, 0)}));
        // The last frame of a block of 100.
        commands.push_back(Command(599, {Note(loud, 5)}));
        HandOver(std::move(commands));
        MakeCurrent(m_Song.get());
        std::vector<float> out(2000 * 2);
        for (size_t done = 0; done < 2000; done += block) {
            // 2000 is not a multiple of 37: after 54 blocks, 1998 frames, a last block of 2
            // remains.
            const size_t n = std::min(block, 2000 - done);
            g_AudioCallbacks[2](nullptr, out.data() + 2 * done, static_cast<uint32_t>(8 * n), false);
        }
        EXPECT_EQ(m_Game->m_SongSamplePosition.load(), 2000);
        EXPECT_EQ(m_Game->m_CommandCursor.load(), 5);
        m_Game->m_CurrentCampaign = nullptr;
        return out;
    };
    for (bool settings : {false, true}) {
        everySetting = settings;
        const auto byFrame = mixWithBlocks(1);
        // The floats are compared exactly, with no tolerance, so a change in the order of the
        // additions can already fail here.
        for (size_t block : {100u, 37u}) EXPECT_EQ(mixWithBlocks(block), byFrame) << block << " " << settings;
    }
}

TEST_F(MixerTest, TheWideVoiceAddsGiveTheFrameByFrameSums) {
    // A pan slide that stays where it starts is mixed frame by frame through the
    // one-frame arithmetic; the same voice with a steady pan goes through the
    // wide loops, the widest the processor has and the AVX2 loop alone. Gains inside 0..1, above 1 (clipping) and below 0, panned and
    // not, all voices at once, in runs of 125 frames that leave a tail for every
    // loop width.
    Instrument* noise = MakeInstrument(
        "noise", 4000, [](uint32_t i) { return static_cast<int>(i * 7919u % 65536u) - 32768; },
        [](uint32_t i) { return 32767 - static_cast<int>(i * 104729u % 65536u); });
    const std::pair<float, float> voices[] = {{0.37f, 0.0f}, {1.0f, -0.3f}, {1.7f, 0.0f},  {1.7f, 0.6f},
                                              {-0.8f, 0.0f}, {-2.5f, -1.0f}, {0.05f, 1.0f}};
    auto mix = [&](bool slide) {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        ResetMixerGlobals();
        m_Game->m_MasterVolume = 1.0f;
        int slot = 0;
        for (const auto& [volume, pan] : voices) {
            SongNote n = Note(noise, slot++);
            n.m_Volume = volume;
            n.m_Pan = pan;
            n.m_PanEnd = pan;
            n.m_PanSlide = slide;
            // Starts the seven voices from the queue, with no song or command needed.
            n.m_StartNow = true;
            g_NoteQueue.enqueue(n);
        }
        std::vector<float> out(1000 * 2);
        for (size_t done = 0; done < 1000; done += 125)
            g_AudioCallbacks[2](nullptr, out.data() + 2 * done, 125 * 8, false);
        return out;
    };
    const auto wide = mix(false);
    LimitMixerToAvx2(true);
    const auto narrower = mix(false);
    // The limit is a global switch. It has to be off again before the next mix, and for the tests
    // that follow.
    LimitMixerToAvx2(false);
    const auto byFrame = mix(true);
    EXPECT_EQ(wide, byFrame);
    EXPECT_EQ(narrower, byFrame);
    // Three silent mixes would be equal too.
    EXPECT_NE(wide, std::vector<float>(wide.size(), 0.0f));
}

TEST_F(MixerTest, AVolumeSetWhileTheMixerStartsNotesInTheVoiceStaysWhole) {
    // The main thread sets a voice's volume (a fading player) while the audio
    // thread starts notes over the same voice.
    Instrument* tone = Constant("tone", 100000, 1000);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load()) Mix(100);
    });
    // Many rounds, so that the two writers of the volume meet often. Which one comes last is open.
    for (int i = 0; i < 2000; ++i) {
        SongNote note = CueNote(tone, 5);
        note.m_Volume = 0.5f;
        g_NoteQueue.enqueue(note);
        m_Game->SetPlayerValue(5, 0.25f);
    }
    done = true;
    // The voice is read only after the audio thread has ended, so the read itself cannot race.
    audio.join();
    const float volume = Voice(5).m_Volume;
    // Both volumes are exact in binary, so == is right here. A torn or blended value matches
    // neither.
    EXPECT_TRUE(volume == 0.5f || volume == 0.25f) << volume;
}

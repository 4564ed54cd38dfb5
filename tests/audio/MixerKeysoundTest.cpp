#include "audio/MixerTestSupport.h"

namespace {

// One rig, no editor, a keysound of column 0 due at sample 1000, the device
// buffer 100 frames: an unhit keysound goes quiet more than 400 samples late.
class MixerKeysoundTest : public MixerHarness {
protected:
    void SetUp() override {
        MixerHarness::SetUp();
        m_Game->m_OutputBufferFrames = 100;
        m_Key = Constant("key", 100000, 100, false);
        m_Key->m_KeySound = true;
        SongNote n = Note(m_Key, 0);
        n.m_ButtonType = 0;
        std::vector<std::unique_ptr<SongCommand>> commands;
        commands.push_back(Command(1000, {n}));
        HandOver(std::move(commands));
        MakeCurrent(m_Song.get());
    }
    // The player's hit of the keysound, as judgement posts it.
    void Hit(int judgement) {
        SongNote n = Note(m_Key, 0);
        n.m_ButtonType = 0;
        n.m_NoteTime = 1000;
        n.m_Judgement = judgement;
        n.m_Hit = true;
        g_NoteQueue.enqueue(n);
    }
    Instrument* m_Key = nullptr;
};

}  // namespace

TEST_F(MixerKeysoundTest, AnUnhitKeysoundGoesQuietAndAHitResumesIt) {
    struct Case {
        int adjustmentMs;
        int64_t silencedAfter;  // song position at which it was silenced
    };
    for (const Case& c : {Case{0, 1401}, Case{-10, 1401 + 441}, Case{25, 1401}}) {
        TearDown();
        SetUp();
        m_Game->m_ButtonTimingAdjustmentMS = c.adjustmentMs;
        Mix(c.silencedAfter - 1);
        EXPECT_FALSE(Voice(0).m_MissedMute) << c.adjustmentMs;
        Mix(1);
        EXPECT_TRUE(Voice(0).m_MissedMute) << c.adjustmentMs;
        const int64_t frozen = Voice(0).m_PlayPosition;
        EXPECT_EQ(frozen, c.silencedAfter - 1 - 1000) << c.adjustmentMs;
        Mix(300);
        EXPECT_EQ(Voice(0).m_PlayPosition, frozen);

        // A miss leaves it quiet; a hit judged otherwise resumes it where it stood.
        Hit(5);
        Mix(10);
        EXPECT_TRUE(Voice(0).m_MissedMute);
        Hit(2);
        Mix(10);
        EXPECT_FALSE(Voice(0).m_MissedMute);
        EXPECT_EQ(Voice(0).m_PlayPosition, frozen + 10) << c.adjustmentMs;
    }
}

TEST_F(MixerKeysoundTest, AnEarlyHitStartsAtOnceAndItsCommandLeavesItBe) {
    Mix(500);
    Hit(3);
    Mix(600);  // the command comes due at 1000
    EXPECT_EQ(Voice(0).m_Instrument, m_Key);
    EXPECT_EQ(Voice(0).m_PlayPosition, 600);
    EXPECT_EQ(m_Game->m_CommandCursor.load(), 1);
}

TEST_F(MixerKeysoundTest, ALateHitIsDropped) {
    Mix(1200);
    Voice(0).m_Instrument = nullptr;
    Hit(1);
    Mix(10);
    EXPECT_EQ(Voice(0).m_Instrument, nullptr);
}

TEST_F(MixerKeysoundTest, InExclusiveModeAnUnhitKeysoundNeverSounds) {
    m_Game->m_AudioMode = 0;
    Mix(3000);
    EXPECT_EQ(m_Game->m_CommandCursor.load(), 1);
    EXPECT_EQ(Voice(0).m_Instrument, nullptr);
    // A hit plays it.
    Hit(1);
    Mix(10);
    EXPECT_EQ(Voice(0).m_Instrument, m_Key);
    EXPECT_EQ(Voice(0).m_PlayPosition, 10);
}

// A playable note whose instrument is no keysound is a slice of the music: it
// sounds at its time whether or not anyone hits it, in either audio mode. Only
// a keysound waits for its hit in exclusive mode.
TEST_F(MixerKeysoundTest, APlayableSliceOfMusicSoundsOnTimeInBothModes) {
    struct Case {
        const char* name;
        int audioMode;
        bool keySound;
        bool sounding;  // 200 frames after its time, nobody having hit it
    };
    const Case cases[] = {
        {"exclusive, music slice", 0, false, true},
        {"exclusive, keysound", 0, true, false},
        {"shared, music slice", 1, false, true},
        {"shared, keysound (not yet silenced)", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_Game->m_AudioMode = c.audioMode;
        m_Key->m_KeySound = c.keySound;
        Mix(1200);
        EXPECT_EQ(m_Game->m_CommandCursor.load(), 1);
        EXPECT_EQ(Voice(0).m_Instrument == m_Key && !Voice(0).m_MissedMute, c.sounding);
        if (c.sounding) EXPECT_EQ(Voice(0).m_PlayPosition, 200);
    }
}

/*
 * Checks how the game derives song time from the newest published audio position, and how timing
 * offsets, beat conversions and game speed follow from its settings. The fixture runs the game on
 * a fake clock and publishes a position record of its own through the global pointer. Expected
 * values are exact sample or millisecond counts, since no real time passes.
 */
#include <gtest/gtest.h>

#include "audio/AudioPositionRecord.h"
#include "campaign/MissionNode.h"
#include "core/CoreTestSupport.h"
#include "core/GameHelpers.h"
#include "ui/Screen.h"

namespace {
class BlankScreen : public Screen {
public:
    const char* GetName() const override { return "BlankScreen"; }
};
}  // namespace

namespace {

class SongTimeTest : public ::testing::Test {
protected:
    SongTimeTest() : m_Clock(1'000'000), m_Guard(&m_Clock) {}
    // The global points into this fixture, so it is cleared before the record is destroyed.
    ~SongTimeTest() override { g_NewestPlaybackPosition.store(nullptr); }

    // Fills the record before publishing its address. The one record is reused, so a later call
    // also changes what an earlier pointer shows.
    void Publish(int64_t sample, int64_t stampUs) {
        m_Record = {sample, stampUs};
        g_NewestPlaybackPosition.store(&m_Record, std::memory_order_release);
    }

    platform::FakeClock m_Clock;
    platform::ScopedClockSource m_Guard;
    ScopedGame m_Game;
    AudioPositionRecord m_Record;
};

}  // namespace

TEST_F(SongTimeTest, SongTimeFromThePublishedRecord) {
    struct Case {
        const char* what;
        bool paused;
        int64_t stored;
        int64_t sample;
        int64_t stampUs;  // game clock
        uint64_t wallUs;  // game clock now
        double gameSpeed;
        int64_t expected;
    };
    // Outside a pause the result is sample + elapsed seconds * 44100 * speed. At half speed, 0.5 s
    // to 1.5 s is one second, so 1000 + 44100 * 0.5 = 23050. A stamp of 0 means nothing was
    // published, and the sample comes back without any time added.
    const Case cases[] = {
        {"paused holds the stored position", true, 777, 50000, 1000, 3'000'000, 1.0, 777},
        {"nothing published yet", false, 0, 12345, 0, 3'000'000, 1.0, 12345},
        {"one second at full speed", false, 0, 1000, 500'000, 1'500'000, 1.0, 1000 + 44100},
        {"one second at half speed", false, 0, 1000, 500'000, 1'500'000, 0.5, 1000 + 22050},
        {"a record from just now", false, 0, 88200, 2'000'000, 2'000'000, 1.0, 88200},
    };
    for (const Case& c : cases) {
        m_Game->m_Paused = c.paused;
        m_Game->m_StoredSongPosition = c.stored;
        m_Game->m_GameSpeed = c.gameSpeed;
        Publish(c.sample, c.stampUs);
        m_Clock.SetNowUs(1'000'000 + c.wallUs);  // the game clock started at 1 s
        EXPECT_EQ(m_Game->GetSongTimeSamples(), c.expected) << c.what;
    }
}

TEST_F(SongTimeTest, OffsetsAddTheOutputLatencyOnceTheDeviceRateIsKnown) {
    struct Case {
        int audioMode;
        uint32_t frames;
        int32_t deviceRate;
        int button, draw;
        int32_t input, video;
    };
    // The latency is frames / rate, doubled in audio mode 1: 480 / 48000 is 10 ms, or 20 ms
    // doubled. It is subtracted from the button setting and added to the draw setting, so 15 and
    // -5 give -5 and 15.
    const Case cases[] = {
        {1, 480, 48000, 0, 0, -20, 20},
        {0, 480, 48000, 0, 0, -10, 10},
        {1, 480, 48000, 15, -5, -5, 15},
        // Before the output thread has told the device rate: the settings alone.
        {1, 480, 0, 7, -3, 7, -3},
        {0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        m_Game->m_AudioMode = c.audioMode;
        m_Game->m_OutputBufferFrames = c.frames;
        m_Game->m_OutputSampleRate = c.deviceRate;
        m_Game->m_ButtonTimingAdjustmentMS = c.button;
        m_Game->m_DrawTimingAdjustmentMS = c.draw;
        EXPECT_EQ(m_Game->InputOffsetWithBufferMs(), c.input) << c.audioMode << " " << c.deviceRate;
        EXPECT_EQ(m_Game->VideoOffsetWithBufferMs(), c.video) << c.audioMode << " " << c.deviceRate;
    }
}

TEST_F(SongTimeTest, ConversionsWithoutASongAreSeconds) {
    // Without a song one beat lasts one second, which is 44100 samples. Negative positions convert
    // the same way.
    EXPECT_FLOAT_EQ(m_Game->SamplesToBeats(44100), 1.0f);
    EXPECT_FLOAT_EQ(m_Game->SamplesToBeats(-22050), -0.5f);
    EXPECT_FLOAT_EQ(SecondsToBeats(2.5f), 2.5f);
    m_Game->m_SongEndSample = 44100 * 300;
    EXPECT_FLOAT_EQ(m_Game->RaceTimeFactor(), 2.0f);
}

TEST_F(SongTimeTest, GameSpeedFollowsScreenMissionAndRigs) {
    m_Game->m_GameSpeed = 0.75;
    MissionNode mission;
    m_Game->m_PlayerCars[0].m_SpeedValue = 20.0f;
    m_Game->m_PlayerCars[1].m_SpeedValue = 60.0f;

    EXPECT_DOUBLE_EQ(m_Game->CurrentGameSpeed(), 0.75);  // no mission
    t_CurrentMission = &mission;
    EXPECT_DOUBLE_EQ(m_Game->CurrentGameSpeed(), 0.75);  // no modifier 12
    // The modifier adds half the car's speed value as a percentage: 20 gives 0.10. With two
    // players the values are averaged first, (20 + 60) / 2 = 40, which gives 0.20.
    mission.m_Modifiers = {12};
    EXPECT_NEAR(m_Game->CurrentGameSpeed(), 0.75 + 0.10, 1e-6);  // half of 20 %
    m_Game->m_NumPlayers = 2;
    EXPECT_NEAR(m_Game->CurrentGameSpeed(), 0.75 + 0.20, 1e-6);  // half of the average 40 %

    // Made current the game's way, which the other threads see.
    std::unique_ptr<Screen> screen = std::make_unique<BlankScreen>();
    m_Game->SetCurrentScreen(screen);
    // A current screen sets the speed to exactly 1.0, whatever the setting and the mission say;
    // taking it away brings the mission's speed back.
    EXPECT_EQ(m_Game->CurrentGameSpeed(), 1.0);
    std::unique_ptr<Screen> none;
    m_Game->SetCurrentScreen(none);
    EXPECT_NEAR(m_Game->CurrentGameSpeed(), 0.75 + 0.20, 1e-6);
}

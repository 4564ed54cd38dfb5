// The main thread's mixer events: the wait for the echo, its time-out, stray
// echoes, and identifiers.
#include <set>
#include <thread>

#include "AudioOutputTestSupport.h"

namespace {

// Runs both sides of the event exchange on the test's own thread: the clock's sleep hook gives the
// mixer its turn while the main thread waits.
class AudioEventsTest : public FakeClockAudioHarness {
protected:
    // The mixer's pass as the output path runs it while paused: events applied and echoed.
    static void MixerPass() {
        // Room for 100 frames of two floats. The callback takes the size in bytes, here 800.
        float block[200];
        audio_callback<2>(nullptr, block, sizeof block, true);
    }
};

TEST_F(AudioEventsTest, WithoutAudioSetUpItReturnsAtOnce) {
    testsupport::LogCapture capture;
    m_Game->MainToAudioEvent(AudioThreadEvent(Event_ClearAllVoices, nullptr));
    // No sleep at all means that the wait loop was never entered.
    EXPECT_EQ(m_Clock.sleepCount, 0u);
    EXPECT_NE(capture.Text().find("\taudio not set up - not waiting for event\n"), std::string::npos);
}

TEST_F(AudioEventsTest, ALateEchoTimesOutAndTheNextCallDiscardsIt) {
    m_Game->m_AudioSetUp = true;
    // The wait for an echo needs both flags as set here; the tests before and after cover each one
    // the other way.
    m_Game->m_AudioThreadFinished = false;
    testsupport::LogCapture capture;
    m_Game->MainToAudioEvent(AudioThreadEvent(Event_StopSong, nullptr));
    // No mixer runs, so only the clock can end the wait: the call must last more than two seconds
    // of fake time.
    EXPECT_GT(m_Clock.NowMicroseconds(), 1000000u + 2000000u);
    EXPECT_EQ(DrainScreenMessages(), std::vector<std::string>{"Audio event timed out!  7"});

    // The mixer comes back and echoes the old event; the next send skips that echo.
    MixerPass();
    // The old echo is already queued when the second send begins. From here each sleep runs a
    // mixer pass, which supplies the new echo behind it.
    m_Clock.onSleep = [](uint64_t) { MixerPass(); };
    m_Game->MainToAudioEvent(AudioThreadEvent(Event_ClearAllVoices, nullptr));
    const std::string log = capture.Text();
    EXPECT_NE(log.find("\tAudio event timed out!  7\n"), std::string::npos);
    // An echo of an event that timed out is dropped silently, unlike the foreign one in the next
    // test.
    EXPECT_EQ(log.find("mismatched"), std::string::npos);
    EXPECT_TRUE(DrainScreenMessages().empty());
}

TEST_F(AudioEventsTest, AForeignEchoIsReportedAndTheWaitGoesOn) {
    m_Game->m_AudioSetUp = true;
    m_Game->m_AudioThreadFinished = false;
    // The first sleep delivers an event that the main thread never sent, later ones the real echo.
    // The lambda is mutable because it changes its own copy of first.
    m_Clock.onSleep = [this, first = true](uint64_t) mutable {
        if (first) m_Game->m_AudioToMainEvents.enqueue(AudioThreadEvent(Event_Pause, nullptr));
        else MixerPass();
        first = false;
    };
    testsupport::LogCapture capture;
    m_Game->MainToAudioEvent(AudioThreadEvent(Event_ClearAllVoices, nullptr));
    const std::string log = capture.Text();
    EXPECT_NE(log.find("\tERROR mismatched audio event?  4\n"), std::string::npos);
    EXPECT_EQ(log.find("timed out"), std::string::npos);
    EXPECT_EQ(DrainScreenMessages(), std::vector<std::string>{"mismatched audio event?  4"});
}

TEST_F(AudioEventsTest, AnAudioThreadThatHasEndedIsNotWaitedFor) {
    // Set up, but the thread failed before its first buffer.
    m_Game->m_AudioSetUp = true;
    m_Game->m_AudioThreadFinished = true;
    testsupport::LogCapture capture;
    m_Game->MainToAudioEvent(AudioThreadEvent(Event_StopSong, nullptr));
    // Allows a short delay but stays far below the two-second time-out.
    EXPECT_LT(m_Clock.NowMicroseconds(), 1000000u + 100000u);
    EXPECT_NE(capture.Text().find("\taudio thread has ended - not waiting for event\n"), std::string::npos);
    EXPECT_TRUE(DrainScreenMessages().empty());
}

TEST(AudioEventIds, RecordsBuiltOnTwoThreadsNeverShareAnId) {
    constexpr int kEach = 20000;
    std::vector<int32_t> a, b;
    auto build = [](std::vector<int32_t>& ids) {
        for (int i = 0; i < kEach; ++i) ids.push_back(AudioThreadEvent().m_Id);
    };
    // std::thread copies its arguments, so std::ref is needed for the ids to land in b.
    std::thread other(build, std::ref(b));
    build(a);
    other.join();
    std::set<int32_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    // A set drops duplicates, so one repeated id, within a thread or across both, would leave
    // fewer than 40000.
    EXPECT_EQ(all.size(), 2u * kEach);
}

}  // namespace

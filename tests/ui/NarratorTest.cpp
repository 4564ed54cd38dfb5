/*
 * Follows narration texts from the Narrate call or the stream operator, through the queue, to the
 * voice. The first tests look at the requests themselves, with a recording narrator or by emptying
 * the real queue. The NarratorRules tests put a recording voice behind a real narrator and call
 * ServiceQueue by hand, so queueing and speaking happen in a fixed order on a fake clock. The
 * shutdown test alone sets the narrator up through SetUp, which brings in its thread. The narrator
 * in use is a global instance, so tests that install their own also have to remove it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "platform/RecordingSpeech.h"
#include "platform/Time.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"

namespace {
std::vector<std::string> Spoken(const RecordingNarrator& narrator) {
    std::vector<std::string> texts;
    for (const auto& r : narrator.requests) texts.push_back(r.text);
    return texts;
}
}  // namespace

TEST(Narration, InterruptionAndTheLineBuffer) {
    ScopedGame game;
    RecordingNarrator narrator;
    game->m_Narration = 1;
    // The interruption is a request of its own, with the text "...", and comes before the line.
    // Streamed pieces are joined until a line end arrives and then go out as one interrupting
    // request, so the unfinished text below produces none.
    InterruptNarration() << "part one, " << "part two\n";
    Narrator::Get() << "no line end yet";
    EXPECT_EQ(narrator.requests, (std::vector<NarrationRequest>{{"...", true, false},
                                                                {"part one, part two\n", true, false}}));
    // Forced texts go through with narration off; plain ones do not.
    narrator.requests.clear();
    game->m_Narration = 0;
    Narrator::Get().Narrate("narration off. ", true, true, false);
    Narrator::Get().Narrate("dropped", false, false, false);
    EXPECT_EQ(Spoken(narrator), std::vector<std::string>{"narration off. "});
}

TEST(Narration, TheRealQueueHandsRequestsOverInOrder) {
    ScopedGame game;
    game->m_Narration = 1;
    // Empties the global narrator first, so that requests already waiting in it cannot mix with
    // the two below.
    Narrator::Get().TakeQueued();
    Narrator::Get().Narrate("one", false, false, true);
    Narrator::Get().Narrate("two", false, true, false);
    auto queued = Narrator::Get().TakeQueued();
    // A request keeps the text, the interrupt flag and the polite flag, in that order; the force
    // flag of Narrate is not part of it.
    EXPECT_EQ(queued, (std::vector<NarrationRequest>{{"one", false, true}, {"two", true, false}}));
    EXPECT_TRUE(Narrator::Get().TakeQueued().empty());
}

namespace {

// A narrator of its own with the recording voice, on the test clock; the test
// drives the narrator thread's rounds itself.
class NarratorRules : public ::testing::Test {
protected:
    void SetUp() override {
        Fresh();
        m_Game->m_Narration = 1;
    }
    // The global pointer is cleared while m_Narrator still exists, because the member is destroyed
    // only after TearDown.
    void TearDown() override { Narrator::SetInstance(nullptr); }

    // A new narrator with a new recording voice, installed as the global one.
    void Fresh() {
        // Assigning m_Narrator destroys the previous narrator, so the global pointer must let go
        // of it first.
        Narrator::SetInstance(nullptr);
        m_Narrator = std::make_unique<Narrator>();
        Narrator::SetInstance(m_Narrator.get());
        auto speech = std::make_unique<platform::RecordingSpeech>();
        // The narrator takes ownership of the voice on the next line. This raw pointer is kept to
        // inspect it and is valid only as long as that narrator keeps the voice.
        m_Speech = speech.get();
        m_Narrator->SetUpWithoutThread(std::move(speech));
    }

    std::vector<std::string> Spoken() const {
        std::vector<std::string> texts;
        for (const auto& u : m_Speech->spoken) texts.push_back(u.text);
        return texts;
    }

    // Order matters: the clock is in place before the game and the narrator are created, and since
    // members are destroyed in reverse, it outlives both.
    platform::FakeClock m_Clock{5'000'000};
    platform::ScopedClockSource m_ClockGuard{&m_Clock};
    ScopedGame m_Game;
    std::unique_ptr<Narrator> m_Narrator;
    platform::RecordingSpeech* m_Speech = nullptr;
};

}  // namespace

// A polite text gives way to a recent plain one: it is dropped 200 ms after it, and also after 600
// ms if the voice is still speaking. An earlier polite text does not hold it back. Forced texts
// are spoken whatever the narration setting, even when they are polite as well.
TEST_F(NarratorRules, WhatIsSpokenAndWhatIsDropped) {
    struct Step {
        int afterMs;  // game-clock time since the previous step
        const char* text;
        bool force;
        bool polite;
        bool speakingAfter;  // what the voice reports once it has the text
    };
    struct Case {
        const char* name;
        int narration;
        std::vector<Step> steps;
        std::vector<std::string> spoken;
    };
    const Case cases[] = {
        {"off: only forced", 0, {{0, "plain", false, false, false}, {10, "forced", true, false, false}}, {"forced"}},
        {"not chosen: only forced", 2, {{0, "plain", false, false, false}, {10, "forced", true, true, false}}, {"forced"}},
        {"polite 200 ms after plain", 1, {{0, "plain", false, false, false}, {200, "polite", false, true, false}}, {"plain"}},
        {"polite 200 ms after polite", 1, {{0, "a", false, true, false}, {200, "b", false, true, false}}, {"a", "b"}},
        {"polite 600 ms after plain, speech over", 1,
         {{0, "plain", false, false, false}, {600, "polite", false, true, false}}, {"plain", "polite"}},
        {"polite 600 ms after plain, still speaking", 1,
         {{0, "plain", false, false, true}, {600, "polite", false, true, true}}, {"plain"}},
        {"plain never waits", 1, {{0, "a", false, false, true}, {1, "b", false, false, true}}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        // Each case starts with a voice that has recorded nothing; only the clock runs on from the
        // case before.
        Fresh();
        m_Game->m_Narration = c.narration;
        testsupport::LogCapture log;
        for (const Step& s : c.steps) {
            m_Clock.AdvanceMs(static_cast<uint64_t>(s.afterMs));
            m_Narrator->Narrate(s.text, s.force, false, s.polite);
            // Set between the two calls on purpose: Narrate still meets the state left by the
            // previous step, and the new state is in place when ServiceQueue hands the text over.
            m_Speech->speaking = s.speakingAfter;
            m_Narrator->ServiceQueue();
        }
        EXPECT_EQ(Spoken(), c.spoken) << c.name;
        // A dropped text leaves no trace in the log.
        const std::string text = log.Text();
        EXPECT_EQ(testsupport::CountOf(text, "narrator queueing up: "), static_cast<int>(c.spoken.size())) << c.name;
    }
}

TEST_F(NarratorRules, LinesInterruptionAndBrokenText) {
    *m_Narrator << "Volume " << 7;
    m_Narrator->ServiceQueue();
    // Without a line end the pieces stay in the line buffer, so a round of the queue finds nothing
    // to speak.
    EXPECT_TRUE(m_Speech->spoken.empty());
    *m_Narrator << "\n";
    m_Narrator->Narrate("a long text", false, false, false);
    // Interrupting does not remove what is already queued: the long text is still handed over,
    // followed by "..." with the purge flag.
    m_Narrator->Interrupt();
    // Names from disk: broken bytes become U+FFFD and the thread goes on.
    m_Narrator->Narrate("caf\xC3 \xFF" "x", false, false, false);
    m_Narrator->Narrate("next", false, false, false);
    m_Narrator->ServiceQueue();
    // The \xC3 opens a two-byte character, but a space follows, so it alone is replaced and the
    // space survives. \xFF cannot occur in UTF-8 at all and gets its own U+FFFD. A streamed line
    // purges, a plain Narrate call does not.
    const std::vector<std::pair<std::string, bool>> expected = {{"Volume 7\n", true},
                                                                {"a long text", false},
                                                                {"...", true},
                                                                {"caf\xEF\xBF\xBD \xEF\xBF\xBDx", false},
                                                                {"next", false}};
    // Must stop the test on a mismatch, as the loop indexes both lists by the expected size.
    ASSERT_EQ(m_Speech->spoken.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_Speech->spoken[i].text, expected[i].first) << i;
        EXPECT_EQ(m_Speech->spoken[i].purge, expected[i].second) << i;
    }
}

// The rate is speed * 2 + 1, so speed 3 gives 7. The engine volume is 50 + 5 * volume, so 6 gives
// 80, held within 55 to 100. The cases share one narrator and depend on their order: speeds 9 and
// -1 expect the rate 9 that speed 4 left behind.
TEST_F(NarratorRules, SpeedAndVolumeReachTheVoiceMapped) {
    struct Case {
        int speed, volume;
        int rateStep, engineVolume;
    };
    const Case cases[] = {
        {0, 1, 1, 55},   {1, 2, 3, 60},  {2, 6, 5, 80},  {3, 9, 7, 95},  {4, 10, 9, 100},
        {9, 10, 9, 100},  // a speed outside 0..4 keeps the rate
        {-1, 0, 9, 55},   // volumes outside 1..10 stay within 55..100
        {0, 40, 1, 100},  {2, -30, 5, 55},
    };
    for (const Case& c : cases) {
        m_Game->m_NarrationSpeed = c.speed;
        m_Game->m_NarrationVolume = c.volume;
        m_Clock.AdvanceMs(1000);
        m_Narrator->Narrate("x", false, false, false);
        m_Narrator->ServiceQueue();
        ASSERT_FALSE(m_Speech->spoken.empty());
        EXPECT_EQ(m_Speech->spoken.back().rateStep, c.rateStep) << c.speed;
        EXPECT_EQ(m_Speech->spoken.back().volume, c.engineVolume) << c.volume;
    }
}

// A voice whose start fails is no error for the queue: the round still returns true, the voice
// gets no text and m_Speaking stays false.
TEST_F(NarratorRules, WithoutAVoiceTextsAreDroppedQuietly) {
    auto voiceless = std::make_unique<platform::RecordingSpeech>();
    voiceless->initResult = false;
    platform::RecordingSpeech* speech = voiceless.get();
    m_Narrator = std::make_unique<Narrator>();
    Narrator::SetInstance(m_Narrator.get());
    m_Narrator->SetUpWithoutThread(std::move(voiceless));
    m_Narrator->Narrate("nobody hears this", false, true, false);
    EXPECT_TRUE(m_Narrator->ServiceQueue());
    EXPECT_TRUE(speech->spoken.empty());
    EXPECT_FALSE(m_Narrator->m_Speaking.load());
}

TEST(Narration, ShutdownHandsQueuedTextsOverInOrderFirst) {
    ScopedGame game;
    game->m_Narration = 1;
    Narrator narrator;
    Narrator::SetInstance(&narrator);
    auto speech = std::make_unique<platform::RecordingSpeech>();
    std::vector<platform::RecordingSpeech::Utterance> handedOver;
    // Utterances are copied into a vector owned by the test, so they can be read after Shutdown
    // without touching the voice.
    speech->copyTo = &handedOver;
    narrator.SetUp(std::move(speech));
    std::vector<std::string> expected;
    // Each thread is joined before the next text is queued. That fixes the order to compare with,
    // and it keeps expected from growing while a thread still reads its last element.
    for (int i = 0; i < 20; ++i) {
        expected.push_back("text " + std::to_string(i));
        // From two threads, as the loading threads do.
        if (i % 2)
            std::thread([&] { narrator.Narrate(expected.back(), false, false, false); }).join();
        else
            narrator.Narrate(expected.back(), false, false, false);
    }
    // Called without waiting for the queue to drain, so texts may still be pending here; all 20
    // must reach the voice before it returns.
    narrator.Shutdown();
    Narrator::SetInstance(nullptr);
    std::vector<std::string> spoken;
    for (const auto& u : handedOver) spoken.push_back(u.text);
    EXPECT_EQ(spoken, expected);
}

TEST(Narration, FormatFixed) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Trailing zeros go only from the decimals, and a bare point goes with them: 2.0 becomes "2",
    // while 100.0 and 10.0 keep the zeros before the point. 2.25 is exact in binary and lies
    // halfway between two results; it rounds to the even digit, "2.2".
    const Case cases[] = {{1.5, 2, "1.5"}, {2.0, 2, "2"},     {100.0, 1, "100"}, {3.14159, 0, "3"},
                          {0.0, 2, "0"},   {-0.5, 2, "-0.5"}, {10.0, 0, "10"},   {2.25, 1, "2.2"}};
    for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

// A whole demo song judged through the race harness: scripted key records to
// Game::HitUpdate and the main loop's missed-note steps every iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/CommandSnapshot.h"
#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "core/Game.h"
#include "platform/NullAudioDevice.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "support/RaceHarness.h"
#include "support/TestSupport.h"

class JudgementHarness : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = testsupport::OpenDemoGame(m_Dir.Str());
        ASSERT_TRUE(m_Game);
        m_Game->m_AudioMode = 0;  // exclusive: keysounds sound only when hit
        g_JudgementWindows = JudgementWindows{};
        // The race step refreshes the windows every iteration: STRICT is the row
        // the program-load windows match.
        m_Game->m_TimingDifficulty = 0;
    }
    void TearDown() override {
        ClearParticles();
        SongNote n;
        while (g_NoteQueue.try_dequeue(n)) {
        }
        t_CurrentSong = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }
    // Mirevane at difficulty 2 for one player; true when it loaded.
    bool SetUpRace(RaceHarness& harness) {
        m_Game->m_PlayerRigs[0].m_RigLevel = 2;
        if (!harness.LoadSong("Mirevane")) return false;
        harness.SetUpRigs(1, {});
        m_Game->m_RaceEndSample = m_Game->m_SongEndSample;
        return true;
    }
    // A press and release of each note's input at its time plus `shift`, less
    // the input offset.
    std::vector<TimedKeyEvent> Presses(const Song& song, int64_t shift) const {
        std::vector<TimedKeyEvent> records;
        const int64_t offset = static_cast<int64_t>(44.1f * static_cast<float>(m_Game->InputOffsetWithBufferMs()));
        for (const auto& command : song.m_PlayerCommands[0])
            for (const SongNote& note : command->m_Notes) {
                if (note.m_ButtonType < 0 || note.m_ButtonType > 8) continue;
                const int64_t t = ScaleSamplesByPlaybackSpeed(command->m_Time) - offset + shift;
                records.push_back(RaceHarness::KeyRecord(*m_Game, note.m_ButtonType, true, t, 0));
                records.push_back(RaceHarness::KeyRecord(*m_Game, note.m_ButtonType, false, t + 2205, 0));
            }
        return records;
    }
    static int64_t LastNote(const Song& song) {
        int64_t last = 0;
        for (const auto& command : song.m_PlayerCommands[0])
            if (command->m_NoteCount > 0) last = command->m_Time;
        return last;
    }

    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
};

TEST_F(JudgementHarness, ADemoSongPressedOnTimeEarlyOrNotAtAll) {
    struct Case {
        const char* name;
        bool press;
        int64_t shift;
    };
    const Case cases[] = {{"on time", true, 0}, {"0.023 s early", true, -1014}, {"no presses", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceHarness harness(*m_Game);
        ASSERT_TRUE(SetUpRace(harness));
        const Song& song = *harness.GetSong();
        Car& rig = *harness.Players()[0];
        const JudgementCounts& j = rig.m_Judgements;
        ASSERT_GT(j.m_Notes, 0);
        ASSERT_EQ(j.m_Holds, 0);
        if (c.press) harness.ScriptKeys(Presses(song, c.shift));
        // Notes judged in iterations that began with health left, and the
        // counted misses among them.
        int judgedWithHealth = 0;
        int missedWithHealth = 0;
        auto judged = [&] {
            int n = 0;
            for (const auto& command : song.m_PlayerCommands[0])
                for (const SongNote& note : command->m_Notes) n += note.m_Hit || note.m_Missed;
            return n;
        };
        const int64_t end = LastNote(song) + 88200;
        for (int64_t t = 735; t <= end; t += 735) {
            const bool alive = rig.m_Health > 0.0f;
            const int judgedBefore = judged();
            const int missedBefore = j.m_Miss;
            harness.Iterate(t);
            if (alive) {
                judgedWithHealth += judged() - judgedBefore;
                missedWithHealth += j.m_Miss - missedBefore;
            }
            ClearParticles();
        }
        if (c.press && c.shift == 0) {
            EXPECT_EQ(j.m_Sync, j.m_Notes);
            EXPECT_EQ(rig.m_MaxCombo, j.m_Notes);
            EXPECT_FLOAT_EQ(j.GetAccuracy(), 1.0f);
        } else if (c.press) {
            EXPECT_EQ(j.m_Great, j.m_Notes);
            EXPECT_EQ(j.m_Sync, 0);
        } else {
            EXPECT_EQ(j.m_Miss, j.m_Notes);
            EXPECT_GT(judgedWithHealth, 0);
            EXPECT_EQ(missedWithHealth, judgedWithHealth);
            EXPECT_EQ(rig.m_Combo, 0);
        }
        EXPECT_EQ(j.m_Bad, 0);
        for (const auto& command : song.m_PlayerCommands[0])
            for (const SongNote& note : command->m_Notes)
                if (note.m_ButtonType >= 0 && note.m_ButtonType <= 8) {
                    EXPECT_TRUE(note.m_Hit != note.m_Missed);
                }
    }
}

namespace {

// The game's clock for a test that drives the output thread pass by pass: time
// moves only when the test steps it or sleeps on it (as the main loop's waits
// for the output thread do); another thread's sleep lasts until the clock has
// passed its end. Let go, every sleep moves the clock itself, so the threads
// can end. It is never destroyed: a thread of the game's (the narrator's) may
// still be in one of its sleeps when the test puts the system clock back.
class SteppedClock : public platform::ClockSource {
public:
    static SteppedClock& Start() {
        static SteppedClock* const clock = new SteppedClock;
        std::lock_guard<std::mutex> lock(clock->m_Mutex);
        clock->m_Now = platform::SystemClock().NowMicroseconds();
        clock->m_Owner = std::this_thread::get_id();
        clock->m_Free = false;
        ++clock->m_Epoch;
        return *clock;
    }
    uint64_t NowMicroseconds() override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Seen() = {m_Epoch, m_Now};
        return m_Now;
    }
    // A sleep counts from the time this thread last saw: the output thread
    // reads the clock, then sleeps until its deadline, and a step landing
    // between the two must not push that deadline a pass later.
    void SleepMicroseconds(uint64_t us) override {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Free || std::this_thread::get_id() == m_Owner) {
            Move(us);
            lock.unlock();
            platform::SystemClock().SleepMicroseconds(std::min<uint64_t>(us, 1000));
            return;
        }
        const Sight seen = Seen();
        const uint64_t from = seen.m_Epoch == m_Epoch ? std::min(seen.m_Now, m_Now) : m_Now;
        const uint64_t end = from + us;
        m_Sleeping[std::this_thread::get_id()] = end;
        m_Moved.wait(lock, [&] { return m_Free || m_Now >= end; });
        m_Sleeping.erase(std::this_thread::get_id());
        Seen() = {m_Epoch, std::min(end, m_Now)};
    }
    // Whether `thread` sleeps until a time the clock has not reached: it has
    // done all that the time so far asks of it.
    bool AsleepAhead(std::thread::id thread) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_Sleeping.find(thread);
        return found != m_Sleeping.end() && found->second > m_Now;
    }
    void Step(uint64_t us) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Move(us);
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Free = true;
        m_Moved.notify_all();
    }

private:
    struct Sight {
        uint64_t m_Epoch = 0;
        uint64_t m_Now = 0;
    };
    static Sight& Seen() {
        thread_local Sight sight;
        return sight;
    }
    void Move(uint64_t us) {
        m_Now += us;
        m_Moved.notify_all();
    }
    SteppedClock() = default;
    uint64_t m_Now = 0;
    uint64_t m_Epoch = 0;
    std::thread::id m_Owner;
    std::mutex m_Mutex;
    std::condition_variable m_Moved;
    bool m_Free = false;
    std::map<std::thread::id, uint64_t> m_Sleeping;  // the end of each sleep under way
};

}  // namespace

// The song on the real audio thread over the null device in exclusive mode:
// with the music silenced and every note a keysound, sound reaches the
// device's tap only where a press hit a note. The clock moves one device pass
// at a time and the race steps between passes, as the main loop does between
// buffers, so where each sound starts depends on the game alone, not on when
// the machine ran which thread.
TEST_F(JudgementHarness, KeysoundsReachTheNullDeviceAtTheirPresses) {
    setenv("KORVANE_AUDIO", "null", 1);
    RaceHarness harness(*m_Game);
    ASSERT_TRUE(SetUpRace(harness));
    Song& song = *harness.GetSong();
    for (Instrument* instrument : song.m_InstrumentList) instrument->m_KeySound = true;
    for (auto& command : song.m_PlayerCommands[0])
        for (SongNote& note : command->m_Notes)
            if (note.m_ButtonType == -1) note.m_Skip = true;
    g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(song).release());
    const std::vector<TimedKeyEvent> records = Presses(song, 0);
    harness.ScriptKeys(records);
    SteppedClock& clock = SteppedClock::Start();
    platform::ScopedClockSource clockGuard(&clock);
    // A failed step leaves the output thread waiting for the clock: let it go.
    struct LetGoAtEnd {
        SteppedClock& clock;
        ~LetGoAtEnd() { clock.LetGo(); }
    } letGo{clock};
    m_Game->SetUpAudio();
    ASSERT_TRUE(m_Game->m_AudioRunning.load());
    platform::AudioCaptureRing& tap = platform::NullDeviceCapture();
    m_Game->SetCurrentSong(&song);
    // One pass of the null device: 441 frames, 10 ms. A step is over once its
    // pass is in the tap and the output thread sleeps until the next one.
    constexpr int64_t kPass = platform::NullAudioDevice::kBufferFrames;
    const std::thread::id output = m_Game->m_AudioOutputThread.get_id();
    const auto caughtUp = [&] { return clock.AsleepAhead(output); };
    const auto pass = [&] {
        const uint64_t pushed = tap.TotalPushed();
        clock.Step(10000);
        return testsupport::WaitFor([&] { return tap.TotalPushed() >= pushed + 2 * kPass && caughtUp(); });
    };
    // The set-up's waits move the clock while the output thread mixes, by as
    // much as its passes take: a slow machine leaves it passes behind, and the
    // device catches up on a few at once. Only once it has does each step make
    // one pass.
    ASSERT_TRUE(testsupport::WaitFor(caughtUp)) << "the output thread never caught up with the clock";
    ASSERT_TRUE(pass());
    tap.Clear();
    // What the passes so far have mixed: the tap's frame i is song time start + i.
    const int64_t start = m_Game->GetSongTimeSamples();
    const int64_t until = 6 * 44100;  // the first six seconds
    for (int64_t t = start; t < until; t = m_Game->GetSongTimeSamples()) {
        harness.Iterate(t);
        ASSERT_TRUE(pass()) << "the output thread stopped at song time " << t;
    }
    clock.LetGo();
    const std::vector<int16_t> samples = tap.Take();
    m_Game->SetCurrentSong(nullptr);
    m_Game->TearDownAudio();
    auto loudNear = [&](int64_t t, int64_t before, int64_t after) {
        for (int64_t s = t - before; s <= t + after; ++s) {
            const int64_t i = s - start;
            if (i < 0 || 2 * i + 1 >= static_cast<int64_t>(samples.size())) continue;
            if (std::abs(samples[2 * i]) > 64 || std::abs(samples[2 * i + 1]) > 64) return true;
        }
        return false;
    };
    int presses = 0;
    int64_t firstPress = -1;
    for (const TimedKeyEvent& record : records) {
        if (record.event.type != sf::Event::KeyPressed || record.songTime >= until - 4410) continue;
        if (firstPress < 0) firstPress = record.songTime;
        if (record.songTime < start) continue;  // sounded before the tap began
        ++presses;
        // The race sees a press at the first step after it, a pass later at most;
        // the next pass starts its sound.
        EXPECT_TRUE(loudNear(record.songTime, 0, 2 * kPass)) << "press at " << record.songTime;
    }
    ASSERT_GT(presses, 0);
    // Before the first press nothing sounds: the music is silenced.
    if (firstPress - start > 4410) {
        EXPECT_FALSE(loudNear(start, 0, firstPress - start - 1));
    }
    EXPECT_EQ(harness.Players()[0]->m_Judgements.m_Bad, 0);
}

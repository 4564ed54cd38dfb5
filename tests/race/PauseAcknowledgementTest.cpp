// The song jumps that pause the output first (an intro skip, a practice seek, a
// restart from the restart point) with the real output thread on a scripted
// device of 20 ms passes: a pass still mixing when the jump is made would carry
// the old position over the target, so the song must go on from exactly there,
// and song time must read the target before the output has published it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioConversion.h"
#include "audio/AudioOutput.h"
#include "audio/AudioPositionRecord.h"
#include "audio/AudioThreadEvent.h"
#include "audio/CommandSnapshot.h"
#include "audio/Mixer.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "editors/Editor.h"
#include "library/SongData.h"
#include "platform/AudioDevice.h"
#include "platform/ScriptedAudioDevice.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "render/RenderEvent.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "support/TestSupport.h"
#include "ui/Screen.h"

namespace {

constexpr int64_t kAckSecond = 44100;
// Frames of one scripted pass: 20 ms at 44100 Hz (the mix goes in blocks, so a
// pass moves the song by about this much).
constexpr int64_t kAckPass = 882;

// Positions the output thread had reached, one per device wait.
class PositionTrail {
public:
    void Add(int64_t p) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Positions.push_back(p);
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Positions.size();
    }
    std::vector<int64_t> From(size_t index) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return {m_Positions.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_Positions.size())),
                m_Positions.end()};
    }

private:
    std::mutex m_Mutex;
    std::vector<int64_t> m_Positions;
};

// A pass held in the mix: once asked, the next unpaused pass stops inside its
// mix, after it has taken the events waiting for it, until it is let go.
std::atomic<bool> g_HoldNextPass{false};
std::atomic<bool> g_PassHeld{false};
std::atomic<bool> g_LetPassGo{false};

void LoadDataHeldOnce(void* context, uint8_t* buffer, uint32_t byteCount, bool paused) {
    if (!paused && g_HoldNextPass.exchange(false)) {
        g_PassHeld = true;
        while (!g_LetPassGo.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    g_LoadData16[2](context, buffer, byteCount, paused);
}

// A pass held before its mix, and so before it publishes: once armed, the next
// paused pass (1) or unpaused pass (2) waits after taking its events until let go.
std::atomic<int> g_HoldPassWhen{0};
std::atomic<bool> g_HeldBeforeMix{false};
std::atomic<bool> g_LetHeldMixGo{false};

void LoadDataHeldBeforeMix(void* context, uint8_t* buffer, uint32_t byteCount, bool paused) {
    int when = g_HoldPassWhen.load();
    if (when == (paused ? 1 : 2) && g_HoldPassWhen.compare_exchange_strong(when, 0)) {
        g_HeldBeforeMix = true;
        while (!g_LetHeldMixGo.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    g_LoadData16[2](context, buffer, byteCount, paused);
}

// The system clock, which lets the held pass go once the pausing thread has
// slept more than 5 ms waiting for the pause: a wait that gives up sooner
// returns while the pass is still held.
class LetGoAfterFiveMilliseconds : public platform::ClockSource {
public:
    uint64_t NowMicroseconds() override { return platform::SystemClock().NowMicroseconds(); }
    void SleepMicroseconds(uint64_t us) override {
        if (std::this_thread::get_id() == m_Pauser.load()) {
            m_Slept += us;
            if (m_Slept.load() > 5000) g_LetPassGo = true;
        }
        platform::SystemClock().SleepMicroseconds(us);
    }
    std::atomic<std::thread::id> m_Pauser{};
    std::atomic<uint64_t> m_Slept{0};
};

}  // namespace

// A windowless Game at 60 BPM (a beat a second) with a render stand-in that
// acknowledges waited events, and the output thread on a scripted device.
class PauseAcknowledgement : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::MakeGameWithSong(m_Game, m_Entry, m_Song, 60.0f);
        m_Game->m_SongEndSample = 60 * kAckSecond;
        m_Game->m_FirstNoteSample = 0;
        m_Game->m_RaceMode = 2;
        m_Game->m_NumPlayers = 1;
        m_Game->m_RendererRunning = true;
        m_Render = std::thread([this] {
            while (!m_Stop) {
                RenderEvent event;
                if (m_Game->TakeRendererEvent(event)) m_Game->AcknowledgeRendererEvent(event);
                std::this_thread::yield();
            }
        });
        g_NewestPlaybackPosition.store(&g_PlaybackPositions[0]);
        g_PlaybackPositions[0] = {0, 0};
        g_PlaybackPositionIndex = 0;
        m_Game->m_AudioMode = 1;
        platform::ScriptedAudioDevice::Script script;
        script.defaultPeriod = 200000;
        script.bufferFrames = static_cast<uint32_t>(kAckPass);
        script.onWait = [this](int) { m_Trail.Add(m_Game->m_SongSamplePosition.load()); };
        platform::SetAudioDeviceFactory([script](bool exclusive) -> std::unique_ptr<platform::AudioDevice> {
            platform::ScriptedAudioDevice::Script s = script;
            s.exclusive = exclusive;
            return std::make_unique<platform::ScriptedAudioDevice>(s);
        });
    }
    void TearDown() override {
        m_Game->TearDownAudio();
        platform::SetAudioDeviceFactory({});
        g_NewestPlaybackPosition.store(nullptr);
        m_Stop = true;
        m_Render.join();
        m_Game->m_RendererRunning = false;
        m_Game->m_CurrentScreen.reset();
        m_Game->m_ScreensToDelete.clear();
        for (SongNote n; g_NoteQueue.try_dequeue(n);) {
        }
        CommandSnapshot* snapshot = nullptr;
        while (g_CommandSnapshotQueue.try_dequeue(snapshot)) delete snapshot;
        t_CurrentSong = nullptr;
        g_RestartSongRequested = false;
        m_Game.reset();
        g_Game = nullptr;
    }

    // The race runs and the output has moved the song past `at`.
    void RunPast(int64_t at) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Game->m_SongSamplePosition.load() <= at && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(m_Game->m_SongSamplePosition.load(), at) << "the output never moved the song";
    }

    // The output thread as Game::SetUpAudio starts it, with `stereo` as its
    // stereo callback.
    void StartOutputWith(LoadDataCallback stereo) {
        AudioThreadArgument argument;
        argument.exclusive = false;
        std::copy(std::begin(g_LoadData16), std::end(g_LoadData16), argument.callbacks16);
        std::copy(std::begin(g_LoadDataFloat), std::end(g_LoadDataFloat), argument.callbacksFloat);
        argument.callbacks16[2] = stereo;
        m_Game->m_AudioSetUp = true;
        m_Game->m_AudioThreadFinished = false;
        m_Game->m_AudioOutputThread = std::thread([this, argument] {
            AudioThreadEntry(argument);
            m_Game->m_AudioThreadFinished = true;
        });
        m_Game->MainToAudioEvent(AudioThreadEvent(Event_SetCurrentSong, t_CurrentSong));
    }

    static void WaitForHeldPass() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!g_HeldBeforeMix.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // From `from` (before the jump) on the song lands on `target` and goes on from
    // there: the trail reaches the first three passes after the target; from the
    // last position in them on no step goes back or above three passes; and from
    // `done` (the jump returned) on nothing lies before the target. A pass still
    // mixing when the jump was made would carry the old position on, far below
    // or above the target. Waits for the song to get well past the landing, so a
    // slow test thread sees the same.
    void ExpectGoesOnFrom(const char* what, size_t from, size_t done, int64_t target) {
        const int64_t window = target + 3 * kAckPass;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            const std::vector<int64_t> trail = m_Trail.From(from);
            if (!trail.empty() && trail.back() > window + 3 * kAckPass) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::vector<int64_t> trail = m_Trail.From(from);
        size_t land = trail.size();
        for (size_t i = 0; i < trail.size(); ++i)
            if (trail[i] >= target && trail[i] <= window) land = i;
        ASSERT_LT(land, trail.size()) << what << ": the song never stood within three passes of " << target;
        ASSERT_GT(trail.size() - land, 2u) << what << ": the song did not go on";
        for (size_t i = done - std::min(done, from); i < trail.size(); ++i)
            EXPECT_GE(trail[i], target) << what << ": " << trail[i] << " after the jump to " << target;
        int64_t last = trail[land];
        for (size_t i = land + 1; i < trail.size(); ++i) {
            EXPECT_GE(trail[i], last) << what << ": " << trail[i] << " after " << last << " (target " << target << ")";
            EXPECT_LE(trail[i] - last, 3 * kAckPass)
                << what << ": " << trail[i] << " after " << last << " (target " << target << ")";
            last = trail[i];
        }
    }

    std::unique_ptr<Game> m_Game;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    std::thread m_Render;
    std::atomic<bool> m_Stop{false};
    PositionTrail m_Trail;
};

TEST_F(PauseAcknowledgement, JumpsLandExactlyOnTheirTargetsWithTwentyMillisecondPasses) {
    g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(*m_Song).release());
    m_Game->StartSong();
    m_Game->SetUpAudio();
    ASSERT_TRUE(m_Game->m_AudioSetUp.load());
    RunPast(2 * kAckPass);

    // A pause holds the position from the moment it returns.
    for (int i = 0; i < 3; ++i) {
        m_Game->Pause(true, false, false);
        const int64_t held = m_Game->m_SongSamplePosition.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(m_Game->m_SongSamplePosition.load(), held) << "a pass moved the song after the pause returned";
        const size_t mark = m_Trail.Size();
        m_Game->Pause(false, false, false);
        ExpectGoesOnFrom("resume", mark, mark, held);
    }

    // The intro skip, forwards and back, while the song plays.
    for (int64_t target : {20 * kAckSecond + 7, 3 * kAckSecond + 123, 25 * kAckSecond}) {
        RunPast(m_Game->m_SongSamplePosition.load() + 2 * kAckPass);
        const size_t mark = m_Trail.Size();
        m_Game->SkipToSongTime(target, false);
        EXPECT_FALSE(m_Game->m_Paused.load());
        ExpectGoesOnFrom("intro skip", mark, m_Trail.Size(), target);
    }

    // A practice seek to the next bar line (eight beats, eight seconds here).
    RelaxedStore(m_Game->m_PracticeMode, true);  // the mixer reads it
    for (int i = 0; i < 3; ++i) {
        RunPast(m_Game->m_SongSamplePosition.load() + 2 * kAckPass);
        m_Game->Pause(true, false, false);
        const int64_t held = m_Game->m_SongSamplePosition.load();
        // The bar lines run to the song's end, which each regeneration of this
        // song without notes sets back to 0.
        m_Game->m_SongEndSample = 60 * kAckSecond;
        m_Game->PracticeSeek(61);
        const int64_t target = m_Game->m_SongSamplePosition.load();
        EXPECT_GT(target, held) << "PageUp goes to the next bar line";
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(m_Game->m_SongSamplePosition.load(), target);
        const size_t mark = m_Trail.Size();
        m_Game->Pause(false, false, false);
        ExpectGoesOnFrom("practice seek", mark, mark, target);
    }

    // A restart goes back to two seconds before the restart point; the race start
    // it ends with puts the song there once more.
    m_Game->m_RestartPoint = Position(12.0f);  // the flag below publishes it to the mixer
    std::atomic_ref<bool>(m_Game->m_RestartPointSet).store(true, std::memory_order_release);
    const int64_t restartAt = m_Song->PositionToSamples(12.0) - 2 * kAckSecond;
    for (int i = 0; i < 3; ++i) {
        RunPast(m_Game->m_SongSamplePosition.load() + 2 * kAckPass);
        const size_t mark = m_Trail.Size();
        g_RestartSongRequested = true;
        m_Game->CheckRestartSong();
        EXPECT_FALSE(m_Game->m_Paused.load());
        ExpectGoesOnFrom("restart", mark, m_Trail.Size(), restartAt);
    }
}

TEST_F(PauseAcknowledgement, APauseReturnsOnlyAfterAPassStillMixingHasEnded) {
    // The output thread's stereo callback holds one pass in the mix when asked.
    LetGoAfterFiveMilliseconds clock;
    platform::ScopedClockSource scoped(&clock);
    g_HoldNextPass = false;
    g_PassHeld = false;
    g_LetPassGo = false;
    g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(*m_Song).release());
    m_Game->StartSong();
    StartOutputWith(LoadDataHeldOnce);
    RunPast(2 * kAckPass);

    // A pass is mixing (it took its events before the pause was sent) when
    // the pause is made.
    g_HoldNextPass = true;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_PassHeld.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(g_PassHeld.load()) << "no pass was held";
    clock.m_Pauser = std::this_thread::get_id();
    m_Game->Pause(true, false, false);
    clock.m_Pauser = std::thread::id{};
    const int64_t held = m_Game->m_SongSamplePosition.load();
    g_LetPassGo = true;
    // The held pass has ended and another has run.
    const size_t passes = m_Trail.Size();
    while (m_Trail.Size() < passes + 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), held) << "the pass mixing at the pause moved the song after it";

    const size_t mark = m_Trail.Size();
    m_Game->Pause(false, false, false);
    ExpectGoesOnFrom("resume", mark, mark, held);
    // Before the clock above goes: the output thread sleeps through it.
    m_Game->TearDownAudio();
}

TEST_F(PauseAcknowledgement, SongTimeReadsTheNewPlaceUntilTheResumedOutputHasPublishedIt) {
    g_HoldPassWhen = 0;
    g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(*m_Song).release());
    m_Game->StartSong();
    StartOutputWith(LoadDataHeldBeforeMix);
    // Each jump is made away from where the song is, and the pass that takes
    // the resume is held before it mixes and publishes: song time read then
    // is the jump's target, not the old place the newest record tells.
    struct Jump {
        const char* what;
        std::function<int64_t()> make;  // returns the target
    };
    const auto holdNext = [](int when) {
        g_LetHeldMixGo = false;
        g_HeldBeforeMix = false;
        g_HoldPassWhen = when;
    };
    const Jump jumps[] = {
        // A restart while the song plays: the pass that takes the start's
        // pause is held, so no record of the start comes before it returns.
        {"race start",
         [&] {
             holdNext(1);
             m_Game->StartSong();
             return m_Game->m_SongSamplePosition.load();
         }},
        // A seek and the resume right after it (an intro skip), while the
        // output is held in a paused pass before it publishes the seek.
        {"seek while paused",
         [&] {
             m_Game->Pause(true, false, false);
             holdNext(1);
             WaitForHeldPass();
             const int64_t target = m_Game->m_SongSamplePosition.load() + 30 * kAckSecond;
             m_Game->SeekSong(target);
             m_Game->Pause(false, false, false);
             return target;
         }},
    };
    for (const Jump& jump : jumps) {
        RunPast(m_Game->m_SongSamplePosition.load() + kAckSecond / 2);
        const int64_t target = jump.make();
        const int64_t read = m_Game->GetSongTimeSamples();
        EXPECT_GE(read, target) << jump.what << ": song time read the old place";
        EXPECT_LE(read, target + 2 * kAckPass) << jump.what << ": song time read the old place";
        WaitForHeldPass();
        EXPECT_TRUE(g_HeldBeforeMix.load()) << jump.what << ": no pass was held";
        g_LetHeldMixGo = true;
        RunPast(target + 3 * kAckPass);
        const int64_t after = m_Game->GetSongTimeSamples();
        EXPECT_GE(after, target) << jump.what;
        EXPECT_LE(after, target + kAckSecond) << jump.what << ": song time did not go on from the target";
    }
    m_Game->TearDownAudio();
}

/*
 * Checks the asynchronous music player and the functions that queue instruments, mostly by reading
 * back the notes they leave on the global g_NoteQueue; the last test mixes real output instead. A
 * play request starts a loader, a later Update turns the finished load into a start note, and a
 * stop or a replacement sends a retire note. Leaks show as a change in g_SampleCount between the
 * start and end of a test. The two shutdown tests hold g_GraphicsMutex to pin a loader at a known
 * point while a second thread destroys its owner. The queue and g_Game are shared by all tests, so
 * leftovers must be drained and the pointer cleared.
 */
#include "audio/AsyncAudioPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/Instrument.h"
#include "audio/MixerTestSupport.h"
#include "audio/PlayInstrument.h"
#include "audio/Sample.h"
#include "contentgen/AudioWriters.h"
#include "contentgen/DemoMusic.h"
#include "core/GameHelpers.h"
#include "graphics/GraphicsBase.h"
#include "support/TestSupport.h"

using testsupport::WaitFor;

namespace {

// Empties the queue as it reads, oldest note first, so a call whose result is ignored serves to
// discard leftovers.
std::vector<SongNote> TakeNotes() {
    std::vector<SongNote> notes;
    SongNote n;
    while (g_NoteQueue.try_dequeue(n)) notes.push_back(n);
    return notes;
}

// True for an empty list too. A finished loader stays in the list until Update collects it, so
// this does not mean that its music has started.
bool LoadersDone(const AsyncAudioPlayer& player) {
    for (const auto& loader : player.m_Loaders)
        if (!loader.m_Done->load()) return false;
    return true;
}

// The samples are interleaved stereo, so 4410 frames become 8820 values and last a tenth of a
// second. A failed ASSERT here only leaves this helper; the calling test carries on.
void WriteTone(const std::string& path, size_t frames) {
    contentgen::Pcm pcm(frames * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(1000.0 * std::sin(0.05 * i));
    ASSERT_TRUE(contentgen::WriteBytes(path, contentgen::MakeWav(pcm, 2, 44100)));
}

}  // namespace

TEST(PlayInstrument, QueuesAStartNowNoteWithSquaredVolumes) {
    struct Case {
        float sfx, volume;
        bool panned, retire;
        float pan, expected;
    };
    // The expected volume is (sfx * volume) squared: 0.8 * 0.5 = 0.4 gives 0.16, and 0.5 * 1.0
    // gives 0.25. Cases that are not panned expect a pan of 0.
    const Case cases[] = {
        {0.8f, 0.5f, false, false, 0.0f, 0.16f},
        {1.0f, 1.0f, true, false, -0.5f, 1.0f},
        {0.5f, 1.0f, true, true, 0.25f, 0.25f},
        {0.0f, 1.0f, false, false, 0.0f, 0.0f},
    };
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    // Notes left by an earlier test would break the check for exactly one note per call.
    TakeNotes();
    Instrument* instrument = reinterpret_cast<Instrument*>(0x1000);  // never dereferenced
    for (const Case& c : cases) {
        game->m_SfxVolume = c.sfx;
        // The panned call takes the instrument pointer itself, the plain one the address of that
        // pointer. Both must queue the same pointer.
        if (c.panned)
            PlayInstrumentPanned(instrument, 7, c.volume, 3, c.retire, c.pan);
        else
            PlayInstrument(&instrument, 7, c.volume, 3, c.retire);
        auto notes = TakeNotes();
        ASSERT_EQ(notes.size(), 1u);
        const SongNote& n = notes[0];
        EXPECT_NEAR(n.m_Volume, c.expected, 1e-6f) << c.sfx << " " << c.volume;
        EXPECT_EQ(n.m_Instrument, instrument);
        EXPECT_EQ(n.m_Voice, 7);
        EXPECT_EQ(n.m_LoopsLeft, 3);
        EXPECT_EQ(n.m_RetireInstrument, c.retire);
        EXPECT_FLOAT_EQ(n.m_Pan, c.pan);
        EXPECT_TRUE(n.m_StartNow);
        EXPECT_FLOAT_EQ(n.m_Rate, 1.0f);
        EXPECT_EQ(n.m_End, kSongNoteEndOfSample);
        EXPECT_EQ(n.m_ButtonType, -1);
        EXPECT_EQ(n.m_PlayPosition, 0);
    }
    // The game is freed at the end of the scope, so the global must let go of it first.
    g_Game = nullptr;
}

// Scripts of requests against one player: what reaches the mixer, whether it
// plays, and how many loaded files are still alive (current or retired).
TEST(AsyncAudioPlayer, RequestScripts) {
    testsupport::TempDir dir;
    const std::string a = dir.Str() + "/a.wav";
    const std::string b = dir.Str() + "/b.wav";
    const std::string missing = dir.Str() + "/missing.wav";
    WriteTone(a, 4410);
    WriteTone(b, 8820);

    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "play <path>", "again <path>" (starts nothing), "update", "stop"
        std::vector<std::string> notes;  // "start <path>" or "retire <path>"
        bool playing;
        // Counted relative to the start of the case and before the test deletes anything: a
        // retired instrument still counts, so one playing and one retired make 2.
        int alive;
    };
    const std::vector<Case> cases = {
        {"B before A has loaded: A is dropped on arrival", {"play " + a, "play " + b, "update"}, {"start " + b}, true, 1},
        {"the playing file again does nothing", {"play " + a, "update", "again " + a, "update"}, {"start " + a}, true, 1},
        {"after Stop it starts again",
         {"play " + a, "update", "stop", "play " + a, "update"},
         {"start " + a, "retire " + a, "start " + a},
         true,
         2},
        {"a new file retires the playing one at once",
         {"play " + a, "update", "play " + b, "update"},
         {"start " + a, "retire " + a, "start " + b},
         true,
         2},
        {"a failing file stays silent, and wanted", {"play " + missing, "update", "again " + missing, "update"}, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeNotes();
        // A baseline, so that samples alive outside this case do not matter.
        const int before = g_SampleCount.load();
        std::vector<std::string> seen;
        std::vector<Instrument*> retired;
        {
            AsyncAudioPlayer player;
            for (const std::string& step : c.steps) {
                // rfind with position 0 is a starts-with test. The substr offsets 5 and 6 are the
                // lengths of the two prefixes, space included.
                if (step.rfind("play ", 0) == 0) {
                    player.Play(step.substr(5), 2, 0.5f, -1, true);
                } else if (step.rfind("again ", 0) == 0) {
                    player.Play(step.substr(6), 2, 0.5f, -1, true);
                    // This holds because in each script "again" follows an "update", which has
                    // already emptied the list.
                    EXPECT_TRUE(player.m_Loaders.empty());  // no loader started
                } else if (step == "update") {
                    // Waiting for every loader first lets a single Update see them all, so the
                    // outcome does not depend on which thread finishes first.
                    ASSERT_TRUE(WaitFor([&] { return LoadersDone(player); }));
                    player.Update();
                    EXPECT_TRUE(player.m_Loaders.empty());
                } else {
                    player.Stop();
                }
                for (const SongNote& n : TakeNotes()) {
                    // Reads the file name through the instrument, which is why retired ones are
                    // collected here and deleted only after the script has run.
                    seen.push_back((n.m_RetireInstrument ? "retire " : "start ") + n.m_Instrument->m_SampleFile);
                    EXPECT_EQ(n.m_Voice, 2);
                    if (n.m_RetireInstrument) retired.push_back(n.m_Instrument);
                }
                seen.push_back("|");
            }
            // The step marks are taken out again, so the comparison covers the order of the notes
            // and not the step that produced each.
            seen.erase(std::remove(seen.begin(), seen.end(), "|"), seen.end());
            EXPECT_EQ(seen, c.notes);
            EXPECT_EQ(player.IsPlaying(), c.playing);
            EXPECT_EQ(g_SampleCount.load() - before, c.alive);
            // What the mixer and the main loop do with retired instruments.
            for (Instrument* r : retired) delete r;
            // Stopping puts the current instrument on the queue as a retire note, which hands it
            // to the test to delete.
            if (player.IsPlaying()) player.Stop();
            for (const SongNote& n : TakeNotes()) delete n.m_Instrument;
        }
        EXPECT_EQ(g_SampleCount.load(), before);
    }
}

TEST(AsyncAudioPlayer, DestructionWaitsForARunningLoader) {
    testsupport::TempDir dir;
    const std::string a = dir.Str() + "/a.wav";
    WriteTone(a, 4410);
    const int before = g_SampleCount.load();
    auto player = std::make_unique<AsyncAudioPlayer>();
    std::atomic<bool> destroyed{false};
    // The loader stops where its instrument registers its labels.
    std::unique_lock<std::mutex> hold(g_GraphicsMutex);
    player->Play(a, 1, 1.0f, -1, true);
    // The reset is expected to block, so it needs its own thread; this one has to stay free to
    // release the mutex.
    std::thread owner([&] {
        player.reset();
        destroyed = true;
    });
    // Gives a destructor that fails to wait enough time to finish and be caught. A correct one
    // stays blocked however long this takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed.load());
    // Must come before the join: the owner waits for the loader and the loader for this mutex, so
    // the other order would deadlock.
    hold.unlock();
    owner.join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(g_SampleCount.load(), before);  // the late arrival went with the player
    // Update was never called, so the loaded file never became a note.
    EXPECT_TRUE(TakeNotes().empty());
}

// Notes, when the Game's end shuts the GPU registry down, whether the title
// music's loaders had finished.
class ShutdownProbe : public GraphicsBase {
public:
    explicit ShutdownProbe(const AsyncAudioPlayer& player) : m_Player(player) { Register(); }
    ~ShutdownProbe() override { Unregister(); }
    void ReleaseGpu() override {}
    void CreateGpu() override {}
    // The answer has to be stored now, because m_Player refers to a member of the game that is
    // being destroyed.
    void Shutdown() override { m_LoadersDone = LoadersDone(m_Player); }

    const AsyncAudioPlayer& m_Player;
    // Starts false, so the test also fails if Shutdown is never called.
    std::atomic<bool> m_LoadersDone{false};
};

TEST(TitleMusic, TheGamesEndWaitsForItsLoaderBeforeTheGpuRegistryGoes) {
    auto game = std::make_unique<Game>();
    g_Game = game.get();
    // Declared after the game but outlives it, since the owner thread destroys the game early; the
    // probe is therefore still registered when the registry shuts down.
    ShutdownProbe probe(game->m_TitleMusicPlayer);
    std::atomic<bool> destroyed{false};
    // The loader stops where its instrument registers its labels, which the
    // registry's shutdown walks without the lock.
    std::unique_lock<std::mutex> hold(g_GraphicsMutex);
    game->StartTitleMusic(1.0f);
    std::thread owner([&] {
        game.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hold.unlock();
    owner.join();
    g_Game = nullptr;
    EXPECT_TRUE(destroyed.load());
    EXPECT_TRUE(probe.m_LoadersDone.load());
}

class TitleMusicTest : public MixerHarness {};

TEST_F(TitleMusicTest, StartsTheTitleTrackInVoiceTwoAndStops) {
    testsupport::TempDir dir;
    ASSERT_TRUE(contentgen::WriteMusicLoops(dir.Str()));
    m_Game->m_AssetFolder = dir.Str() + "/";
    m_Game->m_SfxVolume = 1.0f;
    m_Game->StartTitleMusic(0.5f);
    // Starting only begins the load. Playback needs an Update after the loader is done, hence the
    // polling below.
    EXPECT_FALSE(m_Game->IsTitleMusicPlaying());
    ASSERT_TRUE(WaitFor([&] {
        m_Game->m_TitleMusicPlayer.Update();
        return m_Game->IsTitleMusicPlaying();
    }));
    auto out = Mix(400);
    MixerVoice& voice = Voice(kTitleMusicVoice);
    ASSERT_NE(voice.m_Instrument, nullptr);
    EXPECT_EQ(voice.m_Instrument->m_SampleFile, "Sounds\\TitleTrack.wav");
    EXPECT_EQ(voice.m_LoopsLeft, -1);
    // (1.0 * 0.5) squared, the same rule as for other instruments.
    EXPECT_FLOAT_EQ(voice.m_Volume, 0.25f);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.0f);

    m_Game->StopTitleMusic();
    EXPECT_FALSE(m_Game->IsTitleMusicPlaying());
    // The player reports the stop at once, but the voice is emptied only when the mixer runs
    // again.
    Mix(100);
    EXPECT_EQ(Voice(kTitleMusicVoice).m_Instrument, nullptr);
    DeleteRetiredInstruments();
}

#include "audio/MixerTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include "audio/SoundEffect.h"
#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSongs.h"
#include "core/GameHelpers.h"
#include "library/SongData.h"
#include "support/TestSupport.h"

namespace {

// An interface sound that tells when the main loop deletes it.
class WatchedInstrument : public Instrument {
public:
    WatchedInstrument(std::unique_ptr<Sample> sample, bool* deleted)
        : Instrument("watched", "watched.wav", std::move(sample), true), m_Deleted(deleted) {}
    ~WatchedInstrument() override { *m_Deleted = true; }
    bool* m_Deleted;
};

class MixerEndToEndTest : public MixerHarness {
protected:
    void SetUp() override {
        MixerHarness::SetUp();
        ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        m_Game->Initialize(m_Game->m_AssetFolder.c_str());
        m_Game->m_MasterVolume = 1.0f;
    }
    void TearDown() override {
        MixerHarness::TearDown();
        m_Loaded.reset();
    }

    // Until note generation hands the mixer its commands, the test makes them
    // from the song's instrument notes: one command per sample time, each note
    // playing at once in its channel's voice.
    void MakeCommands(Song& song) {
        std::map<int64_t, std::unique_ptr<SongCommand>> byTime;
        for (const auto& placed : song.m_InstrumentNotes) {
            if (!placed->m_Instrument) continue;
            const int64_t t = song.PositionToSamples(placed->m_Position.value);
            auto& command = byTime[t];
            if (!command) command = std::make_unique<SongCommand>(t, placed->m_Position);
            SongNote n;
            n.m_Instrument = placed->m_Instrument;
            n.m_Voice = placed->m_Channel;
            n.m_Volume = placed->m_Volume;
            n.m_Rate = placed->m_Instrument->m_Pitch;
            command->m_Notes.push_back(n);
        }
        for (int player = 0; player < 2; ++player) song.m_PlayerCommands[player].clear();
        for (auto& [t, command] : byTime) {
            song.m_PlayerCommands[1].push_back(std::make_unique<SongCommand>(*command));
            song.m_PlayerCommands[0].push_back(std::move(command));
        }
    }

    testsupport::TempDir m_Dir;
    SongData m_Entry;
    std::unique_ptr<Song> m_Loaded;
};

}  // namespace

TEST_F(MixerEndToEndTest, ADemoSongPlaysForTenSeconds) {
    m_Entry.m_Key = "Velkaron";
    m_Loaded = std::make_unique<Song>("Velkaron", &m_Entry);
    Song& song = *m_Loaded;
    MakeCommands(song);
    ASSERT_GT(song.m_PlayerCommands[0].size(), 4u);

    // The clap sounds on the slice starts of the third command on.
    const size_t clapIndex = 2;
    for (size_t i = clapIndex; i < song.m_PlayerCommands[0].size(); ++i) song.m_PlayerCommands[0][i]->m_Clap = true;
    auto clapSample = std::make_unique<Sample>("Sounds\\helperClap.wav", m_Game->m_SoundHolderSong.get());
    ASSERT_GT(clapSample->m_FrameCount, 0u);
    Instrument clap("HelperClap", "Sounds\\helperClap.wav", std::move(clapSample), true);
    m_Game->m_ClapInstrument = &clap;
    m_Game->m_SliceClapEnabled = true;

    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        g_CommandSnapshotQueue.enqueue(CommandSnapshot::Copy(song).release());
    }
    const AudioThreadEvent setSong(Event_SetCurrentSong, &song);
    Send(setSong);

    // An interface sound that the main thread later retires.
    bool deleted = false;
    auto uiSample = std::make_unique<Sample>("Sounds\\helperClap.wav", m_Game->m_SoundHolderSong.get());
    auto* ui = new WatchedInstrument(std::move(uiSample), &deleted);
    SongNote blip;
    blip.m_Instrument = ui;
    blip.m_Voice = 20;
    blip.m_LoopsLeft = -1;
    blip.m_StartNow = true;
    g_NoteQueue.enqueue(blip);

    // Effects posted from another thread while the mixer runs.
    SoundEffect effect;
    effect.m_Data.reset(new uint32_t[4410]);
    for (uint32_t i = 0; i < 4410; ++i) effect.m_Data[i] = static_cast<uint16_t>(i % 200 * 40) * 0x10001u;
    effect.m_FrameCount = 4410;
    // The poster takes turns with the mix: play k is posted once the mix has
    // reached k * kPostEvery frames, and the mix waits until it is in. A timed
    // poster counted the mix's speed (a fast machine mixes the 10 s in 20 ms),
    // and its plays landed on different frames on every run.
    constexpr int64_t kPostEvery = 10000;
    const int64_t total = 441000;
    const int posts = static_cast<int>((total + kPostEvery - 1) / kPostEvery);
    std::atomic<bool> stop{false};
    std::atomic<int> wanted{0};
    std::atomic<int> plays{0};
    std::thread poster([&] {
        for (int made = 0; made < posts; ++made) {
            while (wanted.load() <= made) {
                if (stop.load()) return;
                std::this_thread::yield();
            }
            SoundEffectPlayer::Get().PlayEffect(&effect, -1, 0.5f, made % 5, 1.0f, 0.0f);
            plays.store(made + 1);
        }
    });

    const int64_t firstTime = song.m_PlayerCommands[0][0]->m_Time;
    const int64_t clapTime = song.m_PlayerCommands[0][clapIndex]->m_Time;
    const int firstSlot = song.m_PlayerCommands[0][0]->m_Notes[0].m_Voice;
    std::vector<float> out;
    out.reserve(total * 2);
    bool firstSeen = false, clapSeen = false, retired = false;
    for (int64_t done = 0; done < total; done += 100) {
        if (done % kPostEvery == 0) {
            const int turn = static_cast<int>(done / kPostEvery) + 1;
            wanted.store(turn);
            while (plays.load() < turn) std::this_thread::yield();
        }
        std::vector<float> block(200);
        g_AudioCallbacks[2](nullptr, block.data(), 800, false);
        out.insert(out.end(), block.begin(), block.end());
        const int64_t mixed = done + 100;
        if (!firstSeen && mixed > firstTime) {
            firstSeen = true;
            // The first note started on its command's sample.
            EXPECT_EQ(Voice(firstSlot).m_PlayPosition, mixed - firstTime);
        }
        if (!clapSeen && mixed > clapTime) {
            clapSeen = true;
            EXPECT_EQ(Voice(kClapVoice).m_Instrument, &clap);
            EXPECT_EQ(Voice(kClapVoice).m_HearingTime, clapTime);
        }
        if (!retired && mixed >= 220500) {
            retired = true;
            EXPECT_EQ(Voice(20).m_Instrument, ui);
            SongNote retire;
            retire.m_Instrument = ui;
            retire.m_RetireInstrument = true;
            g_NoteQueue.enqueue(retire);
        }
    }
    stop = true;
    poster.join();
    SoundEffectPlayer::Get().StopAll();
    int16_t frame[2];
    SoundEffectPlayer::Get().Mix(frame, 0);  // the effect goes out of scope

    EXPECT_EQ(Echoes(), std::vector<int32_t>{setSong.m_Id});
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), total);
    EXPECT_EQ(m_Game->m_MixedFrames.load(), total);
    EXPECT_GT(m_Game->m_CommandCursor.load(), static_cast<int32_t>(clapIndex));
    EXPECT_EQ(plays.load(), posts);
    for (const MixerVoice& v : m_Game->m_Voices) EXPECT_NE(v.m_Instrument, ui);
    EXPECT_FALSE(deleted);
    DeleteRetiredInstruments();
    EXPECT_TRUE(deleted);

    double energy = 0.0;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        energy += static_cast<double>(v) * v;
    }
    EXPECT_GT(energy / static_cast<double>(out.size()), 1e-5);

    // scripts/test keeps the render to listen to.
    if (const char* path = std::getenv("KORVANE_MIX_WAV")) {
        contentgen::Pcm pcm(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::lround(std::clamp(out[i], -1.0f, 1.0f) * 32767.0f));
        EXPECT_TRUE(contentgen::WriteBytes(path, contentgen::MakeWav(pcm, 2, 44100)));
    }
    m_Game->m_ClapInstrument = nullptr;
}

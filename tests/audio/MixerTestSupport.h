#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/CommandSnapshot.h"
#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "ui/Narrator.h"
#include "song/Song.h"

// An offline harness for the mixer: a fresh Game, the mixer's globals emptied,
// and blocks mixed on the test thread as the output path will mix them.
class MixerHarness : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        ResetMixerGlobals();
        m_Game->m_MasterVolume = 1.0f;
        m_Song = std::make_unique<Song>();
        m_Song->m_Volume = 1.0f;
    }
    void TearDown() override {
        ResetMixerGlobals();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        g_Game = nullptr;
        m_Game.reset();
    }

    static void ResetMixerGlobals() {
        SongNote note;
        while (g_NoteQueue.try_dequeue(note)) {
        }
        CommandSnapshot* snapshot = nullptr;
        while (g_CommandSnapshotQueue.try_dequeue(snapshot)) delete snapshot;
        delete g_CommandSnapshot;
        g_CommandSnapshot = nullptr;
        Instrument* instrument = nullptr;
        while (g_InstrumentsToDelete.try_dequeue(instrument)) {
        }
        // The filters keep their state for the whole run; each test starts quiet.
        for (LowHighPassFilter* f : {&g_LowBandLeft, &g_LowBandRight, &g_HighBandLeft, &g_HighBandRight,
                                     &g_EffectsLowPassLeft, &g_EffectsLowPassRight})
            for (auto* w : {f->m_W0, f->m_W1, f->m_W2}) std::memset(w, 0, sizeof(double) * 4);
        for (BandPassFilter* f : {&g_MidBandLeft, &g_MidBandRight})
            for (auto* w : {f->m_W0, f->m_W1, f->m_W2, f->m_W3, f->m_W4}) std::memset(w, 0, sizeof(double) * 4);
        SoundEffectPlayer& effects = SoundEffectPlayer::Get();
        effects.StopAll();
        int16_t out[2];
        effects.Mix(out, 0);
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
    }

    // An instrument of the test song whose frame i holds (f(i), g(i)).
    Instrument* MakeInstrument(const std::string& name, uint32_t frames, int (*left)(uint32_t),
                               int (*right)(uint32_t), bool playImmediately = true) {
        auto sample = std::make_unique<Sample>(std::string());
        sample->m_Data.reset(new uint32_t[frames]);
        for (uint32_t i = 0; i < frames; ++i)
            sample->m_Data[i] = static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(left(i)))) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(right(i)))) << 16);
        sample->m_FrameCount = frames;
        sample->m_Song = m_Song.get();
        m_Instruments.push_back(std::make_unique<Instrument>(name, name + ".wav", std::move(sample), playImmediately));
        return m_Instruments.back().get();
    }
    Instrument* Constant(const std::string& name, uint32_t frames, int value, bool playImmediately = true) {
        s_Value = value;
        auto* i = MakeInstrument(
            name, frames, [](uint32_t) { return s_Value; }, [](uint32_t) { return s_Value; }, playImmediately);
        return i;
    }
    Instrument* Ramp(const std::string& name, uint32_t frames) {
        return MakeInstrument(
            name, frames, [](uint32_t i) { return static_cast<int>(i % 32768); }, [](uint32_t) { return 0; });
    }

    static SongNote Note(Instrument* instrument, int slot) {
        SongNote n;
        n.m_Instrument = instrument;
        n.m_Voice = slot;
        return n;
    }
    // A note on the cue bus, which skips the band filters: what a voice adds
    // reaches the output unchanged while the master limiter rests.
    static SongNote CueNote(Instrument* instrument, int slot) {
        SongNote n = Note(instrument, slot);
        n.m_PlayerBus = true;
        n.m_StartNow = true;
        return n;
    }

    // Mixes `frames` frames in blocks of up to 100; returns the output.
    std::vector<float> Mix(size_t frames, int channels = 2, bool paused = false) {
        std::vector<float> out(frames * channels, 0.0f);
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min<size_t>(100, frames - done);
            g_AudioCallbacks[channels](nullptr, out.data() + done * channels,
                                       static_cast<uint32_t>(n * 4 * channels), paused);
            done += n;
        }
        return out;
    }

    // Hands the mixer a snapshot of commands (one list for player 0, the same
    // for player 1).
    static void HandOver(std::vector<std::unique_ptr<SongCommand>> commands) {
        auto* snapshot = new CommandSnapshot;
        for (const auto& c : commands) snapshot->m_PlayerCommands[1].push_back(std::make_unique<SongCommand>(*c));
        snapshot->m_PlayerCommands[0] = std::move(commands);
        g_CommandSnapshotQueue.enqueue(snapshot);
    }
    static std::unique_ptr<SongCommand> Command(int64_t time, std::vector<SongNote> notes) {
        auto c = std::make_unique<SongCommand>();
        c->m_Time = time;
        c->m_Notes = std::move(notes);
        return c;
    }
    void Send(const AudioThreadEvent& event) { m_Game->m_MainToAudioEvents.enqueue(event); }
    std::vector<int32_t> Echoes() {
        std::vector<int32_t> ids;
        AudioThreadEvent e;
        while (m_Game->m_AudioToMainEvents.try_dequeue(e)) ids.push_back(e.m_Id);
        return ids;
    }
    // The song becomes the mixer's current song, as Event_SetCurrentSong does.
    void MakeCurrent(Song* song) {
        Send(AudioThreadEvent(Event_SetCurrentSong, song));
        ApplyEvents();
    }

    // A call of no frames: the pending snapshots and events are taken.
    static void ApplyEvents() { g_AudioCallbacks[2](nullptr, nullptr, 0, false); }

    MixerVoice& Voice(int slot) { return m_Game->m_Voices[slot]; }

    std::unique_ptr<Game> m_Game;
    std::unique_ptr<Song> m_Song;
    std::vector<std::unique_ptr<Instrument>> m_Instruments;
    static inline int s_Value = 0;
};

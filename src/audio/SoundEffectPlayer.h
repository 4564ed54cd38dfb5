#pragma once
#include <readerwriterqueue.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/BandPassFilter.h"
#include "audio/StereoLimiter.h"
#include "core/Transform.h"

class SoundEffect;

// Plays sound effects: any thread posts commands, the audio thread applies them
// and mixes up to 64 effect voices into one 16-bit stereo frame whenever the song
// mixer asks, and the main loop turns up to 32 three-dimensional sources and two
// listeners into per-source gain and balance 60 times a second.
class SoundEffectPlayer {
public:
    static constexpr int kVoiceCount = 64;
    static constexpr int kSourceCount = 32;
    static constexpr int kChainCount = 5;

    enum CommandKind : int32_t {
        Command_Play = 1,
        Command_Stop = 2,
        Command_StopAll = 3,
        Command_StopSource = 4,
        Command_SourceGains = 5,
        Command_SetRate = 6,
        Command_SetVolume = 7,
        Command_SetPan = 8,
    };

    struct SfxSource {
        void* m_Owner = nullptr;  // null = free
        Transform m_Pose;
    };
    struct SourceGains {
        float gain = 1.0f, left = 1.0f, right = 1.0f;
    };
    struct SfxVoice {
        SoundEffect* m_Effect = nullptr;  // null = idle
        int32_t m_Played = 0;             // frames since the start or the last rate change
        int32_t m_PlayId = 0;
        int32_t m_Source = -1;
        int32_t m_RateOffset = 0;         // read position at the last rate change
        float m_Rate = 1.0f;
        float m_Volume = 1.0f;
        float m_Pan = 0.0f;
        int32_t m_Chain = 0;
        // Output frames left before the voice stops by itself; -1 plays to the end.
        int32_t m_FramesLeft = -1;
    };
    struct EffectChain {
        bool m_LimiterOn = false;
        StereoLimiter m_Limiter;
        bool m_BandPassOn = false;
        BandPassFilter m_BandPassLeft;
        BandPassFilter m_BandPassRight;
    };
    struct SfxCommand {
        SoundEffect* m_Effect = nullptr;
        int32_t m_Kind = 0;
        int32_t m_PlayId = 0;
        int32_t m_Source = -1;
        float m_Volume = 1.0f;
        float m_Rate = 1.0f;
        float m_SourceGain = 1.0f;
        float m_SourceLeft = 1.0f;
        float m_SourceRight = 1.0f;
        float m_NewRate = 1.0f;
        float m_Pan = 0.0f;
        int32_t m_Chain = 0;
        int32_t m_StopAfterFrames = -1;
    };

    static SoundEffectPlayer& Get();

    // A player of its own (the game uses Get's).
    SoundEffectPlayer();
    SoundEffectPlayer(const SoundEffectPlayer&) = delete;
    SoundEffectPlayer& operator=(const SoundEffectPlayer&) = delete;

    // Starts the effect's copies under one play id, which is returned (0 when the
    // effect has no copies). Any thread. With `stopAfterFrames` above 0 the audio
    // thread stops the play itself after that many output frames, so no timer
    // has to outlive the caller.
    int32_t Play(const std::unique_ptr<SoundEffect>& effect, int source, float volume, int chain, float rate,
                 float pan);
    int32_t PlayEffect(SoundEffect* effect, int source, float volume, int chain, float rate, float pan,
                       int32_t stopAfterFrames = -1);
    // These act on busy voices only: a play id whose sound has ended is let be.
    void Stop(int playId);
    void StopAll();
    void SetRate(int playId, float rate);
    void SetVolume(int playId, float volume);
    void SetPan(int playId, float pan);

    // Source slots (main thread): -1 when all 32 are taken.
    int32_t AcquireSource(void* owner);
    void ReleaseSource(int index);
    void SetSourcePosition(int index, const Transform& pose);
    void SetListenerCount(unsigned count);
    void SetListener(const Transform& pose, int index);
    // Gains and balance of every owned source from the listeners (main thread,
    // once per 60 Hz step).
    void Update();

    // One output frame (audio thread): the caller's two samples are overwritten.
    // `now` is the song mixer's frame clock for the chain limiters.
    void Mix(int16_t out[2], int64_t now);
    // The same with the game speed the caller read once for its whole block.
    void Mix(int16_t out[2], int64_t now, double gameSpeed);
    // The game speed effects play at (1 without a game or for a speed not above 0).
    static double CurrentGameSpeed();
    // Nothing plays and no request waits, so a frame of Mix would be silence and
    // change nothing (audio thread: the requests' consumer).
    bool Idle() const { return m_VoiceScanEnd == 0 && m_Commands.peek() == nullptr; }

    SfxSource m_Sources[kSourceCount];
    // Audio thread only, from then on.
    SourceGains m_SourceGains[kSourceCount];
    SfxVoice m_Voices[kVoiceCount];
    // The voices from here on are idle (audio thread): a play takes the first
    // idle voice, so the busy ones gather at the front and a frame with no
    // effect playing looks at none of them.
    int32_t m_VoiceScanEnd = 0;
    moodycamel::ReaderWriterQueue<SfxCommand> m_Commands{15};
    // Makes the single-producer queue safe for many producers.
    std::mutex m_CommandMutex;
    std::atomic<int32_t> m_NextPlayId{0};
    int32_t m_ListenerCount = 1;
    Transform m_Listeners[2];
    EffectChain m_Chains[kChainCount];

private:
    void Post(const SfxCommand& command);
    void Apply(const SfxCommand& command);
    // The frame a voice reads now: its position at its rate, kept within a loop.
    int64_t ReadPosition(const SfxVoice& voice, double gameSpeed) const;
    void Finish(SfxVoice& voice);
};

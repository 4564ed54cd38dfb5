#include "audio/Mixer.h"
#include "audio/MixerPath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_MIX_AVX2 1
#endif

#include "audio/AudioPositionRecord.h"
#include "audio/Instrument.h"
#include "audio/MusicBands.h"
#include "audio/SoundEffectPlayer.h"
#include "audio/Sample.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/RelaxedAccess.h"
#include "library/Course.h"
#include "platform/FlushDenormals.h"
#include "song/Song.h"
#include "ui/Narrator.h"

moodycamel::ReaderWriterQueue<SongNote> g_NoteQueue(15);
moodycamel::ReaderWriterQueue<CommandSnapshot*> g_CommandSnapshotQueue(15);
CommandSnapshot* g_CommandSnapshot = nullptr;

namespace {
// The crossovers of the three music bands.
constexpr float kLowCrossover = 200.0f;
constexpr float kHighCrossover = 3000.0f;
}  // namespace

LowHighPassFilter g_LowBandLeft(kLowCrossover - 2.5f, true);
LowHighPassFilter g_LowBandRight(kLowCrossover - 2.5f, true);
BandPassFilter g_MidBandLeft(kLowCrossover + 2.5, kHighCrossover - 5.0, 44100.0);
BandPassFilter g_MidBandRight(kLowCrossover + 2.5, kHighCrossover - 5.0, 44100.0);
LowHighPassFilter g_HighBandLeft(kHighCrossover + 5.0f, false);
LowHighPassFilter g_HighBandRight(kHighCrossover + 5.0f, false);
LowHighPassFilter g_EffectsLowPassLeft(1900.0f, true);
LowHighPassFilter g_EffectsLowPassRight(1900.0f, true);

float g_VisualizerLevels[kVisualizerLevelCount] = {};
std::atomic<int32_t> g_VisualizerIndex{0};
std::atomic<float> g_OutputPeak{0.0f};

namespace {

int Clamp16(int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, -32768, 32767)); }
bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kMixerVoiceCount; }
int64_t ThroughFloat(int64_t t) { return static_cast<int64_t>(static_cast<float>(t)); }

// What one block reads once: settings, Game flags and the player rigs, each a
// relaxed load, perhaps one block old.
struct BlockState {
    Game* game = nullptr;
    bool exclusive = false;
    bool inEditor = false;
    bool editorCurrent = false;
    bool accessibleTiming = false;
    bool helperClap = false;
    bool metronome = false;
    bool sliceClap = false;
    int32_t gameMode = 0;
    bool player2VisibleCues = false;
    int32_t buttonAdjustmentMs = 0;
    uint32_t outputBufferFrames = 0;
    int32_t mixRate = 44100;
    float musicGain = 1.0f;
    float sfxGain = 1.0f;
    float cueGain = 1.0f;
    float masterGain = 1.0f;
    bool beatDucking = false;
    float musicBalance = 0.0f;
    bool underwater = false;
    bool airSupply = false;
    int rigCount = 1;
    bool canPlay[2] = {false, false};
    bool allCanPlay = false;
    double airLeft = 1.0;
    bool boosting = false;
    double midScale = 1.0;
};

void ClearAllVoices(Game& game) {
    for (MixerVoice& v : game.m_Voices) v.m_Instrument = nullptr;
}

void ApplyEvent(Game& game, const AudioThreadEvent& event) {
    switch (event.m_Kind) {
    case Event_ClearVoice:
        if (ValidSlot(event.Slot())) game.m_Voices[event.Slot()].m_Instrument = nullptr;
        break;
    case Event_ClearAllVoices:
        ClearAllVoices(game);
        break;
    case Event_SetCurrentSong:
        t_CurrentSong = static_cast<Song*>(event.Pointer());
        break;
    case Event_SetCurrentMission:
        t_CurrentMission = static_cast<MissionNode*>(event.Pointer());
        break;
    case Event_StopSong:
        ClearAllVoices(game);
        // Past the end, so that no further command starts.
        if (Song* song = t_CurrentSong)
            game.m_CommandCursor.store(static_cast<int32_t>(song->m_PlayerCommands[0].size() + 1),
                                       std::memory_order_relaxed);
        break;
    case Event_StopInstrument:
        for (MixerVoice& v : game.m_Voices)
            if (v.m_Instrument == event.Pointer()) {
                v.m_Instrument = nullptr;
                break;
            }
        break;
    case Event_ClearEmptyPressVoice:
        game.m_Voices[kEmptyPressVoice].m_Instrument = nullptr;
        break;
    default:
        break;  // quit, pause and unpause are the output loop's
    }
}

BlockState ReadBlockState(Game& game, int64_t position) {
    BlockState b;
    b.game = &game;
    b.exclusive = RelaxedLoad(game.m_AudioMode) == 0;
    b.inEditor = game.IsInEditor();
    b.editorCurrent = game.Editing() != 0;
    b.accessibleTiming = RelaxedLoad(game.m_AccessibleTimingMode);
    b.helperClap = RelaxedLoad(game.m_HelperClapEnabled);
    b.metronome = RelaxedLoad(game.m_MetronomeEnabled);
    b.sliceClap = game.m_SliceClapEnabled.load(std::memory_order_relaxed);
    b.gameMode = RelaxedLoad(game.m_GameMode);
    b.player2VisibleCues = RelaxedLoad(game.m_Player2UsesVisibleCues);
    b.buttonAdjustmentMs = RelaxedLoad(game.m_ButtonTimingAdjustmentMS);
    b.outputBufferFrames = game.m_OutputBufferFrames.load(std::memory_order_relaxed);
    b.mixRate = game.m_SongSampleRate.load(std::memory_order_relaxed);
    const float music = RelaxedLoad(game.m_MusicVolume);
    const float sfx = RelaxedLoad(game.m_SfxVolume);
    const float cues = RelaxedLoad(game.m_AudioCuesVolume);
    const float master = RelaxedLoad(game.m_MasterVolume);
    // Every volume setting is applied squared.
    b.musicGain = music * music;
    b.sfxGain = sfx * sfx;
    b.cueGain = cues * cues * game.m_CueGain.load(std::memory_order_relaxed);
    b.masterGain = master * master;
    b.beatDucking = game.m_BeatDucking.load(std::memory_order_relaxed);
    b.musicBalance = game.m_MusicBalance.load(std::memory_order_relaxed);
    b.underwater = game.m_Underwater.load(std::memory_order_relaxed);
    Campaign* campaign = RelaxedLoad(game.m_CurrentCampaign);
    b.airSupply = campaign && RelaxedLoad(campaign->m_EnableAirSupply);

    b.rigCount = std::clamp(RelaxedLoad(game.m_NumPlayers), 1, 2);
    double boost = 0.0;
    double air = 1.0;
    b.allCanPlay = true;
    for (int i = 0; i < b.rigCount; ++i) {
        const Car& rig = game.m_PlayerRigs[i];
        boost += RelaxedLoad(rig.m_BoostGauge);
        air = std::min(air, static_cast<double>(RelaxedLoad(rig.m_SubmergedGauge)));
        b.canPlay[i] = rig.CanPlayNotes(position, -1);
        b.allCanPlay = b.allCanPlay && b.canPlay[i];
    }
    const double meanBoost = boost / b.rigCount;
    b.airLeft = std::min(air, 1.0);
    b.boosting = meanBoost > static_cast<double>(0.01f);
    b.midScale = 1.0 - 0.3 * meanBoost;
    return b;
}

// F1: the clap and the notes of the command at the cursor.
void StartStep(const BlockState& b, const CommandSnapshot& snapshot, size_t cursor, int64_t position) {
    Game& game = *b.game;
    for (int i = 0; i < b.rigCount; ++i) {
        const auto& list = snapshot.m_PlayerCommands[i];
        if (cursor >= list.size() || !list[cursor]) continue;
        const SongCommand& cmd = *list[cursor];
        const bool clap =
            ((b.helperClap || (RelaxedLoad(game.m_PlayerRigs[i].m_RigLevel) == 0 && !b.editorCurrent)) &&
             cmd.m_NoteCount != 0 && b.canPlay[i]) ||
            (b.metronome && cmd.m_Position.numerator == 0) || (b.sliceClap && cmd.m_Clap);
        if (!clap) continue;
        if (Instrument* instrument = game.m_ClapInstrument) {
            MixerVoice& v = game.m_Voices[kClapVoice];
            v.m_Instrument = instrument;
            v.m_PlayPosition = 0;
            v.m_HearingTime = position;
            v.m_EditorMuted.store(false, std::memory_order_relaxed);
            v.m_MissedMute = false;
            v.m_Releasing = false;
        }
        break;
    }

    SongCommand* cmd = snapshot.m_PlayerCommands[0][cursor].get();
    if (!cmd) return;
    const int64_t cmdTime = ThroughFloat(cmd->m_Time);
    for (SongNote& n : cmd->m_Notes) {
        if (n.m_Skip) continue;
        // A song file's channel is not bounded: a slot outside the voices is skipped.
        if (!ValidSlot(n.m_Voice)) continue;
        MixerVoice& v = game.m_Voices[n.m_Voice];
        if (n.m_PanOnly) {
            v.m_Pan = n.m_Pan;
            continue;
        }
        if (v.m_SampleMissing) {
            if (n.m_PlayPosition != 0) continue;
            v.m_SampleMissing = false;
        }
        const bool startNow = n.m_ButtonType == -1 || b.inEditor || b.accessibleTiming;
        if (b.exclusive) {
            // A playable keysound sounds only when hit, through the note queue. A
            // playable slice of a music instrument is the music itself: the hit
            // posts nothing for it, so it starts on time as in shared mode.
            const bool keySound = !n.m_Instrument || n.m_Instrument->m_KeySound;
            if (!startNow && keySound) continue;
            v = n;
            v.m_Releasing = false;
        } else if (startNow) {
            v = n;
            v.m_MissedMute = false;
            v.m_Releasing = false;
        } else {
            // A keysound started ahead of its hit; the hit keeps it audible.
            n.m_NoteTime = cmdTime;
            if (!(v.m_Instrument == n.m_Instrument && v.m_Voice == n.m_Voice && v.m_NoteTime == n.m_NoteTime)) v = n;
            v.m_MissedMute = false;
            v.m_Releasing = false;
        }
    }
}

// F2: play, arm and retire requests.
void TakeQueuedNotes(const BlockState& b, int64_t position) {
    Game& game = *b.game;
    SongNote n;
    while (g_NoteQueue.try_dequeue(n)) {
        Instrument* instrument = n.m_Instrument;
        const bool retired = instrument && instrument->m_Retired;
        if (retired) Logger::Get() << "the thing happened - note being deleted is is being played\n";
        if (n.m_RetireInstrument) {
            if (!instrument) continue;
            for (MixerVoice& v : game.m_Voices)
                if (v.m_Instrument == instrument) v.m_Instrument = nullptr;
            // Handed over once: a second retire request must not delete it twice.
            if (!retired) {
                instrument->m_Retired = true;
                g_InstrumentsToDelete.enqueue(instrument);
            }
            continue;
        }
        if (!ValidSlot(n.m_Voice)) continue;
        MixerVoice& v = game.m_Voices[n.m_Voice];
        if (n.m_StartNow) {
            v = n;
            v.m_RetireInstrument = false;
            v.m_MissedMute = false;
            v.m_Releasing = false;
            continue;
        }
        if (!b.exclusive && instrument && !instrument->m_PlayImmediately && n.m_Voice != kEmptyPressVoice) {
            // A hit keysound or a cue.
            if (v.m_Instrument == instrument && v.m_Voice == n.m_Voice && v.m_NoteTime == n.m_NoteTime) {
                v.m_Judgement = n.m_Judgement;
                if (v.m_MissedMute && n.m_Judgement != 5) v.m_MissedMute = false;
            } else if (position >= n.m_NoteTime) {
                // Too late to start; dropped.
            } else {
                v = n;
                v.m_StartNow = false;
                v.m_RetireInstrument = false;
                v.m_MissedMute = false;
                v.m_Releasing = false;
            }
            continue;
        }
        v = n;
        v.m_StartNow = false;
        v.m_RetireInstrument = false;
        v.m_Releasing = false;
        v.m_MissedMute = false;
    }
}

// The voices' sums of a run of frames, in slot order per frame.
struct VoiceSums {
    static constexpr uint32_t kFrames = 128;
    float musicL[kFrames];
    float musicR[kFrames];
    float cueL[kFrames];
    float cueR[kFrames];
    // Where a cue voice that no rig may hear adds its frames.
    float unheard[kFrames];
};

// The music's three bands of a run, each channel's filter run over the whole run.
struct BandRun {
    double lowL[VoiceSums::kFrames];
    double lowR[VoiceSums::kFrames];
    double midL[VoiceSums::kFrames];
    double midR[VoiceSums::kFrames];
    double highL[VoiceSums::kFrames];
    double highR[VoiceSums::kFrames];
};

// What goes into the master limiter over a run, and comes out of it in place.
struct MasterRun {
    double left[VoiceSums::kFrames];
    double right[VoiceSums::kFrames];
};

// The sound effects of a run after their gain.
struct EffectsRun {
    float left[VoiceSums::kFrames];
    float right[VoiceSums::kFrames];
};

// Asks for the frames a voice's next run reads, so that the next run finds them
// in the cache instead of waiting on memory once per voice. (The compiler drops
// its own prefetch built-in here as a call without effect; the instruction
// itself stays.)
void PrefetchNextRun(const uint32_t* data, int64_t frameCount, int64_t offset, int64_t playPosition, float rate,
                     uint32_t count) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    const auto line = [](const uint32_t& word) { asm volatile("prefetcht0 %0" : : "m"(word)); };
    const int64_t first = std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(playPosition) * rate) + offset,
                                              0, frameCount);
    const int64_t last = std::clamp<int64_t>(first + static_cast<int64_t>(static_cast<float>(count) * rate) + 1,
                                             first, frameCount);
    // 16 frames to a 64-byte line.
    for (int64_t i = first; i < last; i += 16) line(data[i]);
    if (last > first) line(data[last - 1]);
#else
    (void)data, (void)frameCount, (void)offset, (void)playPosition, (void)rate, (void)count;
#endif
}

// The read frame of a looping instrument: forwards to the loop end, backwards to
// the loop start, and again.
int64_t LoopedFrame(int64_t idx, int64_t start, int64_t length) {
    if (length <= 0) return start;
    const uint64_t d = static_cast<uint64_t>(idx - start);
    const uint64_t period = 2 * static_cast<uint64_t>(length);
    // Both are positive; the 32-bit remainder is the same and much cheaper.
    const int64_t m = d <= UINT32_MAX && period <= UINT32_MAX
                          ? static_cast<int64_t>(static_cast<uint32_t>(d) % static_cast<uint32_t>(period))
                          : static_cast<int64_t>(d % period);
    return m <= length ? start + m : start + 2 * length - m;
}

// One voice's frame after its gain, clipped to 16 bits, then its pan.
struct PanFactors {
    bool panned;
    float left;
    float right;
};
inline void AddFrame(uint32_t word, float g, const PanFactors& pan, float* sumL, float* sumR) {
    int l = Clamp16(static_cast<int64_t>(static_cast<float>(FrameLeft(word)) * g));
    int r = Clamp16(static_cast<int64_t>(static_cast<float>(FrameRight(word)) * g));
    if (pan.panned) {
        l = static_cast<int>(static_cast<float>(l) * pan.left);
        r = static_cast<int>(static_cast<float>(r) * pan.right);
    }
    *sumL += static_cast<float>(l) / 32768.0f;
    *sumR += static_cast<float>(r) / 32768.0f;
}

#if defined(KORVANE_MIX_AVX2)
// AddPlainFrames' loop eight frames at a time, for processors with AVX2: each lane
// does the same single operations in the same order, so the sums are the same
// to the bit. Returns the frames done. Without `Clip` the gain is within 0..1,
// so no product can leave the 16-bit range and the clip would change nothing.
// The one product that meets an add is a power-of-two scaling of a 16-bit
// value, exact in single precision, so the fused multiply-add gives the sum
// of the separate steps.
template <bool Clip, bool Panned>
__attribute__((target("avx2,fma"))) uint32_t AddPlainFramesWideAs(const uint32_t* words, uint32_t count, float g,
                                                             const PanFactors& pan, float* sumL, float* sumR) {
    uint32_t j = 0;
    const __m256 gain = _mm256_set1_ps(g);
    const __m256 low = _mm256_set1_ps(-32768.0f);
    const __m256 high = _mm256_set1_ps(32767.0f);
    const __m256 leftPan = _mm256_set1_ps(pan.left);
    const __m256 rightPan = _mm256_set1_ps(pan.right);
    const __m256 scale = _mm256_set1_ps(1.0f / 32768.0f);
    for (; j + 8 <= count; j += 8) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + j));
        const __m256i left = _mm256_srai_epi32(_mm256_slli_epi32(w, 16), 16);
        const __m256i right = _mm256_srai_epi32(w, 16);
        __m256 gainedL = _mm256_mul_ps(_mm256_cvtepi32_ps(left), gain);
        __m256 gainedR = _mm256_mul_ps(_mm256_cvtepi32_ps(right), gain);
        if constexpr (Clip) {
            gainedL = _mm256_min_ps(_mm256_max_ps(gainedL, low), high);
            gainedR = _mm256_min_ps(_mm256_max_ps(gainedR, low), high);
        }
        __m256i l = _mm256_cvttps_epi32(gainedL);
        __m256i r = _mm256_cvttps_epi32(gainedR);
        if constexpr (Panned) {
            l = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(l), leftPan));
            r = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(r), rightPan));
        }
        _mm256_storeu_ps(sumL + j, _mm256_fmadd_ps(_mm256_cvtepi32_ps(l), scale, _mm256_loadu_ps(sumL + j)));
        _mm256_storeu_ps(sumR + j, _mm256_fmadd_ps(_mm256_cvtepi32_ps(r), scale, _mm256_loadu_ps(sumR + j)));
    }
    return j;
}

// GCC 12's AVX-512 header warns of its own placeholder values (its bug 105593).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same sixteen frames at a time, for processors with AVX-512, and the same
// fused multiply-add.
template <bool Clip, bool Panned>
__attribute__((target("avx512f"))) uint32_t AddPlainFramesWidestAs(const uint32_t* words, uint32_t count, float g,
                                                                  const PanFactors& pan, float* sumL, float* sumR) {
    uint32_t j = 0;
    const __m512 gain = _mm512_set1_ps(g);
    const __m512 low = _mm512_set1_ps(-32768.0f);
    const __m512 high = _mm512_set1_ps(32767.0f);
    const __m512 leftPan = _mm512_set1_ps(pan.left);
    const __m512 rightPan = _mm512_set1_ps(pan.right);
    const __m512 scale = _mm512_set1_ps(1.0f / 32768.0f);
    for (; j + 16 <= count; j += 16) {
        const __m512i w = _mm512_loadu_si512(words + j);
        const __m512i left = _mm512_srai_epi32(_mm512_slli_epi32(w, 16), 16);
        const __m512i right = _mm512_srai_epi32(w, 16);
        __m512 gainedL = _mm512_mul_ps(_mm512_cvtepi32_ps(left), gain);
        __m512 gainedR = _mm512_mul_ps(_mm512_cvtepi32_ps(right), gain);
        if constexpr (Clip) {
            gainedL = _mm512_min_ps(_mm512_max_ps(gainedL, low), high);
            gainedR = _mm512_min_ps(_mm512_max_ps(gainedR, low), high);
        }
        __m512i l = _mm512_cvttps_epi32(gainedL);
        __m512i r = _mm512_cvttps_epi32(gainedR);
        if constexpr (Panned) {
            l = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(l), leftPan));
            r = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(r), rightPan));
        }
        _mm512_storeu_ps(sumL + j, _mm512_fmadd_ps(_mm512_cvtepi32_ps(l), scale, _mm512_loadu_ps(sumL + j)));
        _mm512_storeu_ps(sumR + j, _mm512_fmadd_ps(_mm512_cvtepi32_ps(r), scale, _mm512_loadu_ps(sumR + j)));
    }
    return j;
}
#pragma GCC diagnostic pop

// AVX2 with the fused multiply-add that every processor with AVX2 has beside it.
bool MixerHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    }();
    return has;
}
bool MixerHasAvx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    return has;
}

// The sixteen-frame loop runs where the processor has it, unless
// LimitMixerToAvx2 asked for the narrower one.
std::atomic<bool> g_MixerWidest{MixerHasAvx512()};

// The widest loop the processor has, then AVX2 for what is left of eight.
uint32_t AddPlainFramesWide(const uint32_t* words, uint32_t count, float g, const PanFactors& pan, float* sumL,
                            float* sumR) {
    const bool clip = !(g >= 0.0f && g <= 1.0f);
    uint32_t j = 0;
    if (g_MixerWidest.load(std::memory_order_relaxed))
        j = clip ? (pan.panned ? AddPlainFramesWidestAs<true, true>(words, count, g, pan, sumL, sumR)
                               : AddPlainFramesWidestAs<true, false>(words, count, g, pan, sumL, sumR))
                 : (pan.panned ? AddPlainFramesWidestAs<false, true>(words, count, g, pan, sumL, sumR)
                               : AddPlainFramesWidestAs<false, false>(words, count, g, pan, sumL, sumR));
    if (count - j < 8) return j;
    words += j, count -= j, sumL += j, sumR += j;
    if (clip)
        return j + (pan.panned ? AddPlainFramesWideAs<true, true>(words, count, g, pan, sumL, sumR)
                               : AddPlainFramesWideAs<true, false>(words, count, g, pan, sumL, sumR));
    return j + (pan.panned ? AddPlainFramesWideAs<false, true>(words, count, g, pan, sumL, sumR)
                           : AddPlainFramesWideAs<false, false>(words, count, g, pan, sumL, sumR));
}
#endif

// The common case: `count` frames read straight from `words` at full gain. The
// same arithmetic as AddFrame, four frames at a time: with |g| < 65536 every
// product fits 32 bits, and clipping before truncating gives what truncating
// first and clipping after gives.
void AddPlainFrames(const uint32_t* words, uint32_t count, float g, const PanFactors& pan, float* sumL,
                    float* sumR) {
    uint32_t j = 0;
#if defined(KORVANE_MIX_AVX2)
    if (MixerHasAvx2()) j = AddPlainFramesWide(words, count, g, pan, sumL, sumR);
#endif
#if defined(__SSE2__)
    const __m128 gain = _mm_set1_ps(g);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 leftPan = _mm_set1_ps(pan.left);
    const __m128 rightPan = _mm_set1_ps(pan.right);
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    for (; j + 4 <= count; j += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + j));
        const __m128i left = _mm_srai_epi32(_mm_slli_epi32(w, 16), 16);
        const __m128i right = _mm_srai_epi32(w, 16);
        __m128i l = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_cvtepi32_ps(left), gain), low), high));
        __m128i r = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_cvtepi32_ps(right), gain), low), high));
        if (pan.panned) {
            l = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(l), leftPan));
            r = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(r), rightPan));
        }
        _mm_storeu_ps(sumL + j, _mm_add_ps(_mm_loadu_ps(sumL + j), _mm_mul_ps(_mm_cvtepi32_ps(l), scale)));
        _mm_storeu_ps(sumR + j, _mm_add_ps(_mm_loadu_ps(sumR + j), _mm_mul_ps(_mm_cvtepi32_ps(r), scale)));
    }
#endif
    for (; j < count; ++j) AddFrame(words[j], g, pan, sumL + j, sumR + j);
}

// F4 for one voice over `count` frames in which no command starts and no request
// is taken, so nothing but the voice itself changes it: frame j mixes at song
// position position0 + j * step. The voice's values that only the main thread
// writes (mute, volume, the rigs' play checks) are read once for the run, as a
// block reads every such value once.
void MixVoiceRun(const BlockState& b, MixerVoice& v, int64_t position0, int64_t step, uint32_t count,
                 VoiceSums& sums) {
    Game& game = *b.game;
    Instrument* instrument = v.m_Instrument;
    if (!instrument || instrument->m_Retired || v.m_EditorMuted.load(std::memory_order_relaxed)) return;

    const bool keysound = !b.exclusive && v.m_ButtonType != -1 && v.m_ButtonType != 9;
    if (keysound && v.m_MissedMute) return;
    // A pre-started keysound nobody hit is silenced once it is this late.
    const bool lateCheck = keysound && !b.inEditor && b.allCanPlay && b.rigCount == 1 && instrument->m_KeySound &&
                           !b.accessibleTiming && !v.m_Hit && (v.m_Judgement == 0 || v.m_Judgement == 5);
    int64_t lateOffset = -v.m_NoteTime;
    if (b.buttonAdjustmentMs < 0)
        lateOffset += static_cast<int64_t>(static_cast<float>(b.buttonAdjustmentMs) / 1000.0f * 44100.0f);
    const int64_t lateLimit = 4 * static_cast<int64_t>(b.outputBufferFrames);

    const Sample* sample = instrument->m_Sample.get();
    if (!sample) {
        if (lateCheck && position0 + lateOffset > lateLimit) {
            v.m_MissedMute = true;
            return;
        }
        v.m_Instrument = nullptr;
        v.m_SampleMissing = true;
        return;
    }

    const int64_t release = static_cast<int64_t>(static_cast<float>(b.mixRate) * instrument->m_ReleaseSeconds);
    const int64_t end = v.m_End;
    const bool loops = instrument->m_Loop;
    const int64_t loopStart = instrument->m_LoopStart;
    const int64_t loopLength = instrument->m_LoopEnd - loopStart;
    const int64_t frameCount = sample->m_FrameCount;
    const uint32_t* data = sample->m_Data.get();
    const int64_t offset = sample->m_OffsetFrames;
    const float rate = v.m_Rate;
    const float songVolume = sample->m_Song ? RelaxedLoad(sample->m_Song->m_Volume) : 1.0f;
    const float gain = songVolume * instrument->m_Volume * v.m_Volume;

    const bool panSlide = v.m_PanSlide;
    const float panStart = v.m_Pan;
    const float panEnd = v.m_PanEnd;
    const float slideLength = v.m_HoldLength != 0 ? static_cast<float>(v.m_HoldLength) : 7350.0f;
    // A pan lowers the other side linearly and never raises either.
    const PanFactors steadyPan{panStart != 0.0f, 1.0f - std::clamp(panStart, 0.0f, 1.0f),
                               std::clamp(panStart + 1.0f, 0.0f, 1.0f)};

    float* sumL = sums.musicL;
    float* sumR = sums.musicR;
    if (v.m_PlayerBus) {
        sumL = sumR = sums.unheard;
        for (int i = 0; i < b.rigCount; ++i) {
            if ((i == 0 || !b.player2VisibleCues) && b.gameMode != 0 &&
                game.m_PlayerRigs[i].CanPlayNotes(v.m_HearingTime, v.m_HearingType)) {
                sumL = sums.cueL;
                sumR = sums.cueR;
                break;
            }
        }
    }

    // Frames that need none of the checks below: read position = play position
    // (rate 1, exact in single precision), before the end, the loop and the
    // sample's last frame, inside the sample, not releasing, and a gain that
    // keeps every product well inside the integers.
    const bool plain = rate == 1.0f && !lateCheck && !panSlide && data && std::fabs(gain) < 65536.0f;
    const int64_t plainStart = std::max<int64_t>(0, -offset);
    int64_t plainLimit = std::min(end, loops ? loopStart : frameCount);
    plainLimit = std::min({plainLimit, frameCount - offset, int64_t{1} << 24});

    int64_t playPosition = v.m_PlayPosition;
    for (uint32_t j = 0; j < count; ++j) {
        if (plain && !v.m_Releasing && playPosition >= plainStart && playPosition < plainLimit) {
            const uint32_t n =
                static_cast<uint32_t>(std::min<int64_t>(count - j, plainLimit - playPosition));
            AddPlainFrames(data + playPosition + offset, n, gain, steadyPan, sumL + j, sumR + j);
            playPosition += n;
            j += n - 1;
            continue;
        }

        const int64_t position = position0 + static_cast<int64_t>(j) * step;
        const int64_t idx = static_cast<int64_t>(static_cast<float>(playPosition) * rate);
        if (lateCheck && position + lateOffset > lateLimit) {
            v.m_MissedMute = true;
            break;
        }

        if (idx >= end) {
            if (release == 0) {
                v.m_PlayPosition = playPosition;
                v.LoopOrStop();
                playPosition = v.m_PlayPosition;
                if (!v.m_Instrument) break;
                continue;
            }
            if (!v.m_Releasing) {
                v.m_Releasing = true;
                v.m_ReleaseStart = position;
            }
        }
        if ((v.m_Releasing && position > v.m_ReleaseStart + release) || (!loops && idx >= frameCount)) {
            v.m_PlayPosition = playPosition;
            v.LoopOrStop();
            playPosition = v.m_PlayPosition;
            if (!v.m_Instrument) break;
            continue;
        }
        if (!data) {
            ++playPosition;
            continue;
        }

        float g = gain;
        if (v.m_Releasing && release > 0)
            g = gain * (1.0f - static_cast<float>(position - v.m_ReleaseStart) / static_cast<float>(release));
        const int64_t p = loops && idx >= loopStart ? LoopedFrame(idx, loopStart, loopLength) : idx;
        const int32_t c = static_cast<int32_t>(p + offset);
        const uint32_t word = c >= 0 && c < frameCount ? data[c] : 0u;
        PanFactors pan = steadyPan;
        if (panSlide) {
            const float t = std::clamp(static_cast<float>(idx) / slideLength, 0.0f, 1.0f);
            const float slid = panStart + (panEnd - panStart) * t;
            pan = {true, 1.0f - std::clamp(slid, 0.0f, 1.0f), std::clamp(slid + 1.0f, 0.0f, 1.0f)};
        }
        AddFrame(word, g, pan, sumL + j, sumR + j);
        ++playPosition;
    }
    v.m_PlayPosition = playPosition;
    if (data && v.m_Instrument) PrefetchNextRun(data, frameCount, offset, playPosition, rate, count);
}

// F14: the checkpoint fade of tutorials and the fade at the end of a course
// song. Its inputs are read once per block; only the song position moves
// within one.
struct FadeInputs {
    bool tutorialFade = false;
    bool fadingOut = false;
    int64_t fadeOutStart = 0;
    int64_t fadeInStart = 0;
    // The course fade's factor, the same for the whole block.
    float courseFactor = 1.0f;
};

FadeInputs ReadFadeInputs(const BlockState& b) {
    Game& game = *b.game;
    FadeInputs f;
    const bool finished = game.m_SongFinished.load(std::memory_order_relaxed);
    MissionNode* mission = t_CurrentMission;
    if (!b.editorCurrent && mission && mission->IsTutorial() && !finished) {
        f.tutorialFade = true;
        f.fadingOut = game.m_CheckpointFadeOut.load(std::memory_order_relaxed);
        if (f.fadingOut)
            f.fadeOutStart = game.m_CheckpointFadeOutStart.load(std::memory_order_relaxed);
        else
            f.fadeInStart = game.m_CheckpointFadeInStart.load(std::memory_order_relaxed);
    }
    Course* course = RelaxedLoad(game.m_CurrentCourse);
    if (finished && course && !game.m_HasCurrentScreen.load(std::memory_order_relaxed)) {
        bool someoneRacing = false;
        for (int i = 0; i < b.rigCount; ++i)
            someoneRacing = someoneRacing || (RelaxedLoad(game.m_PlayerRigs[i].m_Active) &&
                                              !RelaxedLoad(game.m_PlayerRigs[i].m_Wrecked));
        const int32_t index = RelaxedLoad(game.m_CourseSongIndex);
        if (someoneRacing && index >= 0 && static_cast<size_t>(index) + 1 < course->m_Songs.size()) {
            // Full for 2000 ms after the finish, then out over 1000 ms.
            const int32_t finishedMs = game.m_SongFinishedMs.load(std::memory_order_relaxed);
            const float left = static_cast<float>(finishedMs + 3000 - game.GetClockMilliseconds()) / 1000.0f;
            f.courseFactor = std::clamp(left, 0.0f, 1.0f);
        }
    }
    return f;
}

float FadeFactor(const FadeInputs& f, int64_t position) {
    float factor = 1.0f;
    if (f.tutorialFade) {
        if (f.fadingOut) {
            factor = 1.0f - std::clamp(static_cast<float>(position - f.fadeOutStart) / 44100.0f, 0.0f, 1.0f);
        } else if (position - f.fadeInStart < 44100) {
            factor = std::clamp(static_cast<float>(position - f.fadeInStart) / 44100.0f, 0.0f, 1.0f);
        }
    }
    return factor * f.courseFactor;
}

// The block's settings for the music's sum, as factors: a step the block does
// not take is a factor of exactly 1, which changes no frame, so every frame
// takes the same steps. The boost's sign flip is a flipped sign bit.
struct MusicFactors {
    double midScale;
    double muffle;
    double high;
    bool boosting;
    double balanceLeft;
    double balanceRight;
    float musicGain;
    float duck;
    float cueGain;
};

MusicFactors MusicFactorsOf(const BlockState& b) {
    MusicFactors f{b.midScale, 1.0, 1.0, b.boosting, 1.0, 1.0, b.musicGain, b.beatDucking ? 0.5f : 1.0f, b.cueGain};
    if (b.airSupply) {
        f.muffle = b.airLeft * 0.5 + 0.5;
        f.high = b.airLeft;
    }
    if (b.musicBalance != 0.0f) {
        f.balanceLeft = 1.0 - std::clamp(b.musicBalance, 0.0f, 1.0f) * 0.5;
        f.balanceRight = std::clamp(b.musicBalance + 1.0f, 0.0f, 1.0f) * 0.5 + 0.5;
    }
    return f;
}

#if defined(KORVANE_MIX_AVX2)
// AddMasterInputs four frames at a time: each lane takes the single steps of
// the frame loop in its order, so the sums are the same to the bit.
__attribute__((target("avx2"))) uint32_t AddMasterInputsWide(const MusicFactors& f, const BandRun& bands,
                                                            const VoiceSums& sums, const EffectsRun& effects,
                                                            MasterRun& master, uint32_t count) {
    const __m256d midScale = _mm256_set1_pd(f.midScale);
    const __m256d muffle = _mm256_set1_pd(f.muffle);
    const __m256d high = _mm256_set1_pd(f.high);
    const __m256d lowRightSign = _mm256_set1_pd(f.boosting ? -0.0 : 0.0);
    const __m256d balanceLeft = _mm256_set1_pd(f.balanceLeft);
    const __m256d balanceRight = _mm256_set1_pd(f.balanceRight);
    const __m128 musicGain = _mm_set1_ps(f.musicGain);
    const __m128 duck = _mm_set1_ps(f.duck);
    const __m128 cueGain = _mm_set1_ps(f.cueGain);
    uint32_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m256d midL = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(bands.midL + j), midScale), muffle);
        const __m256d midR = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(bands.midR + j), midScale), muffle);
        const __m256d highL = _mm256_mul_pd(_mm256_loadu_pd(bands.highL + j), high);
        const __m256d highR = _mm256_mul_pd(_mm256_loadu_pd(bands.highR + j), high);
        const __m256d lowL = _mm256_loadu_pd(bands.lowL + j);
        const __m256d lowR = _mm256_xor_pd(_mm256_loadu_pd(bands.lowR + j), lowRightSign);
        const __m256d sumL = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(lowL, midL), highL), balanceLeft);
        const __m256d sumR = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(lowR, midR), highR), balanceRight);
        const __m128 musicL = _mm_mul_ps(_mm_mul_ps(_mm256_cvtpd_ps(sumL), musicGain), duck);
        const __m128 musicR = _mm_mul_ps(_mm_mul_ps(_mm256_cvtpd_ps(sumR), musicGain), duck);
        const __m128 cueL = _mm_mul_ps(_mm_loadu_ps(sums.cueL + j), cueGain);
        const __m128 cueR = _mm_mul_ps(_mm_loadu_ps(sums.cueR + j), cueGain);
        _mm256_storeu_pd(master.left + j,
                         _mm256_cvtps_pd(_mm_add_ps(_mm_add_ps(musicL, _mm_loadu_ps(effects.left + j)), cueL)));
        _mm256_storeu_pd(master.right + j,
                         _mm256_cvtps_pd(_mm_add_ps(_mm_add_ps(musicR, _mm_loadu_ps(effects.right + j)), cueR)));
    }
    return j;
}
#endif

// F7 to F9 and F11 over a run: the music's bands summed, balanced and at their
// volume, plus the run's effects and the cue bus, into the master limiter's input.
void AddMasterInputs(const MusicFactors& f, const BandRun& bands, const VoiceSums& sums, const EffectsRun& effects,
                     MasterRun& master, uint32_t count) {
    uint32_t j = 0;
#if defined(KORVANE_MIX_AVX2)
    if (MixerHasAvx2()) j = AddMasterInputsWide(f, bands, sums, effects, master, count);
#endif
    for (; j < count; ++j) {
        const double midL = bands.midL[j] * f.midScale * f.muffle;
        const double midR = bands.midR[j] * f.midScale * f.muffle;
        const double highL = bands.highL[j] * f.high;
        const double highR = bands.highR[j] * f.high;
        const double lowR = f.boosting ? -bands.lowR[j] : bands.lowR[j];
        const double sumL = (bands.lowL[j] + midL + highL) * f.balanceLeft;
        const double sumR = (lowR + midR + highR) * f.balanceRight;
        const float musicL = static_cast<float>(sumL) * f.musicGain * f.duck;
        const float musicR = static_cast<float>(sumR) * f.musicGain * f.duck;
        master.left[j] = musicL + effects.left[j] + sums.cueL[j] * f.cueGain;
        master.right[j] = musicR + effects.right[j] + sums.cueR[j] * f.cueGain;
    }
}

void MixBlock(float* out, uint32_t frames, int channels, bool paused, int& parity) {
    Game* gamePtr = Game::Get();
    if (!gamePtr) {
        if (!paused) std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
        return;
    }
    Game& game = *gamePtr;
    g_AudioThreadWatchdog.SetState("process audio events");

    CommandSnapshot* snapshot = nullptr;
    while (g_CommandSnapshotQueue.try_dequeue(snapshot)) {
        delete g_CommandSnapshot;
        g_CommandSnapshot = snapshot;
    }
    AudioThreadEvent event;
    while (game.m_MainToAudioEvents.try_dequeue(event)) {
        ApplyEvent(game, event);
        game.m_AudioToMainEvents.enqueue(event);
    }

    if (paused) {
        // Readers then take the newest position as it stands.
        if (AudioPositionRecord* record = g_NewestPlaybackPosition.load(std::memory_order_acquire))
            RelaxedStore(record->timestampMicroseconds, int64_t{0});
        return;
    }

    // Denormals in the filters' tails would cost far more than they are worth.
    platform::ScopedFlushDenormals flushDenormals;
    int64_t position = game.m_SongSamplePosition.load(std::memory_order_relaxed);
    int64_t mixed = game.m_MixedFrames.load(std::memory_order_relaxed);
    const BlockState b = ReadBlockState(game, position);
    const FadeInputs fade = ReadFadeInputs(b);
    const double gameSpeed = SoundEffectPlayer::CurrentGameSpeed();
    const bool speaking = Narrator::Get().IsSpeaking();
    const float speechDuck = speaking ? (Narrator::Get().m_Polite.load(std::memory_order_relaxed) ? 0.8f : 0.6f) : 1.0f;

    g_AudioThreadWatchdog.SetState("filling the buffer");
    float peak = 0.0f;
    SoundEffectPlayer& effects = SoundEffectPlayer::Get();
    // Only the events above change the song and the snapshot.
    Song* song = t_CurrentSong;
    CommandSnapshot* commands = song ? g_CommandSnapshot : nullptr;
    VoiceSums sums;
    BandRun bands;
    EffectsRun effectsRun;
    MasterRun master;
    const MusicFactors musicFactors = MusicFactorsOf(b);
    uint32_t f = 0;
    // The block goes in runs of frames. A run's first frame does F1 and F2 in
    // full; the run ends before the next command comes due, so within it only the
    // voices themselves change, and each voice is mixed over the whole run at
    // once. A request that arrives meanwhile is taken at the next run, as if it
    // had come a moment later.
    while (f < frames) {
        uint32_t runEnd = std::min(frames, f + VoiceSums::kFrames);
        if (commands) {
            const auto& list = commands->m_PlayerCommands[0];
            uint32_t cursor = static_cast<uint32_t>(game.m_CommandCursor.load(std::memory_order_relaxed));
            if (cursor < list.size() && list[cursor] && position >= ThroughFloat(list[cursor]->m_Time)) {
                StartStep(b, *commands, cursor, position);
                ++cursor;
                game.m_CommandCursor.store(static_cast<int32_t>(cursor), std::memory_order_relaxed);
            }
            ++position;
            ++mixed;
            // The run ends before the frame at which the next command comes due:
            // frame f + k starts it once position + k - 1 reaches its time.
            if (cursor < list.size() && list[cursor]) {
                const int64_t k = ThroughFloat(list[cursor]->m_Time) - position + 1;
                if (k < static_cast<int64_t>(runEnd - f)) runEnd = f + static_cast<uint32_t>(std::max<int64_t>(k, 1));
            }
        }
        TakeQueuedNotes(b, position);

        // F4: the voices one after the other; each frame still adds them up in
        // slot order, so the sums are those of mixing frame by frame.
        const uint32_t count = runEnd - f;
        const int64_t step = commands ? 1 : 0;
        std::fill(sums.musicL, sums.musicL + count, 0.0f);
        std::fill(sums.musicR, sums.musicR + count, 0.0f);
        std::fill(sums.cueL, sums.cueL + count, 0.0f);
        std::fill(sums.cueR, sums.cueR + count, 0.0f);
        std::fill(sums.unheard, sums.unheard + count, 0.0f);
        for (MixerVoice& v : game.m_Voices) MixVoiceRun(b, v, position, step, count, sums);

        // F5: the three bands of the music, each filter over the whole run.
        SplitMusicBands({&g_LowBandLeft, &g_LowBandRight, &g_HighBandLeft, &g_HighBandRight, &g_MidBandLeft,
                         &g_MidBandRight},
                        sums.musicL, sums.musicR,
                        {bands.lowL, bands.lowR, bands.highL, bands.highR, bands.midL, bands.midR}, count);

        // F5, F6: the three bands limited, each limiter over the whole run; frame j
        // is at mix clock mixed + j * step.
        game.m_LowLimiter.ProcessRun(bands.lowL, bands.lowR, count, 1.0, mixed, step);
        game.m_MidLimiter.ProcessRun(bands.midL, bands.midR, count, 1.0, mixed, step);
        game.m_HighLimiter.ProcessRun(bands.highL, bands.highR, count, 1.0, mixed, step);

        // The master limiter's input. With no effect playing or asked for, the
        // run skips the effects: a request that comes meanwhile starts at the
        // next run, as a note request does. The effects go first, frame by frame
        // (they and the underwater filter keep state per frame); the music's sum
        // then takes the whole run at once.
        const double reference = b.beatDucking ? 0.5 : 1.0;
        const bool effectsIdle = effects.Idle();
        if (!effectsIdle || b.underwater) {
            for (uint32_t j = 0; j < count; ++j) {
                // F10: the sound effects.
                int16_t sfx[2] = {0, 0};
                if (!effectsIdle) effects.Mix(sfx, mixed + static_cast<int64_t>(j) * step, gameSpeed);
                float sfxL = static_cast<float>(sfx[0]) / 32768.0f;
                float sfxR = static_cast<float>(sfx[1]) / 32768.0f;
                if (b.underwater) {
                    sfxL = static_cast<float>(g_EffectsLowPassLeft.Process(sfxL));
                    sfxR = static_cast<float>(g_EffectsLowPassRight.Process(sfxR));
                }
                effectsRun.left[j] = sfxL * b.sfxGain;
                effectsRun.right[j] = sfxR * b.sfxGain;
            }
        } else {
            std::fill_n(effectsRun.left, count, 0.0f * b.sfxGain);
            std::fill_n(effectsRun.right, count, 0.0f * b.sfxGain);
        }
        // F7 to F9, F11: the music's sum, balance and volume, and the cue bus.
        AddMasterInputs(musicFactors, bands, sums, effectsRun, master, count);

        // F12: the master limiter.
        game.m_MasterLimiter.ProcessRun(master.left, master.right, count, reference, mixed, step);

        for (uint32_t j = 0; j < count; ++j) {
            // The song clock of the run's later frames (F1 without a due command).
            if (j > 0 && commands) {
                ++position;
                ++mixed;
            }
            float* frame = out + static_cast<size_t>(f + j) * channels;
            const float L = static_cast<float>(master.left[j]);
            const float R = static_cast<float>(master.right[j]);

            // F13: the level display, every second frame.
            if (++parity % 2 == 0) {
                const float m = (L + R) * 0.5f;
                if (!std::isnan(m)) {
                    const int32_t i = g_VisualizerIndex.load(std::memory_order_relaxed);
                    RelaxedStore(g_VisualizerLevels[i], m * 0.4f + g_VisualizerLevels[i] * 0.6f);
                    peak = std::max(peak, std::fabs(m));
                    g_VisualizerIndex.store((i + 1) % kVisualizerLevelCount, std::memory_order_relaxed);
                }
            }

            // F14, F15: fades, master volume, speech ducking, and the frame out.
            const float g = b.masterGain * speechDuck * FadeFactor(fade, position);
            if (channels == 1) {
                frame[0] = (L * g + R * g) * 0.5f;
            } else {
                frame[0] = L * g;
                frame[1] = R * g;
                for (int c = 2; c < channels; ++c) frame[c] = 0.0f;
            }
        }
        game.m_SongSamplePosition.store(position, std::memory_order_relaxed);
        game.m_MixedFrames.store(mixed, std::memory_order_relaxed);
        f = runEnd;
    }
    g_OutputPeak.store(std::min(1.0f, 2.0f * peak), std::memory_order_relaxed);
    g_AudioThreadWatchdog.SetState("exiting audio_callback");
}

}  // namespace

void LimitMixerToAvx2(bool limit) {
#if defined(KORVANE_MIX_AVX2)
    g_MixerWidest.store(!limit && MixerHasAvx512(), std::memory_order_relaxed);
#else
    (void)limit;
#endif
}

bool MixerUsesAvx512() {
#if defined(KORVANE_MIX_AVX2)
    return g_MixerWidest.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

template <int N>
void audio_callback(void* /*context*/, void* buffer, uint32_t byteCount, bool paused) {
    static_assert(N >= 1 && N <= 8);
    // Each instance counts its own frames for the level display.
    static int parity = 0;
    MixBlock(static_cast<float*>(buffer), byteCount / (4u * N), N, paused, parity);
}

template void audio_callback<1>(void*, void*, uint32_t, bool);
template void audio_callback<2>(void*, void*, uint32_t, bool);
template void audio_callback<3>(void*, void*, uint32_t, bool);
template void audio_callback<4>(void*, void*, uint32_t, bool);
template void audio_callback<5>(void*, void*, uint32_t, bool);
template void audio_callback<6>(void*, void*, uint32_t, bool);
template void audio_callback<7>(void*, void*, uint32_t, bool);
template void audio_callback<8>(void*, void*, uint32_t, bool);

const AudioCallback g_AudioCallbacks[9] = {nullptr,           audio_callback<1>, audio_callback<2>,
                                           audio_callback<3>, audio_callback<4>, audio_callback<5>,
                                           audio_callback<6>, audio_callback<7>, audio_callback<8>};

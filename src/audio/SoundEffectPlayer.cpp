/*
 * Requests from any thread become commands in one queue, and Mix drains that queue on the audio
 * thread before it renders a frame. Voices and the per-source gains are changed while commands are
 * applied or frames are mixed, so they need no lock. Update feeds the same queue with gains worked
 * out from source and listener poses. Each voice adds into the sum of its chain, and the chains
 * are processed and added to give the output. The effect's finished count is the signal back to
 * its owner.
 */
#include "audio/SoundEffectPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/SoundEffect.h"
#include "audio/Sample.h"
#include "core/Game.h"
#include "platform/MathKit.h"
#include "platform/Random.h"

namespace {

// The 64-bit argument lets callers add two ints or convert a large product first and clamp
// afterwards, without overflow on the way.
int Saturate16(int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, -32768, 32767)); }


}  // namespace

double SoundEffectPlayer::CurrentGameSpeed() {
    Game* game = Game::Get();
    const double speed = game ? game->m_CurrentGameSpeed.load(std::memory_order_relaxed) : 1.0;
    // ReadPosition divides by this value, so zero must not get through. A NaN also fails the
    // comparison and gives 1.
    return speed > 0.0 ? speed : 1.0;
}

SoundEffectPlayer& SoundEffectPlayer::Get() {
    static SoundEffectPlayer player;
    return player;
}

// Chain 0 stays unprocessed, chain 1 gets the limiter, and chains 2 to 4 each get one band-pass
// range, given as low and high edge in Hz.
SoundEffectPlayer::SoundEffectPlayer() {
    m_Chains[1].m_LimiterOn = true;
    // With the 16-bit reference level the threshold is 6553.4.
    m_Chains[1].m_Limiter.SetLoudnessRaw(0.2);
    const double bands[3][2] = {{200.0, 7000.0}, {100.0, 2000.0}, {600.0, 4100.0}};
    for (int i = 0; i < 3; ++i) {
        EffectChain& chain = m_Chains[2 + i];
        chain.m_BandPassOn = true;
        chain.m_BandPassLeft.SetBand(bands[i][0], bands[i][1], 44100.0);
        chain.m_BandPassRight.SetBand(bands[i][0], bands[i][1], 44100.0);
    }
}

// The lock is for the posting threads among themselves. The audio thread dequeues without it and
// so does not wait for a poster.
void SoundEffectPlayer::Post(const SfxCommand& command) {
    std::lock_guard<std::mutex> lock(m_CommandMutex);
    m_Commands.enqueue(command);
}

int32_t SoundEffectPlayer::Play(const std::unique_ptr<SoundEffect>& effect, int source, float volume, int chain,
                                float rate, float pan) {
    return PlayEffect(effect.get(), source, volume, chain, rate, pan);
}

int32_t SoundEffectPlayer::PlayEffect(SoundEffect* effect, int source, float volume, int chain, float rate,
                                      float pan, int32_t stopAfterFrames) {
    // Two threads playing at once must not share an id.
    const int32_t id = m_NextPlayId.fetch_add(1, std::memory_order_relaxed);
    if (!effect) return 0;
    const float v = effect->m_RateVariation;
    const float lo = rate - v;
    const float hi = rate + v;
    // Each copy takes its own voice and draws its own rate, but all share one id, so a single Stop
    // ends them together.
    for (int copy = 0; copy < effect->m_CopiesPerPlay; ++copy) {
        SfxCommand command;
        command.m_Effect = effect;
        command.m_Kind = Command_Play;
        command.m_PlayId = id;
        command.m_Source = source;
        command.m_Volume = volume;
        // The draw spans rate - v to rate + v: with rate 1 and variation 0.1 the random extremes
        // give 0.9 and 1.1. A variation of 0 is handled apart because hi - lo would then be a zero
        // divisor.
        command.m_Rate = v == 0.0f ? rate
                                   : lo + static_cast<float>(platform::Rand()) /
                                              (static_cast<float>(platform::kRandMax) / (hi - lo));
        command.m_Pan = pan;
        command.m_Chain = chain;
        command.m_StopAfterFrames = stopAfterFrames > 0 ? stopAfterFrames : -1;
        Post(command);
    }
    return effect->m_CopiesPerPlay < 1 ? 0 : id;
}

void SoundEffectPlayer::Stop(int playId) {
    SfxCommand command;
    command.m_Kind = Command_Stop;
    command.m_PlayId = playId;
    Post(command);
}

void SoundEffectPlayer::StopAll() {
    SfxCommand command;
    command.m_Kind = Command_StopAll;
    Post(command);
}

void SoundEffectPlayer::SetRate(int playId, float rate) {
    SfxCommand command;
    command.m_Kind = Command_SetRate;
    command.m_PlayId = playId;
    command.m_NewRate = rate;
    Post(command);
}

void SoundEffectPlayer::SetVolume(int playId, float volume) {
    SfxCommand command;
    command.m_Kind = Command_SetVolume;
    command.m_PlayId = playId;
    command.m_Volume = volume;
    Post(command);
}

void SoundEffectPlayer::SetPan(int playId, float pan) {
    SfxCommand command;
    command.m_Kind = Command_SetPan;
    command.m_PlayId = playId;
    command.m_Pan = pan;
    Post(command);
}

// The owner pointer itself marks the slot as taken, so it must not be null. The slot keeps its
// previous pose until SetSourcePosition is called, which should happen before the next Update.
int32_t SoundEffectPlayer::AcquireSource(void* owner) {
    for (int i = 0; i < kSourceCount; ++i) {
        if (m_Sources[i].m_Owner) continue;
        m_Sources[i].m_Owner = owner;
        return i;
    }
    return -1;
}

void SoundEffectPlayer::ReleaseSource(int index) {
    if (index < 0 || index >= kSourceCount) return;
    SfxCommand command;
    command.m_Kind = Command_StopSource;
    command.m_Source = index;
    // The stop is queued before the slot is freed. A play posted by the next owner therefore comes
    // later in the queue and is not cut off by it.
    Post(command);
    m_Sources[index].m_Owner = nullptr;
}

void SoundEffectPlayer::SetSourcePosition(int index, const Transform& pose) {
    if (index < 0 || index >= kSourceCount) return;
    m_Sources[index].m_Pose = pose;
}

void SoundEffectPlayer::SetListenerCount(unsigned count) {
    // A count above 2 is ignored and the old one kept. With 0, Update posts the default gains:
    // full volume, centred.
    if (count <= 2) m_ListenerCount = static_cast<int32_t>(count);
}

void SoundEffectPlayer::SetListener(const Transform& pose, int index) {
    // An index equal to the count is accepted, so the second pose can be set while the count is
    // still 1.
    if (index < 0 || index > m_ListenerCount || index > 1) return;
    m_Listeners[index] = pose;
}

void SoundEffectPlayer::Update() {
    for (int s = 0; s < kSourceCount; ++s) {
        if (!m_Sources[s].m_Owner) continue;
        SourceGains candidates[2];
        for (int k = 0; k < m_ListenerCount && k < 2; ++k) {
            const Transform& listener = m_Listeners[k];
            math::Vec3 v = listener.position - m_Sources[s].m_Pose.position;
            const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            SourceGains& c = candidates[k];
            // Volume falls in a straight line with distance: 50 units give 0.75, and 200 or more
            // give silence.
            c.gain = 1.0f - std::clamp(d / 200.0f, 0.0f, 1.0f);
            const math::Quat& q = listener.rotation;
            // The conjugate of a unit quaternion is its inverse, so this turns the vector into the
            // listener's own axes.
            v = math::Rotate(math::MakeQuat(-q.x, -q.y, -q.z, q.w), v);
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // A source at the listener's position has no direction. Any unit vector will do, since
            // the distance factor b below is then almost 0 and removes the panning.
            v = length < 1e-6f ? math::Vec3(1.0f, 0.0f, 0.0f) : v / length;
            // In double precision, so that straight ahead gives a cosine of 0 and
            // not a rounding error that the square root below would magnify.
            const float cosine = static_cast<float>(
                std::sin(std::atan2(static_cast<double>(v.z), static_cast<double>(v.x)) + std::numbers::pi / 2.0));
            // Left and right keep their default of 1, so the source stays centred for this
            // listener.
            if (std::isnan(cosine)) continue;
            // Sources within one unit are panned less.
            const float b = std::clamp(d, 0.0f, 1.0f);
            // The vector runs from source to listener, so a source on the listener's negative x
            // side gives a cosine of 1, which mutes left and leaves right at 1. A cosine of 0.25
            // at a distance of one unit or more gives left 0.5.
            c.left = 1.0f - std::sqrt(std::clamp(cosine, 0.0f, 1.0f)) * b;
            c.right = 1.0f - std::sqrt(std::clamp(-cosine, 0.0f, 1.0f)) * b;
        }
        SourceGains result = candidates[0];
        if (m_ListenerCount == 2) {
            // The closer listener wins, value by value.
            result.gain = std::max(candidates[0].gain, candidates[1].gain);
            result.left = std::max(candidates[0].left, candidates[1].left);
            result.right = std::max(candidates[0].right, candidates[1].right);
        }
        SfxCommand command;
        command.m_Kind = Command_SourceGains;
        command.m_Source = s;
        command.m_SourceGain = result.gain;
        command.m_SourceLeft = result.left;
        command.m_SourceRight = result.right;
        Post(command);
    }
}

// The position is derived from the count of output frames instead of being accumulated, so
// fractional rates do not drift. Rate 1.5 at game speed 0.5 gives q = 3, and after 100 frames the
// voice reads 300 frames past its offset. Fractions are cut off, with no interpolation between
// frames.
int64_t SoundEffectPlayer::ReadPosition(const SfxVoice& voice, double gameSpeed) const {
    const double q = static_cast<double>(voice.m_Rate) / gameSpeed;
    if (q == 1.0) return static_cast<int64_t>(voice.m_RateOffset) + voice.m_Played;
    return static_cast<int64_t>(voice.m_RateOffset) + static_cast<int64_t>(static_cast<double>(voice.m_Played) * q);
}

void SoundEffectPlayer::Finish(SfxVoice& voice) {
    // Release: an owner waiting for the count (an announcer clip) frees the effect
    // once it sees it move, after every read of it here.
    if (voice.m_Effect) voice.m_Effect->m_FinishedCount.fetch_add(1, std::memory_order_release);
    voice.m_Effect = nullptr;
}

void SoundEffectPlayer::Apply(const SfxCommand& command) {
    switch (command.m_Kind) {
    case Command_Play: {
        if (!command.m_Effect) return;
        SfxVoice* voice = nullptr;
        for (SfxVoice& v : m_Voices)
            if (!v.m_Effect) {
                voice = &v;
                break;
            }
        if (!voice) {
            // Every voice is busy here, so m_Effect can be read without a null check. The first
            // stealable voice by index is taken, whatever its age, and Finish reports its end to
            // the old effect.
            for (SfxVoice& v : m_Voices)
                if (v.m_Effect->m_Stealable) {
                    voice = &v;
                    Finish(v);
                    break;
                }
        }
        if (!voice) {
            // A play that gets no voice still counts as finished, otherwise an owner waiting for
            // the count would wait forever.
            command.m_Effect->m_FinishedCount.fetch_add(1, std::memory_order_release);
            return;
        }
        voice->m_Effect = command.m_Effect;
        // Mix scans below this bound, so it must cover the new voice: taking index 4 raises it to
        // at least 5.
        m_VoiceScanEnd = std::max(m_VoiceScanEnd, static_cast<int32_t>(voice - m_Voices) + 1);
        voice->m_PlayId = command.m_PlayId;
        // Both indexes are checked here because Mix uses them on its arrays unchecked. A bad
        // source becomes -1, unpositioned, and a bad chain becomes 0.
        voice->m_Source = command.m_Source >= 0 && command.m_Source < kSourceCount ? command.m_Source : -1;
        voice->m_Volume = command.m_Volume;
        voice->m_Rate = command.m_Rate;
        voice->m_Pan = command.m_Pan;
        voice->m_Chain = command.m_Chain >= 0 && command.m_Chain < kChainCount ? command.m_Chain : 0;
        voice->m_Played = 0;
        voice->m_RateOffset = 0;
        voice->m_FramesLeft = command.m_StopAfterFrames;
        return;
    }
    case Command_Stop:
        for (SfxVoice& v : m_Voices)
            if (v.m_Effect && v.m_PlayId == command.m_PlayId) {
                Finish(v);
                v.m_PlayId = 0;
            }
        return;
    case Command_StopAll:
        for (SfxVoice& v : m_Voices)
            if (v.m_Effect) Finish(v);
        return;
    case Command_StopSource:
        for (SfxVoice& v : m_Voices)
            if (v.m_Effect && v.m_Source == command.m_Source) Finish(v);
        return;
    case Command_SourceGains:
        if (command.m_Source < 0 || command.m_Source >= kSourceCount) return;
        m_SourceGains[command.m_Source] = {command.m_SourceGain, command.m_SourceLeft, command.m_SourceRight};
        return;
    default:
        break;
    }
    // Set rate, volume and pan: the first busy voice of the play.
    SfxVoice* voice = nullptr;
    for (SfxVoice& v : m_Voices)
        if (v.m_Effect && v.m_PlayId == command.m_PlayId) {
            voice = &v;
            break;
        }
    if (!voice) return;
    if (command.m_Kind == Command_SetRate) {
        if (command.m_NewRate == voice->m_Rate) return;
        // The position reached so far becomes the new base, and the count restarts. After 1000
        // frames at rate 1, a change to rate 2 continues from 1000; without this step the voice
        // would jump to 2000.
        voice->m_RateOffset = static_cast<int32_t>(ReadPosition(*voice, CurrentGameSpeed()));
        voice->m_Played = 0;
        voice->m_Rate = command.m_NewRate;
    } else if (command.m_Kind == Command_SetVolume) {
        voice->m_Volume = command.m_Volume;
    } else if (command.m_Kind == Command_SetPan) {
        voice->m_Pan = command.m_Pan;
    }
}

void SoundEffectPlayer::Mix(int16_t out[2], int64_t now) { Mix(out, now, CurrentGameSpeed()); }

void SoundEffectPlayer::Mix(int16_t out[2], int64_t now, double speed) {
    SfxCommand command;
    while (m_Commands.try_dequeue(command)) Apply(command);

    if (m_VoiceScanEnd == 0) {
        // Nothing plays: silence, and no chain advances.
        out[0] = out[1] = 0;
        return;
    }
    // Sums are kept per chain because a limiter or filter has to work on the combined signal of
    // its voices.
    int sums[kChainCount][2] = {};
    bool used[kChainCount] = {};
    int highest = -1;
    int32_t busyEnd = 0;
    for (int32_t i = 0; i < m_VoiceScanEnd; ++i) {
        SfxVoice& v = m_Voices[i];
        SoundEffect* effect = v.m_Effect;
        if (!effect) continue;
        const int64_t frames = effect->m_Data ? effect->m_FrameCount : 0;
        int64_t p = ReadPosition(v, speed);
        // An effect without data has 0 frames and ends here at once. A negative position ends even
        // a looping voice.
        if (p >= frames || p < 0) {
            if (effect->m_Loop && frames > 0 && p >= 0) {
                // Only the read position wraps; m_Played keeps counting. In a loop of 1000 frames,
                // position 2300 reads frame 300.
                p %= frames;
            } else {
                Finish(v);
                continue;
            }
        }
        float g = effect->m_Volume * v.m_Volume;
        float left = 1.0f, right = 1.0f;
        if (v.m_Source >= 0) {
            const SourceGains& s = m_SourceGains[v.m_Source];
            g *= s.gain;
            left = s.left;
            right = s.right;
        }
        // Pan weakens the far side and leaves the near one alone: 0.5 halves left, and -0.25
        // brings right to 0.75. It multiplies with the source's balance.
        if (v.m_Pan != 0.0f) {
            left *= 1.0f - std::clamp(v.m_Pan, 0.0f, 1.0f);
            right *= std::clamp(v.m_Pan + 1.0f, 0.0f, 1.0f);
        }
        const uint32_t frame = effect->m_Data[static_cast<size_t>(p)];
        const int l = Saturate16(static_cast<int64_t>(static_cast<float>(FrameLeft(frame)) * g * left));
        const int r = Saturate16(static_cast<int64_t>(static_cast<float>(FrameRight(frame)) * g * right));
        int* sum = sums[v.m_Chain];
        // Clamping after each voice makes the order count: 30000 + 10000 stops at 32767, and a
        // following -10000 gives 22767, not 30000.
        sum[0] = Saturate16(static_cast<int64_t>(sum[0]) + l);
        sum[1] = Saturate16(static_cast<int64_t>(sum[1]) + r);
        used[v.m_Chain] = true;
        highest = std::max(highest, v.m_Chain);
        ++v.m_Played;
        // The frame just mixed counts, so a limit of 1 plays exactly one frame. The value -1 fails
        // the first test and is not counted down.
        if (v.m_FramesLeft > 0 && --v.m_FramesLeft == 0) {
            Finish(v);
            continue;
        }
        // Reached only by voices that go on playing. If voices 0 and 5 were busy and 5 has just
        // ended, the bound drops to 1.
        busyEnd = i + 1;
    }
    m_VoiceScanEnd = busyEnd;

    int outL = 0, outR = 0;
    for (int c = 0; c <= highest; ++c) {
        if (!used[c]) continue;  // a chain without voices does not advance its filters
        EffectChain& chain = m_Chains[c];
        int l = sums[c][0], r = sums[c][1];
        if (chain.m_LimiterOn) {
            double ol = 0.0, orr = 0.0;
            // The limiter works on the 16-bit scale with 32767 as its reference, while the
            // band-pass below gets values scaled to the range -1 to 1 and is scaled back.
            chain.m_Limiter.Process(l, r, &ol, &orr, 32767.0, now);
            l = Saturate16(static_cast<int64_t>(ol));
            r = Saturate16(static_cast<int64_t>(orr));
        }
        if (chain.m_BandPassOn) {
            l = Saturate16(static_cast<int64_t>(chain.m_BandPassLeft.Process(l / 32768.0) * 32768.0));
            r = Saturate16(static_cast<int64_t>(chain.m_BandPassRight.Process(r / 32768.0) * 32768.0));
        }
        outL = Saturate16(static_cast<int64_t>(outL) + l);
        outR = Saturate16(static_cast<int64_t>(outR) + r);
    }
    // Both values are already clamped to 16 bits, so the narrowing loses nothing.
    out[0] = static_cast<int16_t>(outL);
    out[1] = static_cast<int16_t>(outR);
}

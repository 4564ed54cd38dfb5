/*
 * Runs the audio output thread from opening the device to closing it. AudioThreadEntry calls
 * AudioThreadMain inside the crash guard; that settles the format, fills and starts the device,
 * and stays in RunOutputLoop, which passes each buffer to the LoadData callback and then to
 * MixSpeech. Other threads steer the loop through m_MainToWASAPIEvents, which PostAudioEvent fills
 * and the loop empties once per pass. A pause is answered through m_OutputPauseAcknowledged, so
 * the sender can wait until it holds.
 */
#include "audio/AudioOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "core/CrashReport.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "platform/AudioDevice.h"
#include "platform/CrashGuard.h"
#include "platform/Thread.h"
#include "platform/Time.h"

AudioThreadArgument g_AudioThreadArgument;

namespace {

// Decides what the player sees: Failure puts messages on the screen, Quiet just ends the thread.
enum class AudioExit { Quiet, Failure };

// What one output thread owns. It lives outside the crash guard, so a fault in
// the mixer still closes the device and frees the converters.
struct AudioOutputContext {
    AudioThreadArgument argument;
    std::unique_ptr<platform::AudioDevice> device;
    std::unique_ptr<AudioConversion> conversion;
};

// Gives back Failure so that a failing step can log its code and leave in a single return
// statement.
AudioExit ExitOnError(int code) {
    Logger::Get() << "EXIT_ON_ERROR " << code << "\n";
    return AudioExit::Failure;
}

// Each pass waits for the device, gets a buffer, takes the queued events, mixes and releases the
// buffer. The watchdog is told each step before it begins, so the last state names the call the
// thread is in.
AudioExit RunOutputLoop(AudioOutputContext& context, LoadDataCallback callback, uint32_t bytesPerFrame,
                        uint32_t bufferFrames, bool isFloat, int channels, int deviceRate) {
    Game& game = *Game::Get();
    platform::AudioDevice& device = *context.device;
    const bool exclusive = context.argument.exclusive;
    bool paused = false;
    for (;;) {
        g_AudioThreadWatchdog.Tick();
        g_AudioThreadWatchdog.SetState("getting the buffer from wasapi");
        // Any answer but Ready ends the thread; shared mode reports it as a failure, exclusive
        // mode leaves without a message.
        if (device.WaitForBuffer(2000) != platform::AudioWait::Ready) {
            device.Stop();
            return exclusive ? AudioExit::Quiet : AudioExit::Failure;
        }
        // Exclusive mode refills the whole buffer. Shared mode fills only what has been played: a
        // buffer of 1056 frames with 576 still queued leaves 480. The min keeps the unsigned
        // subtraction from wrapping.
        uint32_t frames = bufferFrames;
        if (!exclusive) {
            g_AudioThreadWatchdog.SetState("getcurrentpadding");
            uint32_t padding = 0;
            if (int result = device.GetCurrentPadding(&padding); result < 0) return ExitOnError(result);
            frames = bufferFrames - std::min(padding, bufferFrames);
            g_AudioThreadWatchdog.SetState("getbuffer");
        }
        uint8_t* data = nullptr;
        if (int result = device.GetBuffer(frames, &data); result < 0) return ExitOnError(result);

        g_AudioThreadWatchdog.SetState("handling m_MainToWASAPIEvents");
        AudioThreadEvent event;
        bool resumed = false;
        // All waiting events are taken before mixing, so the last one decides: a pause followed by
        // an unpause leaves this pass running, yet the pause is still acknowledged.
        while (game.m_MainToWASAPIEvents.try_dequeue(event)) {
            if (event.m_Kind == Event_Quit) {
                Logger::Get() << "audio preExit\n";
                device.Stop();
                return AudioExit::Quiet;
            }
            if (event.m_Kind == Event_Pause) {
                paused = true;
                // Stored by the mixing thread itself, so the previous pass is over and the
                // callback gets paused = true unless an unpause follows. The release pairs with
                // the acquire in PostAudioEvent.
                game.m_OutputPauseAcknowledged.store(event.m_Id, std::memory_order_release);
            } else if (event.m_Kind == Event_Unpause) {
                paused = false;
                // Remembered until after the callback, since the stale flag may fall only once the
                // new position is out.
                resumed = true;
            }
        }

        g_AudioThreadWatchdog.SetState("calling LoadData");
        const uint64_t clockNow = platform::CurrentClock().NowMicroseconds();
        // Moves the due time onto the game clock by subtracting its age: with the clock at 1000000
        // and the buffer due at 990000, the stamp lies 10000 microseconds back. A due time still
        // ahead counts as now because of the min.
        context.conversion->m_BufferDueMicroseconds =
            game.GetClockMicroseconds() - static_cast<int64_t>(clockNow - std::min(clockNow, device.BufferDueMicroseconds()));
        const uint32_t bytes = frames * bytesPerFrame;
        callback(context.conversion.get(), data, bytes, paused);
        // This pass has published the resumed position (or the record already
        // told it within the publishing margin).
        if (resumed) game.m_OutputPositionStale.store(false, std::memory_order_release);
        // The converter can still give out a tail of sound from before the pause, so the buffer is
        // cleared. This has to come before MixSpeech, or the speech would be wiped as well.
        if (paused) std::memset(data, 0, bytes);
        // Speech is not part of the mix: it plays while paused and is never ducked.
        context.conversion->MixSpeech(data, frames, channels, isFloat, deviceRate);

        g_AudioThreadWatchdog.SetState("cleaning up");
        if (int result = device.ReleaseBuffer(frames, false); result < 0) return ExitOnError(result);
    }
}

// The steps build on each other: the format is settled before Initialize, the buffer size is asked
// after it, and one full buffer is handed over before Start so that the device has something to
// play at once.
AudioExit AudioThreadMain(AudioOutputContext& context) {
    Game& game = *Game::Get();
    Logger& log = Logger::Get();
    t_ThreadRole = 2;
    g_AudioThreadWatchdog.Reset();
    platform::SetCurrentThreadName("audio");
    platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);

    const bool exclusive = context.argument.exclusive;
    log << "\n##### AUDIO:\n";
    log << (exclusive ? "Audio: Attempting to use Exclusive mode.\n" : "Audio: Attempting to use Shared mode.\n");
    log << "Audio: CoInitialize\n";
    log << "Audio: CoCreateInstance\n";
    log << "Audio: GetDefaultAudioEndpoint\n";
    context.device = platform::OpenDefaultAudioDevice(exclusive);
    if (!context.device) return ExitOnError(-ENODEV);
    platform::AudioDevice& device = *context.device;
    log << "Audio: pDevice->Activate\n";

    log << "Audio: GetStreamFormat\n";
    const platform::AudioFormat wanted = platform::WantedAudioFormat();
    std::optional<platform::AudioFormat> closest;
    const int answer = device.IsFormatSupported(wanted, &closest);
    // An accepted format is used as wanted, otherwise the device's closest one. If there is none
    // either, stream stays empty and the check before Initialize ends the thread.
    std::optional<platform::AudioFormat> stream = answer == platform::kAudioOk ? std::optional(wanted) : closest;

    log << "Audio: GetDevicePeriod\n";
    int64_t defaultPeriod = 0, minimumPeriod = 0;
    if (int result = device.GetDevicePeriod(&defaultPeriod, &minimumPeriod); result < 0) return ExitOnError(result);
    // Exclusive mode asks for the shortest period and uses it for both values; shared mode passes
    // a periodicity of 0, as WASAPI demands there.
    const int64_t requested = exclusive ? minimumPeriod : defaultPeriod;
    const int64_t periodicity = exclusive ? requested : 0;
    log << "\thnsRequestedDuration: " << requested << "\n";
    log << "\thnsDefaultDuration: " << defaultPeriod << "\n";
    log << "\thnsMinimumDuration: " << minimumPeriod << "\n";
    log << "\thnsPeriodicity: " << periodicity << "\n";

    log << "Audio: pAudioClient->Initialize\n";
    if (!stream) return ExitOnError(answer < 0 ? answer : -EINVAL);
    if (int result = device.Initialize(requested, periodicity, *stream); result < 0) return ExitOnError(result);

    log << "Audio: mySource.SetFormat\n";
    uint32_t bytesPerFrame = 0;
    LoadDataCallback callback = nullptr;
    // SetFormat has logged its own reason, so there is no code to report. The null test covers a
    // table entry that was left empty.
    if (SetFormat(*stream, context.argument.callbacks16, context.argument.callbacksFloat, &bytesPerFrame, &callback) !=
            0 ||
        !callback)
        return AudioExit::Failure;

    log << "Audio: CreateEvent\n";
    log << "Audio: SetEventHandle\n";
    log << "Audio: GetBufferSize\n";
    uint32_t bufferFrames = 0;
    if (int result = device.GetBufferSize(&bufferFrames); result < 0) return ExitOnError(result);
    log << "Audio: bufferFrameCount " << bufferFrames << "\n";
    log << "Audio: GetService\n";

    // Must exist before the first callback, which gets it as its context.
    context.conversion = std::make_unique<AudioConversion>(context.argument.converterType);
    log << "Audio: GetBuffer\n";
    uint8_t* data = nullptr;
    if (int result = device.GetBuffer(bufferFrames, &data); result < 0) return ExitOnError(result);
    log << "Audio: LoadData\n";
    // The first fill is never paused: events already in the queue wait for the loop's first pass.
    callback(context.conversion.get(), data, bufferFrames * bytesPerFrame, false);
    log << "Audio: ReleaseBuffer\n";
    if (int result = device.ReleaseBuffer(bufferFrames, false); result < 0) return ExitOnError(result);

    // "Pro Audio" is the thread's real-time priority; refused, it runs on normally.
    if (exclusive) platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);

    log << "Audio: audio client start\n";
    if (int result = device.Start(); result < 0) return ExitOnError(result);

    game.m_OutputBufferFrames.store(bufferFrames, std::memory_order_relaxed);
    game.m_MixSampleRate.store(44100, std::memory_order_relaxed);
    game.m_OutputSampleRate.store(static_cast<int32_t>(stream->samplesPerSec), std::memory_order_relaxed);
    // Raised only after the device has started; until then PostAudioEvent skips its 5 ms wait.
    game.m_AudioRunning.store(true, std::memory_order_relaxed);
    log << "Audio: starting loop\n";
    return RunOutputLoop(context, callback, bytesPerFrame, bufferFrames, stream->IsFloat(), stream->channels,
                         static_cast<int>(stream->samplesPerSec));
}

}  // namespace

// Takes the argument by value, so later changes to the caller's copy do not reach a running
// thread.
void AudioThreadEntry(AudioThreadArgument argument) {
    AudioOutputContext context;
    context.argument = argument;
    // Keeps this value if a fault cuts AudioThreadMain short, because the assignment happens only
    // after its return.
    AudioExit exit = AudioExit::Quiet;
    const bool finished = platform::RunGuarded(
        "audio thread", [&] { exit = AudioThreadMain(context); },
        [](const platform::CrashInfo& info) { AudioCrashFilter(info); });

    Game& game = *Game::Get();
    if (finished) {
        if (exit == AudioExit::Failure) {
            Logger::Get() << "ERROR audio failed to initialize\n";
            game.PostScreenMessage("Audio failed to initialize!  Check log.txt", false);
            if (argument.exclusive) {
                game.PostScreenMessage("Real-time audio does not work on all machines.", false);
                game.PostScreenMessage("Try standard audio mode in game settings.", false);
            }
        }
        Logger::Get() << "audio thread ending\n";
        game.m_AudioRunning.store(false, std::memory_order_relaxed);
    }
    // Done after a fault as well as after a normal end. The thread is marked as exited last, when
    // device and converters are gone.
    context.device.reset();
    context.conversion.reset();
    g_AudioThreadWatchdog.MarkExited();
}

// With wait set, a pause blocks until the loop has taken it. The id must differ from that of the
// previous pause, or the old acknowledgement would end the wait at once.
void PostAudioEvent(const AudioThreadEvent& event, bool wait) {
    Game& game = *Game::Get();
    game.m_MainToWASAPIEvents.enqueue(event);
    if (!wait) return;
    if (event.m_Kind == Event_Pause) {
        // Until the loop has taken the pause, a pass may still be mixing and moving
        // the song position under a seek.
        const uint32_t start = platform::TickCount32();
        // The finished flag ends the wait early when no thread is left to answer.
        while (game.m_OutputPauseAcknowledged.load(std::memory_order_acquire) != event.m_Id &&
               !game.m_AudioThreadFinished.load()) {
            // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10
            // gives 32 ms. On a timeout the caller learns nothing; only the log tells.
            if (platform::TickCount32() - start >= 200) {
                Logger::Get() << "audio pause not taken within 200 ms\n";
                return;
            }
            platform::SleepMs(1);
        }
        return;
    }
    // The other events have no acknowledgement, so waiting for them is a flat 5 ms, and only while
    // the output runs.
    if (game.m_AudioRunning.load(std::memory_order_relaxed)) platform::SleepMs(5);
}

// Drops the events without acting on them. A quit left in the queue would end the next output loop
// in its first pass. A pause dropped here is never acknowledged, and a sender waiting for it runs
// into its time limit unless the thread has finished.
void DrainWasapiEvents() {
    AudioThreadEvent event;
    while (Game::Get()->m_MainToWASAPIEvents.try_dequeue(event)) {
    }
}

// Starting and stopping the audio output thread, and the main thread's control
// of the song position through it.
#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/AudioOutput.h"
#include "core/Game.h"
#include "race/Car.h"
#include "core/Logger.h"
#include "platform/Time.h"
#include "song/Song.h"
#include "song/Track.h"

void Game::SetUpAudio() {
    Logger& log = Logger::Get();
    log << "SetUpAudio()\n";
    if (m_AudioSetUp.load()) {
        log << "audio already set up\n";
        return;
    }
    // A thread that ended by itself (a stall, a failure) is joined before the next.
    if (m_AudioOutputThread.joinable() && m_AudioThreadFinished.load()) m_AudioOutputThread.join();
    if (!m_AudioThreadFinished.load()) {
        log << "ERROR the previous audio thread is still running - audio not set up\n";
        return;
    }
    m_AudioSetUp.store(true);

    g_AudioThreadArgument.exclusive = m_AudioMode == 0;
    std::copy(std::begin(g_LoadData16), std::end(g_LoadData16), g_AudioThreadArgument.callbacks16);
    std::copy(std::begin(g_LoadDataFloat), std::end(g_LoadDataFloat), g_AudioThreadArgument.callbacksFloat);
    g_AudioThreadArgument.converterType = std::clamp(m_SampleRateConversionQuality, 1, 2);

    // A quit left over from an earlier tear-down must not end the new thread.
    DrainWasapiEvents();

    // The song is queued before the thread starts, so the thread's first block
    // already mixes it and the device's first frame is the song clock's. Sent
    // after the start, it could come after that block, and the song would then
    // start a block behind the device. Its echo is left for the next sender,
    // which drains old echoes first.
    AudioThreadEvent echo;
    while (m_AudioToMainEvents.try_dequeue(echo)) {
    }
    log << "MainToAudioEvent: Event_SetCurrentSong\n";
    m_MainToAudioEvents.enqueue(AudioThreadEvent(Event_SetCurrentSong, t_CurrentSong));

    log << "creating audio thread\n";
    m_AudioThreadFinished.store(false);
    const AudioThreadArgument argument = g_AudioThreadArgument;
    m_AudioOutputThread = std::thread([this, argument] {
        AudioThreadEntry(argument);
        m_AudioThreadFinished.store(true);
    });

    // The echo comes with the first buffer, before the device starts; a race
    // iteration in between would take audio for stopped and end the game.
    const uint32_t start = platform::TickCount32();
    while (!m_AudioRunning.load() && !m_AudioThreadFinished.load() && platform::TickCount32() - start < 2000)
        platform::SleepMs(1);
    if (m_Paused) PostAudioEvent(AudioThreadEvent(Event_Pause, nullptr), true);
}

void Game::TearDownAudio() {
    Logger& log = Logger::Get();
    log << "TearDownAudio()\n";
    if (!m_AudioSetUp.load()) return;
    m_AudioSetUp.store(false);
    PostAudioEvent(AudioThreadEvent(Event_Quit, nullptr), true);
    // The mixer reads the Game, and a set-up right after must not find it running.
    // The bound is on the real clock: it is an OS thread ending, not game time.
    const auto start = std::chrono::steady_clock::now();
    while (!m_AudioThreadFinished.load()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2500)) {
            log << "audio thread did not end within 2500 ms\n";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_AudioOutputThread.joinable()) m_AudioOutputThread.join();
}

void Game::SeekSong(int64_t t) {
    if (!m_Paused) return;
    m_RegenerateCommandsOnUnpause = true;
    m_SongSamplePosition.store(t);
    m_SimulatedSample = t;
    MainToAudioEvent(AudioThreadEvent(Event_ClearAllVoices, nullptr));
    if (Song* song = t_CurrentSong) {
        ResyncCommandCursor();
        const float param = m_Track->SampleToParam(song->AudioToTrackSamples(t));
        PlaceCourseComboSetPiece(song, param, true);
    }
}

void Game::StopAllSounds() { MainToAudioEvent(AudioThreadEvent(Event_ClearAllVoices, nullptr)); }

void Game::SeekBySeconds(float seconds) {
    if (!m_Paused) return;
    SeekSong(m_StoredSongPosition.load() + static_cast<int64_t>(seconds * 44100.0f));
}

void Game::SeekByBeats(float beats) {
    if (!m_Paused) return;
    Song* song = t_CurrentSong;
    if (!song) return;
    const double b = song->SamplesToPosition(m_StoredSongPosition.load());
    const int64_t target = song->PositionToSamples(b + beats);
    SeekSong(target);
    // The player rigs jump with the song.
    const float seconds = static_cast<float>(static_cast<double>(target) / 44100.0);
    const auto targetBeats = static_cast<float>(song->SamplesToPosition(target));
    for (int i = 0; i < m_NumPlayers && i < 2; ++i) m_PlayerRigs[i].UpdatePlayer(seconds, targetBeats, target);
}

/*
 * Carries a sound file from request to mixer across two threads. Play notes the wanted path and
 * starts a loader thread; LoadFile decodes there and pushes the finished Instrument into m_Loaded;
 * Update takes it out on the owner's thread and starts it if its path is still the wanted one. An
 * instrument that was started leaves through Retire, while one that never was is deleted here.
 */
#include "audio/AsyncAudioPlayer.h"

#include "audio/Instrument.h"
#include "audio/PlayInstrument.h"
#include "audio/Sample.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "song/Song.h"

AsyncAudioPlayer::~AsyncAudioPlayer() {
    if (m_Current) Retire(m_Current);
    m_Current = nullptr;
    // Joined before the queue is emptied: a running loader still uses this object and could push
    // one more instrument after the last dequeue.
    for (Loader& loader : m_Loaders)
        if (loader.m_Thread.joinable()) loader.m_Thread.join();
    m_Loaders.clear();
    // Loaded but never taken by Update: they never reached the mixer.
    Instrument* instrument = nullptr;
    while (m_Loaded.try_dequeue(instrument)) delete instrument;
}

// Makes the same call that starts an instrument in Update, with the fifth argument true. It reads
// m_Slot, so Play has to call it before storing the new slot.
void AsyncAudioPlayer::Retire(Instrument* instrument) {
    PlayInstrumentPanned(instrument, m_Slot, m_Volume, m_Loops, true, 0.0f);
}

void AsyncAudioPlayer::Play(const std::string& path, int slot, float volume, int loops, bool plainPath) {
    // Only the path is compared, so a repeated request with another slot, volume or loop count
    // changes nothing.
    if (path == m_WantedPath) return;
    if (m_Current) {
        Retire(m_Current);
        m_Current = nullptr;
    }
    m_WantedPath = path;
    m_Slot = slot;
    m_Volume = volume;
    m_Loops = loops;

    // The sound-holder song is the owner thread's to read; the loader gets the pointer.
    Game* game = Game::Get();
    Song* song = game ? game->m_SoundHolderSong.get() : nullptr;
    auto done = std::make_unique<std::atomic<bool>>(false);
    // The flag lives on the heap, so the loader's pointer stays valid when m_Loaders moves its
    // elements.
    std::atomic<bool>* flag = done.get();
    // The first request is number 1, so the initial 0 in m_FailedRequest matches none.
    ++m_Request;
    std::thread thread(&AsyncAudioPlayer::LoadFile, this, plainPath, path, song, flag, m_Request);
    m_Loaders.push_back(Loader{std::move(thread), std::move(done)});
}

void AsyncAudioPlayer::LoadFile(bool plainPath, std::string path, Song* song, std::atomic<bool>* done,
                                uint64_t request) {
    std::unique_ptr<Sample> sample;
    LoadSample(song, sample, path, plainPath);
    auto* instrument = new Instrument(path, path, std::move(sample), true);
    Sample* loaded = instrument->m_Sample.get();
    if (loaded && loaded->m_Data && loaded->m_FrameCount > 0) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Loaded.enqueue(instrument);
    } else {
        Logger::Get() << "AsyncAudioPlayer could not load " << path << "\n";
        MessageChannel& debug = GetDebugChannel();
        debug << "AsyncAudioPlayer deleting failed instrument: " << static_cast<const void*>(instrument);
        if (loaded) debug << "\tsample: " << static_cast<const void*>(loaded);
        delete instrument;
        m_FailedRequest.store(request, std::memory_order_release);
    }
    // Last step of the thread: once Update sees the flag, its join has next to nothing to wait
    // for.
    done->store(true);
}

void AsyncAudioPlayer::Update() {
    Instrument* instrument = nullptr;
    while (m_Loaded.try_dequeue(instrument)) {
        // Requests for A, B and A again can bring two instruments for A; both match, and the later
        // arrival retires the earlier.
        if (instrument->m_SampleFile != m_WantedPath) {
            MessageChannel& debug = GetDebugChannel();
            debug << "AsyncAudioPlayer deleting unwanted instrument: " << static_cast<const void*>(instrument);
            if (instrument->m_Sample) debug << "\tsample: " << static_cast<const void*>(instrument->m_Sample.get());
            delete instrument;
            continue;
        }
        if (m_Current) Retire(m_Current);
        m_Current = instrument;
        // The live volume first: the start request then carries the volume in
        // effect whenever the mixer takes it.
        if (Game* game = Game::Get()) game->SetPlayerValue(m_Slot, m_Volume);
        PlayInstrumentPanned(instrument, m_Slot, m_Volume, m_Loops, false, 0.0f);
    }
    // Runs backwards so that an erase shifts only entries already visited.
    for (size_t i = m_Loaders.size(); i-- > 0;) {
        if (!m_Loaders[i].m_Done->load()) continue;
        m_Loaders[i].m_Thread.join();
        m_Loaders.erase(m_Loaders.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void AsyncAudioPlayer::Stop() {
    if (m_Current) {
        Retire(m_Current);
        m_Current = nullptr;
    }
    // With no wanted path, a load still under way is dropped by Update when it arrives.
    m_WantedPath.clear();
}

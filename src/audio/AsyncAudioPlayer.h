#pragma once
#include <readerwriterqueue.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Instrument;
class Song;

// Plays one sound file at a time in one mixer voice (song previews, the title
// music, the results music). Each request decodes its file on a loader thread;
// Update, once per frame on the owner's thread, starts what arrived for the
// latest request and drops what arrived for older ones, so scrolling through a
// list faster than files load only ever plays the last wish.
class AsyncAudioPlayer {
public:
    AsyncAudioPlayer() = default;
    // Retires the current instrument and waits for every loader.
    virtual ~AsyncAudioPlayer();
    AsyncAudioPlayer(const AsyncAudioPlayer&) = delete;
    AsyncAudioPlayer& operator=(const AsyncAudioPlayer&) = delete;

    // Requests a file; the path now playing or on its way is left alone. With
    // plainPath the path is read as given, else through the content packs.
    void Play(const std::string& path, int slot, float volume, int loops, bool plainPath);
    void Update();
    // Retires the current instrument and forgets the path, so the next Play of
    // the same path starts it again.
    void Stop();
    bool IsPlaying() const { return m_Current != nullptr; }
    // The file of the latest request could not be loaded; a repeated Play of the
    // same path does not try again.
    bool LoadFailed() const {
        return !m_WantedPath.empty() && m_FailedRequest.load(std::memory_order_acquire) == m_Request;
    }

    struct Loader {
        std::thread m_Thread;
        std::unique_ptr<std::atomic<bool>> m_Done;
    };

    // Serialises the loaders pushing into m_Loaded; the owner reads it unlocked.
    std::mutex m_Mutex;
    moodycamel::ReaderWriterQueue<Instrument*> m_Loaded{15};
    Instrument* m_Current = nullptr;
    std::string m_WantedPath;
    int32_t m_Slot = -1;
    float m_Volume = 1.0f;
    int32_t m_Loops = -1;
    std::vector<Loader> m_Loaders;
    // Numbers the requests (owner thread); a loader that fails stores its own.
    uint64_t m_Request = 0;
    std::atomic<uint64_t> m_FailedRequest{0};

private:
    void Retire(Instrument* instrument);
    void LoadFile(bool plainPath, std::string path, Song* song, std::atomic<bool>* done, uint64_t request);
};

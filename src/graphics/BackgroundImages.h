#pragma once
#include <readerwriterqueue.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class Bitmap;
class PlayableBase;

// The background and preview pictures of the entry a track list highlights.
// A request is acted on once it is more than 150 ms old without a newer one:
// the files are found on the main thread, read on a short-lived worker and
// handed to the render thread, which cross-fades from the old pair to the new.
// Songs without pictures fall back to their expansion's defaults, then to one
// of the generic pictures in "UI_Backgrounds", always the same for an entry.
class BackgroundImages {
public:
    // One shown pair.
    struct LoadedImage {
        std::shared_ptr<Bitmap> background;
        std::shared_ptr<Bitmap> preview;
        int32_t addedTime = 0;
        int32_t fadeOutStart = 0;
        bool fadingOut = false;
    };
    using BitmapPair = std::pair<std::shared_ptr<Bitmap>, std::shared_ptr<Bitmap>>;

    static BackgroundImages& Instance();
    BackgroundImages();
    ~BackgroundImages();
    BackgroundImages(const BackgroundImages&) = delete;
    BackgroundImages& operator=(const BackgroundImages&) = delete;

    // Main thread.
    void Request(const PlayableBase* playable);
    // Main thread, before an entry is destroyed: a request for it is dropped.
    void ForgetPlayable(const PlayableBase* playable);
    // Main thread, every loop iteration: reaps finished workers, drops faded
    // pairs and acts on a settled request.
    void Update();
    // Drops every shown pair.
    void Clear();
    // Shutdown, before the Game goes: waits for the workers (each reads at most
    // two pictures) and drops every pair, so no bitmap outlives the GPU registry.
    void Shutdown();

    // Render thread: the pictures behind everything else of the screen, the
    // high-contrast veil and the vignette; and the previews in a panel (screen
    // mode 2).
    void DrawBackground();
    void DrawPreview(float x, float y, float w, float h);

    // A worker's body: reads both pictures and hands over the pair when either
    // loaded; sets `done` last.
    void LoadPair(std::string backgroundPath, std::string previewPath, std::shared_ptr<std::atomic<bool>> done);

    // The pair's opacity at game-clock time t.
    static float FadeAlpha(const LoadedImage& image, int32_t t);
    // The generic picture of a playable: entry r mod count, r the first value
    // of the 15-bit generator seeded with the name's byte sum (bytes signed).
    static int GenericIndex(const PlayableBase* playable, int count);

    // Render thread: moves the handed-over pairs into the shown list.
    void TakeReadyPairs(int32_t t);

    // The entry last requested and the game-clock time of the request.
    const PlayableBase* RequestedPlayable() const;
    int32_t RequestTimeMs() const;
    // How often Clear ran; tests read it.
    int32_t ClearCount() const;
    // Paths the last acted-on request found.
    std::string BackgroundPath() const { return m_BackgroundPath; }
    std::string PreviewPath() const { return m_PreviewPath; }
    size_t WorkerCount() const { return m_Workers.size(); }
    bool RequestPending() const { return m_RequestPending; }
    // A copy of the shown list.
    std::vector<LoadedImage> ShownPairs() const;
    // Render thread: the paths of the newest pair once it shows at full
    // opacity with its textures made (false before).
    bool NewestPairFullyShown(std::string& background, std::string& preview) const;

    // Test seams: the game clock in milliseconds, and how a worker is started
    // (a starter that throws stands for a thread that cannot start).
    std::function<int32_t()> m_Clock;
    std::function<std::thread(std::function<void()>)> m_StartThread;

private:
    struct Worker {
        std::unique_ptr<std::thread> thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    int32_t Now() const;
    void FindFiles(const PlayableBase* playable);

    std::string m_BackgroundPath;
    std::string m_PreviewPath;
    std::vector<LoadedImage> m_Images;
    mutable std::recursive_mutex m_ImagesMutex;
    std::vector<Worker> m_Workers;
    std::mutex m_ReadyMutex;
    moodycamel::ReaderWriterQueue<BitmapPair> m_Ready{15};
    int32_t m_RequestTime = 0;
    bool m_RequestPending = true;
    const PlayableBase* m_RequestedPlayable = nullptr;
    std::atomic<int32_t> m_ClearCount{0};
};

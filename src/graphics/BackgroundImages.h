#pragma once
#include <cstdint>
#include <mutex>

class PlayableBase;

// The background and preview pictures of the entry a screen shows. A request
// remembers the entry and when it was made; the loader thread that reads the
// pictures once a request is 151 ms old, and their drawing, come later.
class BackgroundImages {
public:
    static BackgroundImages& Instance();

    // Main thread.
    void Request(const PlayableBase* playable);
    // Drops every loaded picture and the request.
    void Clear();

    // The entry last requested (null after Clear) and the game-clock time of the request.
    const PlayableBase* RequestedPlayable() const;
    int32_t RequestTimeMs() const;
    // How often Clear ran; tests read it.
    int32_t ClearCount() const;

private:
    mutable std::mutex m_Mutex;
    const PlayableBase* m_Requested = nullptr;
    int32_t m_RequestTimeMs = 0;
    int32_t m_ClearCount = 0;
};

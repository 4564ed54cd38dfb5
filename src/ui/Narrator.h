#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// One text waiting to be spoken (or copied to the clipboard).
struct NarrationRequest {
    std::string text;
    bool interrupt = false;  // cut off what is being spoken
    bool polite = false;     // wait for the current speech
    bool operator==(const NarrationRequest&) const = default;
};

// The narration queue. Any thread narrates; the narrator thread takes the queued
// requests for the speech back end.
class Narrator {
public:
    static Narrator& Get();
    // Replaces the global narrator (tests install a recording one); null restores it.
    static void SetInstance(Narrator* narrator);

    Narrator() = default;
    virtual ~Narrator() = default;
    Narrator(const Narrator&) = delete;
    Narrator& operator=(const Narrator&) = delete;

    // Queues a text; dropped unless forced or the "narration" setting is on (1).
    void Narrate(const std::string& text, bool force, bool interrupt, bool polite);

    // Appends to the line buffer; a buffer ending in a line break is narrated at
    // once, interrupting, and emptied.
    Narrator& operator<<(const std::string& text);

    // Everything queued so far, oldest first (the narrator thread's side).
    std::vector<NarrationRequest> TakeQueued();

    // Speech is audible: the narrator thread's flag, or speech samples still
    // waiting for the output. The mixer ducks the music while it is.
    bool IsSpeaking() const;

    // Refreshed by the narrator thread from the voice: speaking, and whether the
    // current narration was asked for politely. Read by the audio thread.
    std::atomic<bool> m_Speaking{false};
    std::atomic<bool> m_Polite{false};

protected:
    virtual void Enqueue(NarrationRequest request);

private:
    static constexpr size_t kMaxQueued = 256;
    std::mutex m_Mutex;
    std::deque<NarrationRequest> m_Queue;
    std::string m_LineBuffer;
};

// Cuts the current speech short: narrates "..." forced and interrupting.
Narrator& InterruptNarration();

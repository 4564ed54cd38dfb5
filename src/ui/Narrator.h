#pragma once
#include <readerwriterqueue.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class SpeechEngine;
}

// One text for the narrator thread, placeholders already expanded.
struct NarrationRequest {
    std::string text;
    bool interrupt = false;  // drop what is queued or being spoken first
    bool polite = false;     // was asked for politely (the mixer ducks less)
    bool quit = false;       // ends the narrator thread
    bool operator==(const NarrationRequest&) const = default;
};

// The game's one narration queue. Any thread narrates; the narrator thread wakes
// every 100 ms and hands the queued texts to the speech engine, or, with
// "clipboardNarration" on, each text goes straight to the clipboard instead.
class Narrator {
public:
    static Narrator& Get();
    // Replaces the global narrator (tests install their own); null restores it.
    static void SetInstance(Narrator* narrator);

    Narrator();
    virtual ~Narrator();
    Narrator(const Narrator&) = delete;
    Narrator& operator=(const Narrator&) = delete;

    // Starts the narrator thread, which brings up the espeak-ng voice, or `engine`.
    void SetUp();
    void SetUp(std::unique_ptr<platform::SpeechEngine> engine);
    // Brings `engine` up on the calling thread and starts no thread: the caller
    // drives ServiceQueue itself.
    void SetUpWithoutThread(std::unique_ptr<platform::SpeechEngine> engine);
    // Lets the thread speak everything queued so far, in order, then stops it
    // and releases the engine.
    void Shutdown();

    // The single entry point for speech. Dropped unless forced or "narration" is
    // 1; a polite text also gives way to one queued less than 500 ms ago or still
    // being spoken, unless that one was polite too.
    void Narrate(const std::string& text, bool force, bool interrupt, bool polite);
    // Cuts the current speech short with a short pause text.
    void Interrupt();

    // Collects text; a line ending in "\n" is narrated whole (interrupting) and
    // the buffer emptied.
    Narrator& operator<<(const char* text);
    Narrator& operator<<(const std::string& text);
    Narrator& operator<<(int value);

    // The narrator thread's round: speaks every queued request in order and
    // refreshes the speaking flag. False once a quit request was taken.
    bool ServiceQueue();
    // Everything queued so far, oldest first, taken off the queue unspoken. Only
    // while no narrator thread runs.
    std::vector<NarrationRequest> TakeQueued();

    // Speech is audible: the narrator thread's flag, or speech samples still
    // waiting for the output. The mixer ducks the music while it is.
    bool IsSpeaking() const;

    // The engine says it is speaking (refreshed by the narrator thread), and the
    // polite flag of the last queued text.
    std::atomic<bool> m_Speaking{false};
    std::atomic<bool> m_Polite{false};

protected:
    // Puts a request on the queue; called under the producer mutex.
    virtual void Enqueue(NarrationRequest request);

private:
    void ThreadMain();
    void StartEngine();
    void Speak(const NarrationRequest& request);
    void ReportEngineError();

    moodycamel::ReaderWriterQueue<NarrationRequest> m_Queue{15};
    // Serialises the producers of the single-producer queue.
    std::mutex m_ProducerMutex;
    // Last queued text: when (game clock) and whether it was polite. Producer mutex.
    int32_t m_LastTime = -1000;
    bool m_LastPolite = false;
    std::mutex m_LineMutex;
    std::string m_LineBuffer;

    void PostQuit();

    std::unique_ptr<std::thread> m_Thread;
    // The thread's 100 ms sleep ends early for a quit, so shutting down waits
    // for the engine, not for the sleep.
    std::mutex m_WakeMutex;
    std::condition_variable m_Wake;
    bool m_QuitPosted = false;
    std::unique_ptr<platform::SpeechEngine> m_Engine;
    bool m_HasVoice = false;
    // The engine keeps its rate until a valid "narrationSpeed" changes it.
    int m_RateStep = 0;
};

// Cuts the current speech short on the global narrator and returns it, so the
// next line can be streamed in at once.
Narrator& InterruptNarration();

// `value` in fixed notation with `decimals` places; with places, trailing zeros
// and then a bare point are dropped ("1.5", "2", "100").
std::string FormatFixed(double value, int decimals);

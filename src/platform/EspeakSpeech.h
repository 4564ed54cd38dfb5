#pragma once
#include <atomic>
#include <string>

#include "platform/SpeechEngine.h"
#include "platform/SpeechRing.h"

namespace platform {

// espeak-ng synthesising synchronously on the caller's thread into a SpeechRing.
// The library keeps global state, so one instance speaks at a time.
class EspeakSpeech : public SpeechEngine {
public:
    explicit EspeakSpeech(SpeechRing& ring = SpeechOutput());
    ~EspeakSpeech() override;

    bool Init() override;
    void Speak(const std::string& utf8, bool purge, int rateStep, int volume) override;
    // Synthesis running, or its samples not yet played.
    bool IsSpeaking() const override { return m_Synthesizing.load(std::memory_order_acquire) || m_Ring.IsSpeaking(); }
    void Shutdown() override;
    std::string TakeLastError() override {
        std::string error;
        error.swap(m_PendingError);
        return error;
    }

    bool HasVoice() const { return m_HasVoice; }
    // The last failure as logged ("narration error: ..."), for the screen.
    const std::string& LastError() const { return m_LastError; }

private:
    void Fail(const std::string& call, int code);

    SpeechRing& m_Ring;
    bool m_HasVoice = false;
    std::atomic<bool> m_Synthesizing{false};
    std::string m_LastError;
    std::string m_PendingError;
};

}  // namespace platform

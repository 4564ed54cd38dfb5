#pragma once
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
    bool IsSpeaking() const override { return m_Ring.IsSpeaking(); }
    void Shutdown() override;

    bool HasVoice() const { return m_HasVoice; }
    // The last failure as logged ("narration error: ..."), for the screen.
    const std::string& LastError() const { return m_LastError; }

private:
    void Fail(const std::string& call, int code);

    SpeechRing& m_Ring;
    bool m_HasVoice = false;
    std::string m_LastError;
};

}  // namespace platform

#pragma once
#include <memory>
#include <string>

namespace platform {

// A text-to-speech voice. Speech is queued and plays asynchronously through the
// game's own audio output; Speak may be called only from one thread (the narrator's).
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // False leaves no voice: every text is then dropped silently.
    virtual bool Init() = 0;
    // `rateStep` is on the -10..10 scale (0 normal), `volume` 0..100 (100 normal).
    // `purge` drops whatever is still queued or playing first.
    virtual void Speak(const std::string& utf8, bool purge, int rateStep, int volume) = 0;
    virtual bool IsSpeaking() const = 0;
    virtual void Shutdown() = 0;
    // The last failure ("narration error: <call>; error <code>"), emptied by the
    // call; "" when there was none.
    virtual std::string TakeLastError() { return {}; }
};

// The espeak-ng voice, writing into SpeechOutput().
std::unique_ptr<SpeechEngine> CreateSpeechEngine();

// Words per minute for a rate step: 175 x 3^(step/10), kept within 80..450.
int SpeechRateWordsPerMinute(int rateStep);

// The text with every byte that is not part of a well-formed UTF-8 sequence
// removed (overlong forms, surrogates, values past U+10FFFF, cut sequences),
// and NUL bytes too.
std::string DropInvalidUtf8(const std::string& text);

// The text with each broken piece of UTF-8 (a byte that starts nothing valid, or
// a sequence cut short) replaced by U+FFFD, and NUL bytes removed.
std::string ReplaceInvalidUtf8(const std::string& text);

}  // namespace platform

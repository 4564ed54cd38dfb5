#pragma once
#include <string>
#include <vector>

#include "platform/SpeechEngine.h"

namespace platform {

// Test voice: remembers what it was asked to say.
class RecordingSpeech : public SpeechEngine {
public:
    struct Utterance {
        std::string text;
        bool purge = false;
        int rateStep = 0;
        int volume = 0;
        bool operator==(const Utterance& other) const {
            return text == other.text && purge == other.purge && rateStep == other.rateStep &&
                   volume == other.volume;
        }
    };

    bool Init() override {
        initialized = true;
        return initResult;
    }
    void Speak(const std::string& utf8, bool purge, int rateStep, int volume) override {
        if (!initialized || !initResult) return;
        spoken.push_back({utf8, purge, rateStep, volume});
        if (copyTo) copyTo->push_back(spoken.back());
    }
    bool IsSpeaking() const override { return speaking; }
    void Shutdown() override { shutDown = true; }

    bool initResult = true;  // what Init answers
    bool speaking = false;   // what IsSpeaking answers
    bool initialized = false;
    bool shutDown = false;
    std::vector<Utterance> spoken;
    // Also kept here, when set: outlives the engine its owner releases.
    std::vector<Utterance>* copyTo = nullptr;
};

}  // namespace platform

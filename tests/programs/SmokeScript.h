#pragma once
// What the scripted smoke programs share: a fake keyboard the script presses
// keys on (they travel the real input thread and main loop), a voice that logs
// every text it is given ("recorded speech: ..."), and the script's waiting.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>

#include <SFML/Window/Event.hpp>

#include "core/Logger.h"
#include "platform/Keyboard.h"
#include "platform/RecordingSpeech.h"

namespace smoke {

// Long enough for a slow sanitizer build; the script only waits this long when
// something is already wrong.
constexpr auto kGiveUp = std::chrono::seconds(20);

// One log line from the parts, handed to the log as one text: parts streamed
// one by one can be split by another thread's text (the narrator's, say), and
// the tests find lines by their whole text.
template <typename... Parts>
void LogLine(const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    Logger::Get() << line.str() + "\n";
}

// What the script waits for, set by the game's threads.
struct ScriptProgress {
    std::mutex mutex;
    std::condition_variable changed;
    int spoken = 0;
    // The text spoken last.
    std::string lastSpoken;
    int keyPressesSeen = 0;
    // The game has ended: stop waiting.
    bool stop = false;

    template <typename Change>
    void Update(Change change) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
        }
        changed.notify_all();
    }
    // The frame's key presses, which the script waits for.
    template <typename Events>
    void CountKeyPresses(const Events& frameEvents) {
        int presses = 0;
        for (const sf::Event& event : frameEvents)
            if (event.type == sf::Event::KeyPressed) ++presses;
        if (presses) Update([&] { keyPressesSeen += presses; });
    }
    template <typename Done>
    bool WaitFor(Done done, std::chrono::milliseconds limit = kGiveUp) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, limit, [&] { return stop || done(); });
        return done();
    }
};

// The fake keyboard the scripts type on: each change is one key event.
class ScriptKeyboard : public platform::FakeKeyboard {
public:
    void Set(int key, bool down) { Hold(key, down); }
};

// The recording voice, also writing each text to the log.
class LoggingSpeech : public platform::RecordingSpeech {
public:
    explicit LoggingSpeech(ScriptProgress& progress) : m_Progress(progress) {}
    void Speak(const std::string& utf8, bool purge, int rateStep, int volume) override {
        RecordingSpeech::Speak(utf8, purge, rateStep, volume);
        Logger::Get() << "recorded speech: " << utf8 << "\n";
        m_Progress.Update([&] {
            ++m_Progress.spoken;
            m_Progress.lastSpoken = utf8;
        });
    }

private:
    ScriptProgress& m_Progress;
};

// Taps the key (press and release in one go, as a player's quick tap: a held
// key would repeat if the script ran late), waits until the main loop has
// handed it to the screen (the screen counts key presses into the progress),
// then waits for the next spoken text. `giveUp` gets the reason on failure.
inline bool PressAndWaitForSpeech(ScriptProgress& progress, ScriptKeyboard& keyboard, int key, const char* name,
                                  const char* scriptName, const std::function<void(const std::string&)>& giveUp) {
    int pressesBefore = 0, spokenBefore = 0;
    {
        std::lock_guard<std::mutex> lock(progress.mutex);
        pressesBefore = progress.keyPressesSeen;
        spokenBefore = progress.spoken;
    }
    Logger::Get() << scriptName << " presses " << name << "\n";
    keyboard.Tap(key);
    if (!progress.WaitFor([&] { return progress.keyPressesSeen > pressesBefore; })) {
        giveUp(std::string("the screen never saw ") + name);
        return false;
    }
    if (!progress.WaitFor([&] { return progress.spoken > spokenBefore; })) {
        giveUp(std::string("nothing spoken after ") + name);
        return false;
    }
    return true;
}

}  // namespace smoke

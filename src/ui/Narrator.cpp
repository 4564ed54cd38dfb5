#include "ui/Narrator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "core/Game.h"
#include "core/LogChange.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "platform/Clipboard.h"
#include "platform/SpeechEngine.h"
#include "platform/SpeechRing.h"
#include "platform/Thread.h"
#include "platform/Time.h"
#include "ui/NarrationPlaceholders.h"

namespace {

std::atomic<Narrator*> g_NarratorOverride{nullptr};

// A polite text waits this long after the last queued one.
constexpr int32_t kPoliteGapMs = 500;

int32_t ClockMs() {
    if (Game* game = Game::Get()) return game->GetClockMilliseconds();
    return static_cast<int32_t>(platform::CurrentClock().NowMicroseconds() / 1000);
}

}  // namespace

Narrator& Narrator::Get() {
    if (Narrator* n = g_NarratorOverride.load(std::memory_order_acquire)) return *n;
    static Narrator narrator;
    return narrator;
}

void Narrator::SetInstance(Narrator* narrator) { g_NarratorOverride.store(narrator, std::memory_order_release); }

Narrator::Narrator() = default;

Narrator::~Narrator() {
    // Left running at exit: stop it quietly rather than end the process.
    if (m_Thread && m_Thread->joinable()) {
        PostQuit();
        m_Thread->join();
    }
}

bool Narrator::IsSpeaking() const {
    return m_Speaking.load(std::memory_order_relaxed) || platform::SpeechOutput().IsSpeaking();
}

void Narrator::SetUp() { SetUp(nullptr); }

void Narrator::SetUp(std::unique_ptr<platform::SpeechEngine> engine) {
    Logger::Get() << "setting up narration\n";
    if (m_Thread) return;
    m_Engine = engine ? std::move(engine) : platform::CreateSpeechEngine();
    m_HasVoice = false;
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_QuitPosted = false;
    }
    m_Thread = std::make_unique<std::thread>(&Narrator::ThreadMain, this);
}

void Narrator::SetUpWithoutThread(std::unique_ptr<platform::SpeechEngine> engine) {
    m_Engine = std::move(engine);
    StartEngine();
}

void Narrator::StartEngine() {
    m_HasVoice = m_Engine && m_Engine->Init();
    if (!m_HasVoice) ReportEngineError();
}

void Narrator::ReportEngineError() {
    if (!m_Engine) return;
    std::string error = m_Engine->TakeLastError();
    // The engine has logged it already; the player sees it too.
    if (!error.empty()) GetScreenChannel() << error;
}

void Narrator::ThreadMain() {
    platform::SetCurrentThreadName("narrator");
    Logger::Get() << "narrator thread started\n";
    // Every engine call stays on this thread.
    StartEngine();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_WakeMutex);
            m_Wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_QuitPosted; });
        }
        if (!ServiceQueue()) break;
    }
    if (m_Engine) m_Engine->Shutdown();
    m_HasVoice = false;
    m_Speaking.store(false, std::memory_order_relaxed);
    Logger::Get() << "narrator thread quitting\n";
}

void Narrator::Shutdown() {
    Logger::Get() << "shutting down narrator\n";
    if (m_Thread) {
        PostQuit();
        if (m_Thread->joinable()) m_Thread->join();
        m_Thread.reset();
    } else if (m_Engine) {
        m_Engine->Shutdown();
    }
    m_Engine.reset();
    m_HasVoice = false;
}

void Narrator::PostQuit() {
    {
        // Other threads may still narrate: the queue has one producer at a time.
        std::lock_guard<std::mutex> lock(m_ProducerMutex);
        m_Queue.enqueue(NarrationRequest{"", false, false, true});
    }
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_QuitPosted = true;
    }
    m_Wake.notify_one();
}

bool Narrator::ServiceQueue() {
    NarrationRequest request;
    while (m_Queue.try_dequeue(request)) {
        if (request.quit) return false;
        Speak(request);
    }
    if (m_HasVoice) m_Speaking.store(m_Engine->IsSpeaking(), std::memory_order_relaxed);
    return true;
}

void Narrator::Speak(const NarrationRequest& request) {
    if (!m_HasVoice) return;  // no voice: dropped quietly
    Game* game = Game::Get();
    int speed = game ? RelaxedLoad(game->m_NarrationSpeed) : 2;
    int volume = game ? RelaxedLoad(game->m_NarrationVolume) : 6;
    // "narrationSpeed" 0..4 are the rate steps 1, 3, 5, 7, 9; anything else keeps the rate.
    if (speed >= 0 && speed <= 4) m_RateStep = speed * 2 + 1;
    // 1..10 give 55..100; a hand-edited value stays within the same range.
    const int engineVolume = std::clamp(static_cast<int>(static_cast<int16_t>(volume * 5 + 50)), 55, 100);
    m_Engine->Speak(request.text, request.interrupt, m_RateStep, engineVolume);
    ReportEngineError();
}

void Narrator::Narrate(const std::string& text, bool force, bool interrupt, bool polite) {
    Game* game = Game::Get();
    // Only 1 is on; 0 is off and 2 means the player has not chosen yet.
    if (!force && (!game || RelaxedLoad(game->m_Narration) != 1)) return;
    const bool clipboard = game && RelaxedLoad(game->m_ClipboardNarration);

    std::lock_guard<std::mutex> lock(m_ProducerMutex);
    const int32_t now = ClockMs();
    const bool busy = m_Speaking.load(std::memory_order_relaxed) || now - m_LastTime < kPoliteGapMs;
    // A polite text yields to a recent or current plain one; polite texts do not
    // block one another.
    if (!(clipboard || !polite || !busy || m_LastPolite)) return;
    m_LastPolite = polite;
    m_Polite.store(polite, std::memory_order_relaxed);
    m_LastTime = now;
    // The spoken answer to a key: the frame after it shows what was said.
    LogChange("narrator queueing up: " + text + "\n");

    // Names from disk may carry broken UTF-8; neither the voice nor the clipboard gets it.
    std::string expanded = platform::ReplaceInvalidUtf8(ExpandNarrationPlaceholders(text));
    if (clipboard) {
        platform::SetClipboardText(expanded);
        return;
    }
    Enqueue(NarrationRequest{std::move(expanded), interrupt, polite, false});
}

void Narrator::Enqueue(NarrationRequest request) { m_Queue.enqueue(std::move(request)); }

void Narrator::Interrupt() { Narrate("...", true, true, false); }

Narrator& Narrator::operator<<(const std::string& text) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_LineMutex);
        m_LineBuffer += text;
        if (m_LineBuffer.empty() || m_LineBuffer.back() != '\n') return *this;
        line.swap(m_LineBuffer);
    }
    Narrate(line, false, true, false);
    return *this;
}

Narrator& Narrator::operator<<(const char* text) { return *this << std::string(text ? text : ""); }

Narrator& Narrator::operator<<(int value) { return *this << std::to_string(value); }

std::vector<NarrationRequest> Narrator::TakeQueued() {
    std::vector<NarrationRequest> out;
    for (NarrationRequest request; m_Queue.try_dequeue(request);) out.push_back(std::move(request));
    return out;
}

Narrator& InterruptNarration() {
    Narrator& narrator = Narrator::Get();
    narrator.Interrupt();
    return narrator;
}

std::string FormatFixed(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 30);
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (length <= 0) return "";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.resize(static_cast<size_t>(length));
    if (decimals > 0 && text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

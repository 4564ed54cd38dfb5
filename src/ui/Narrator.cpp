#include "ui/Narrator.h"

#include <atomic>

#include "core/Game.h"
#include "platform/SpeechRing.h"

namespace {
std::atomic<Narrator*> g_NarratorOverride{nullptr};
}

Narrator& Narrator::Get() {
    if (Narrator* n = g_NarratorOverride.load(std::memory_order_acquire)) return *n;
    static Narrator narrator;
    return narrator;
}

bool Narrator::IsSpeaking() const {
    return m_Speaking.load(std::memory_order_relaxed) || platform::SpeechOutput().IsSpeaking();
}

void Narrator::SetInstance(Narrator* narrator) { g_NarratorOverride.store(narrator, std::memory_order_release); }

void Narrator::Narrate(const std::string& text, bool force, bool interrupt, bool polite) {
    if (!force) {
        // Only 1 is on; 0 is off and 2 means the player has not chosen yet.
        Game* game = Game::Get();
        if (!game || game->m_Narration != 1) return;
    }
    Enqueue(NarrationRequest{text, interrupt, polite});
}

Narrator& Narrator::operator<<(const std::string& text) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LineBuffer += text;
        if (m_LineBuffer.empty() || m_LineBuffer.back() != '\n') return *this;
        line.swap(m_LineBuffer);
    }
    Narrate(line, false, true, false);
    return *this;
}

std::vector<NarrationRequest> Narrator::TakeQueued() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<NarrationRequest> out(m_Queue.begin(), m_Queue.end());
    m_Queue.clear();
    return out;
}

void Narrator::Enqueue(NarrationRequest request) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Speech that nobody took for this long is stale; never let the queue grow unbounded.
    if (m_Queue.size() >= kMaxQueued) m_Queue.pop_front();
    m_Queue.push_back(std::move(request));
}

Narrator& InterruptNarration() {
    Narrator& narrator = Narrator::Get();
    narrator.Narrate("...", true, true, false);
    return narrator;
}

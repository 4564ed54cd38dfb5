// The sending side of the render queue.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Game.h"
#include "core/Logger.h"
#include "platform/Time.h"
#include "render/RenderEvent.h"

namespace {
std::mutex& CallLock() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::mutex& PushLock() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::mutex& AckLock() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
// Wakes a waiting sender as soon as an acknowledgement is pushed, so that the
// wait ends with the render thread's hand-over, not at the next 5 ms poll.
struct AckSignal {
    std::mutex mutex;
    std::condition_variable pushed;
};
AckSignal& Acks() {
    static auto* signal = new AckSignal();
    return *signal;
}
}  // namespace

void Game::DoRendererEvent(int kind, void* userData, bool wait) {
    std::lock_guard<std::mutex> call(CallLock());
    Logger& log = Logger::Get();
    switch (kind) {
        case RenderEvent_SetScreen: log << "DoRendererEvent() RenderEvent_SetScreen " << static_cast<const void*>(userData) << "\n"; break;
        case RenderEvent_SetSong: log << "DoRendererEvent() RenderEvent_SetSong " << static_cast<const void*>(userData) << "\n"; break;
        case RenderEvent_Quit: log << "DoRendererEvent() RenderEvent_Quit " << static_cast<const void*>(userData) << "\n"; break;
        case RenderEvent_DeleteProgram: break;
        default: log << "DoRendererEvent() ev:" << kind << " " << static_cast<const void*>(userData) << "\n"; break;
    }
    const bool threadWasRunning = m_RendererRunning.load(std::memory_order_acquire);
    {
        std::lock_guard<std::mutex> push(PushLock());
        m_RendererEvents.enqueue(RenderEvent{kind, userData, wait});
    }
    if (!wait) return;
    for (;;) {
        {
            std::lock_guard<std::mutex> ack(AckLock());
            RenderEvent done;
            if (m_RendererEventComplete.try_dequeue(done)) break;
        }
        // Without a render thread nobody answers; waiting would hang the caller.
        if (!m_RendererRunning.load(std::memory_order_acquire)) {
            log << "\tDoRendererEvent() ev:" << kind << " no render thread, not waiting\n";
            // The thread died before taking it: a later render thread must not act
            // on it (its pointer may be gone by then) nor answer a wait that ended.
            if (threadWasRunning) DropWaitedRendererEvents();
            return;
        }
        // Still polled every 5 ms, in case the thread ends without a word.
        std::unique_lock<std::mutex> lock(Acks().mutex);
        Acks().pushed.wait_for(lock, std::chrono::milliseconds(5),
                               [this] { return m_RendererEventComplete.peek() != nullptr; });
    }
    log << "\tDoRendererEvent() ev:" << kind << " " << static_cast<const void*>(userData) << " SUCCESS\n";
}

void Game::DropWaitedRendererEvents() {
    // No render thread runs, so this thread may take from the queue; the push lock
    // keeps other senders out while the rest goes back in order.
    std::lock_guard<std::mutex> push(PushLock());
    std::vector<RenderEvent> kept;
    RenderEvent event;
    int dropped = 0;
    while (m_RendererEvents.try_dequeue(event)) {
        if (event.m_Wait) ++dropped;
        else kept.push_back(event);
    }
    for (const RenderEvent& e : kept) m_RendererEvents.enqueue(e);
    if (dropped) Logger::Get() << "\tdropped " << dropped << " waited render events the render thread never took\n";
}

void Game::PushRendererEvent(const RenderEvent& event) {
    std::lock_guard<std::mutex> push(PushLock());
    m_RendererEvents.enqueue(event);
}

bool Game::TakeRendererEvent(RenderEvent& event) { return m_RendererEvents.try_dequeue(event); }

void Game::AcknowledgeRendererEvent(const RenderEvent& event) {
    if (!event.m_Wait) return;
    {
        std::lock_guard<std::mutex> lock(Acks().mutex);
        m_RendererEventComplete.enqueue(event);
    }
    Acks().pushed.notify_all();
}

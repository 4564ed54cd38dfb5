// The sending side of the render queue.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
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
// Rung under the push lock when an event is queued, under the ack lock when one
// is acknowledged: a paused render thread and a waiting sender wake at once
// instead of sleeping out the rest of their 5 ms (a screen switch waits twice).
std::condition_variable& PushSignal() {
    static auto* signal = new std::condition_variable();
    return *signal;
}
std::condition_variable& AckSignal() {
    static auto* signal = new std::condition_variable();
    return *signal;
}
constexpr std::chrono::milliseconds kWaitStep{5};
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
    PushRendererEvent(RenderEvent{kind, userData, wait});
    if (!wait) return;
    for (;;) {
        {
            std::unique_lock<std::mutex> ack(AckLock());
            RenderEvent done;
            if (AckSignal().wait_for(ack, kWaitStep, [&] { return m_RendererEventComplete.try_dequeue(done); })) break;
        }
        // The render thread's watch begins after its first frame (shaders, glyphs,
        // targets: seconds on a starved software renderer); the main loop waiting
        // on that frame is no more stuck than the render thread is.
        if (t_ThreadRole == 1 && g_RenderThreadWatchdog.loopCount.load(std::memory_order_relaxed) == 0)
            g_MainThreadWatchdog.Hear();
        // Without a render thread nobody answers; waiting would hang the caller.
        if (!m_RendererRunning.load(std::memory_order_acquire)) {
            log << "\tDoRendererEvent() ev:" << kind << " no render thread, not waiting\n";
            // The thread died before taking it: a later render thread must not act
            // on it (its pointer may be gone by then) nor answer a wait that ended.
            if (threadWasRunning) DropWaitedRendererEvents();
            return;
        }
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
    {
        std::lock_guard<std::mutex> push(PushLock());
        m_RendererEvents.enqueue(event);
    }
    PushSignal().notify_all();
}

bool Game::TakeRendererEvent(RenderEvent& event) { return m_RendererEvents.try_dequeue(event); }

void Game::AcknowledgeRendererEvent(const RenderEvent& event) {
    if (!event.m_Wait) return;
    {
        std::lock_guard<std::mutex> ack(AckLock());
        m_RendererEventComplete.enqueue(event);
    }
    AckSignal().notify_all();
}

void Game::WaitForRendererEvent() {
    std::unique_lock<std::mutex> push(PushLock());
    PushSignal().wait_for(push, kWaitStep, [this] { return m_RendererEvents.peek() != nullptr; });
}

/*
 * A helper thread parks on a semaphore from construction on; a wake-up makes it sleep the delay
 * and end the process, while the destructor sets the stop flag before posting.
 */
#include "core/CrashEnder.h"

#include <cerrno>
#include <chrono>

#include "core/GameMain.h"

CrashEnder::CrashEnder(int delayMs) : m_DelayMs(delayMs) {
    sem_init(&m_Wake, 0, 0);
    m_Thread = std::thread([this] { Run(); });
}

CrashEnder::~CrashEnder() {
    m_Stop.store(true);
    sem_post(&m_Wake);
    m_Thread.join();
    sem_destroy(&m_Wake);
}

void CrashEnder::Wake() { sem_post(&m_Wake); }

void CrashEnder::Run() {
    while (sem_wait(&m_Wake) != 0)
        if (errno != EINTR) return;
    if (m_Stop.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(m_DelayMs));
    EndAfterCrash();
}

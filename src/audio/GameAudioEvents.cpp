// The main thread's side of the mixer's event queue: send, then wait for the echo.
#include <string>

#include "core/Game.h"
#include "core/Logger.h"
#include "platform/Time.h"

namespace {

// Null for the kinds that are sent without a log line.
const char* EventLogLine(int32_t kind) {
    switch (kind) {
        case Event_Quit: return "MainToAudioEvent: Event_Quit\n";
        case Event_Pause: return "MainToAudioEvent: Event_Pause\n";
        case Event_Unpause: return "MainToAudioEvent: Event_Unpause\n";
        case Event_SetCurrentSong: return "MainToAudioEvent: Event_SetCurrentSong\n";
        case Event_StopSong: return "MainToAudioEvent: Event_StopSong\n";
        default: return nullptr;
    }
}

}  // namespace

// Blocks the caller until the echo with the event's identifier arrives, audio proves to be down or
// about two seconds pass. Giving up does not take the event back out of the queue.
void Game::MainToAudioEvent(const AudioThreadEvent& event) {
    Logger& log = Logger::Get();
    if (const char* line = EventLogLine(event.m_Kind)) log << line;

    AudioThreadEvent echo;
    // Echoes of earlier events whose sender gave up waiting.
    while (m_AudioToMainEvents.try_dequeue(echo)) {
    }

    m_MainToAudioEvents.enqueue(event);
    const int32_t start = GetClockMilliseconds();
    for (;;) {
        // Looked at before the state checks, so an echo that has already arrived counts even if
        // audio has stopped since.
        if (m_AudioToMainEvents.try_dequeue(echo)) {
            if (echo.m_Id == event.m_Id) return;
            PostScreenMessage("mismatched audio event?  " + std::to_string(event.m_Kind), false);
            log << "\tERROR mismatched audio event?  " << event.m_Kind << "\n";
            // Goes straight to the next echo, without sleeping.
            continue;
        }
        if (!m_AudioSetUp.load()) {
            log << "\taudio not set up - not waiting for event\n";
            return;
        }
        // A thread that failed before its first buffer never answers.
        if (m_AudioThreadFinished.load()) {
            // The thread may have echoed between the dequeue above and its end, so the queue gets
            // one last look.
            if (m_AudioToMainEvents.try_dequeue(echo) && echo.m_Id == event.m_Id) return;
            log << "\taudio thread has ended - not waiting for event\n";
            return;
        }
        platform::SleepMs(5);
        // An echo that comes after this is discarded by the next call's drain.
        if (GetClockMilliseconds() - start > 2000) {
            PostScreenMessage("Audio event timed out!  " + std::to_string(event.m_Kind), false);
            log << "\tAudio event timed out!  " << event.m_Kind << "\n";
            return;
        }
    }
}

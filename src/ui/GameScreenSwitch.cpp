// Switching screens and the per-thread current mission.
#include <SFML/Graphics/RenderWindow.hpp>

#include "campaign/MissionScreen.h"
#include "core/Game.h"
#include "core/LogChange.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "library/SongSelectionScreen.h"
#include "render/RenderEvent.h"
#include "ui/Screen.h"

void Game::GoToScreen(std::unique_ptr<Screen> next) {
    GetDebugChannel() << "GoToScreen: " << static_cast<const void*>(next.get()) << "\n";
    GetDebugChannel() << "queue screen for deletion: " << static_cast<const void*>(m_CurrentScreen.get()) << "\n";
    // The old screen may be the caller (its Update or a button callback): it
    // lives on until the next "delete m_ScreensToDelete".
    if (m_CurrentScreen) m_CurrentScreen->m_Left.store(true, std::memory_order_release);
    m_ScreensToDelete.push_back(std::move(m_CurrentScreen));
    if (!next) {
        SetCurrentScreen(next);
        return;
    }
    // The next screen's set-up changes what the old one draws (the race type, the
    // current campaign): the render thread lets go of the old screen first and
    // draws nothing until the new one is handed over; the window keeps the old
    // screen's last frame meanwhile.
    const bool wasPaused = m_RendererPaused.exchange(true, std::memory_order_relaxed);
    if (m_RendererRunning.load(std::memory_order_acquire)) DoRendererEvent(RenderEvent_SetScreen, nullptr, true);
    next->SetUp();
    next->Announce();
    SetCurrentScreen(next);
    m_RendererPaused.store(wasPaused, std::memory_order_relaxed);
}

void Game::SetCurrentScreen(std::unique_ptr<Screen>& next) {
    Logger& log = Logger::Get();
    // One text: the loading thread logs at the same moment, and a line built of
    // several texts can be split by another thread's.
    log << std::string("SetCurrentScreen: ") + (next ? next->GetName() : std::string("null")) + " " +
               ToLogText(static_cast<const void*>(next.get())) + "\n";
    m_CurrentGameSpeed.store(next ? 1.0 : m_GameSpeed.load(), std::memory_order_relaxed);
    // The input thread reads this copy, never the screen, which this thread may delete.
    m_InputPollOnMenuScreen.store(next && next->m_FastInput == 0, std::memory_order_relaxed);
    if (m_RendererRunning.load(std::memory_order_acquire)) {
        DoRendererEvent(RenderEvent_SetScreen, next.get(), true);
    } else {
        // Nobody would ever answer; a render thread started later begins with no screen.
        log << "\tSetCurrentScreen() no render thread: made current without it\n";
    }
    // The render thread has let go of the old screen: it may go now (through
    // the deletion queue, which waits for a screen whose thread still runs).
    if (&next != &m_CurrentScreen) {
        if (m_CurrentScreen && m_CurrentScreen != next) {
            m_CurrentScreen->m_Left.store(true, std::memory_order_release);
            m_ScreensToDelete.push_back(std::move(m_CurrentScreen));
        }
        m_CurrentScreen = std::move(next);
    }
    m_HasCurrentScreen.store(m_CurrentScreen != nullptr, std::memory_order_relaxed);
    // The render thread has the new screen: any frame begun from here on draws it.
    LogChange("SetCurrentScreen done: " + ToLogText(static_cast<const void*>(m_CurrentScreen.get())) + "\n");
}

void Game::ReturnToMenus(bool afterRace) {
    if (m_Window) m_Window->setMouseCursorVisible(false);
    m_CursorShown = false;
    DoRendererEvent(RenderEvent_SetKeyRepeat, reinterpret_cast<void*>(uintptr_t{1}), false);
    if (m_MissionMode)
        GoToScreen(std::make_unique<MissionScreen>(afterRace));
    else
        GoToScreen(std::make_unique<SongSelectionScreen>(afterRace));
}

void Game::SetCurrentMission(MissionNode* mission) {
    // Render and audio threads first: once this thread's pointer changes, no
    // other thread holds the old mission.
    DoRendererEvent(RenderEvent_SetMission, mission, true);
    MainToAudioEvent(AudioThreadEvent(Event_SetCurrentMission, static_cast<const void*>(mission)));
    t_CurrentMission = mission;
}

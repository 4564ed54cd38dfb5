// Telling the render thread which screen to draw.
#include "core/Game.h"
#include "core/Logger.h"
#include "ui/Screen.h"

void Game::SetCurrentScreen(std::unique_ptr<Screen>& next) {
    Logger& log = Logger::Get();
    log << "SetCurrentScreen: " << (next ? next->GetName() : "null") << " " << static_cast<const void*>(next.get())
        << "\n";
    // The playback speed follows m_CurrentScreen (CurrentGameSpeed).
    DoRendererEvent(RenderEvent_SetScreen, next.get(), true);
    // The render thread has let go of the old screen: it may go now.
    if (&next != &m_CurrentScreen) m_CurrentScreen = std::move(next);
    log << "SetCurrentScreen done: " << static_cast<const void*>(m_CurrentScreen.get()) << "\n";
}

void Game::RequestQuit(bool song) {
    // Leaving the song, and the question about unsaved editor changes, come with
    // the song controls.
    if (!song) m_QuitGame = true;
}

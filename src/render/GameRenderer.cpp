// Starting and stopping the render thread.
#include <SFML/Graphics/RenderWindow.hpp>

#include "core/Game.h"
#include "core/Logger.h"
#include "render/Particle.h"
#include "render/RenderThread.h"

void Game::StartRenderer() {
    Logger::Get() << "StartRenderer()\n";
    if (!m_Window) {
        Logger::Get() << "\tno window: the render thread is not started\n";
        return;
    }
    if (m_RenderThread) return;
    // Set before the thread runs, so a waiting sender right after this waits.
    m_RendererRunning.store(true, std::memory_order_release);
    m_RenderThread = std::make_unique<std::thread>(RenderThreadEntry);
}

void Game::KillRenderer() {
    Logger::Get() << "KillRenderer()\n";
    if (!m_RenderThread) return;
    // A thread that ended after a fault takes nothing more; a quit left queued
    // would end the next render thread at once.
    if (m_RendererRunning.load(std::memory_order_acquire)) PushRendererEvent(RenderEvent{RenderEvent_Quit, nullptr, true});
    if (m_RenderThread->joinable()) m_RenderThread->join();
    m_RenderThread.reset();
    m_RendererRunning.store(false, std::memory_order_release);
}

void Game::ClearHoldParticles() {
    for (SongNote& note : m_OnHoldNotes) {
        KillParticle(note.m_HoldGlowParticle);
        note.m_HoldGlowParticle = 0;
    }
    m_OnHoldNotes.clear();
}

// Uploads the start-up models the race draws most again: the unit quad and the
// six button models. Nothing sends the event yet.
void Game::InitGameModels() {
    for (Model* model : {m_UnitQuadModel.get(), m_ButtonTopModel.get(), m_ColumnHoldNoteModel.get(),
                         m_HoldEndMarkerModel.get(), m_ButtonBaseModel.get(), m_ButtonShadowModel.get(),
                         m_ButtonTopWideModel.get()})
        if (model) {
            // The old buffers go first: a second InitGl alone would leak them.
            model->ReleaseGpu();
            model->InitGl();
        }
}

#include "render/Particle.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/GlCheck.h"
#include "race/Car.h"
#include "render/DialogParticle.h"
#include "render/NewParticle.h"

std::list<Particle*> g_Particles;
std::map<int64_t, Particle*> g_ParticlesById;
std::recursive_mutex g_ParticleMutex;
std::atomic<int64_t> g_NextParticleId{0};
std::atomic<int32_t> g_LiveSpeakingDialogs{0};
std::atomic<int64_t> g_LastParticlePassLockNanos{0};

Particle::Particle() : m_Id(g_NextParticleId.fetch_add(1) + 1) {
    const Game* game = Game::Get();
    m_StartMs = game ? game->GetClockMilliseconds() : 0;
}

Particle* AddParticle(Particle* particle) {
    if (!particle) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    g_Particles.push_back(particle);
    g_ParticlesById[particle->m_Id] = particle;
    return particle;
}

Particle* FindParticle(int64_t id) {
    if (id == 0) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    auto it = g_ParticlesById.find(id);
    return it == g_ParticlesById.end() ? nullptr : it->second;
}

void KillParticle(int64_t id) {
    if (id == 0) return;
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    auto it = g_ParticlesById.find(id);
    if (it != g_ParticlesById.end()) it->second->m_Done.store(true);
}

void KillDialogParticles(const std::string& dialogType, Car* rig) {
    bool any = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
        for (Particle* particle : g_Particles) {
            auto* dialog = dynamic_cast<DialogParticle*>(particle);
            if (!dialog || dialog->m_DialogType != dialogType) continue;
            dialog->m_Done.store(true);
            any = true;
        }
    }
    if (any && rig) RelaxedStore(rig->m_NoteLockLength, int64_t{44100});
}

void ClearParticles() {
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    // Moved out first: a destructor may add a particle, which then stays listed.
    std::list<Particle*> removed;
    removed.swap(g_Particles);
    g_ParticlesById.clear();
    for (Particle* particle : removed) {
        particle->OnRemove();
        delete particle;
    }
}

void DrawParticles(bool inWorld, float step, int layer, uint8_t mask) {
    // Without GL (a test's registry) the passes still expire and remove.
    if (glUseProgram != nullptr) GL_CHECK(glDisable(GL_CULL_FACE));
    // Effects of one mesh drawn in a row go to the GPU as one instanced call.
    BeginParticleBatch();
    {
        std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
        const auto lockedAt = std::chrono::steady_clock::now();
        const Game* game = Game::Get();
        const int64_t now = game ? game->GetClockMilliseconds() : 0;
        const float width = game ? static_cast<float>(game->m_LayoutWidth.load(std::memory_order_relaxed)) : 0.0f;
        const float height = game ? static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed)) : 0.0f;
        for (Particle* particle : g_Particles) {
            if (particle->m_InWorld != inWorld || particle->m_Layer != layer || (particle->m_PassMask & mask) == 0)
                continue;
            const float age = static_cast<float>(now - particle->m_StartMs) / 1000.0f;
            if (age > particle->m_Lifetime) {
                particle->m_Done.store(true);
                continue;
            }
            particle->m_Remaining = particle->m_Lifetime - age;
            std::copy(std::begin(particle->m_Rect), std::end(particle->m_Rect), std::begin(particle->m_DrawnRect));
            // Whole pixels: the drift moves in steps.
            particle->m_DrawnRect[0] += static_cast<float>(static_cast<int>(width * particle->m_Drift[0] * age));
            particle->m_DrawnRect[1] += static_cast<float>(static_cast<int>(height * particle->m_Drift[1] * age));
            if (!particle->DrawsInBatch()) FlushParticleBatch();
            particle->Draw(now, step);
        }
        // A destructor may add a particle (a dialog starting the next one): it is
        // appended behind the iterator and drawn from the next pass on.
        for (auto it = g_Particles.begin(); it != g_Particles.end();) {
            Particle* particle = *it;
            if (!particle->m_Done.load()) {
                ++it;
                continue;
            }
            it = g_Particles.erase(it);
            const auto found = g_ParticlesById.find(particle->m_Id);
            if (found != g_ParticlesById.end() && found->second == particle) g_ParticlesById.erase(found);
            delete particle;
        }
        g_LastParticlePassLockNanos.store(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - lockedAt).count(),
            std::memory_order_relaxed);
    }
    // The queued instances are copies: the GL work, by far the longest part of
    // a pass under a software renderer, keeps no spawning thread waiting.
    EndParticleBatch();
}

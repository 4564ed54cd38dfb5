#include "render/Particle.h"

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "render/DialogParticle.h"

std::list<Particle*> g_Particles;
std::map<int64_t, Particle*> g_ParticlesById;
std::recursive_mutex g_ParticleMutex;
std::atomic<int64_t> g_NextParticleId{0};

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

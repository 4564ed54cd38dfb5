#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/Transform.h"

class Car;

// A short-lived visual effect of the race in the one global particle list. Any
// thread adds one; only the render thread draws, expires and deletes them. Code
// that must stop a particle later keeps its id (never a pointer) and kills it.
class Particle {
public:
    Particle();
    virtual ~Particle() = default;
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    virtual void Draw(int64_t nowMs, float step) = 0;
    // True when Draw only queues its GL work for the pass's batch: anything
    // else drawing in a pass first flushes what is queued, so order holds.
    virtual bool DrawsInBatch() const { return false; }
    // Just before ClearParticles deletes it.
    virtual void OnRemove() {}

    int64_t m_Id = 0;  // from 1; 0 means no particle
    std::atomic<bool> m_Done{false};
    bool m_InWorld = true;
    int32_t m_Layer = 0;
    float m_Rect[4] = {};
    float m_DrawnRect[4] = {};
    float m_Lifetime = 1.0f;
    int64_t m_StartMs = 0;
    float m_Drift[2] = {};
    float m_Alpha = 1.0f;
    float m_Remaining = 0.0f;
    std::shared_ptr<Transform> m_Follow;
    uint8_t m_PassMask = 0xFF;  // bit i: drawn in player i's view
};

// The registry: the list owns the particles, the map finds them by id. The lock
// is re-entrant: a particle deleted in a locked pass may add another.
extern std::list<Particle*> g_Particles;
extern std::map<int64_t, Particle*> g_ParticlesById;
extern std::recursive_mutex g_ParticleMutex;
extern std::atomic<int64_t> g_NextParticleId;
// Live dialog boxes that show a speaker: the race HUD hides the training-wheel
// prompts while it is not 0.
extern std::atomic<int32_t> g_LiveSpeakingDialogs;

// Takes ownership; returns the same particle. Any thread.
Particle* AddParticle(Particle* particle);
// The particle of that id, or null (id 0: null without locking). The pointer is
// the render thread's, until the next pass.
Particle* FindParticle(int64_t id);
// Marks the particle of that id done; gone or 0: nothing. Any thread.
void KillParticle(int64_t id);
// Marks done every dialog box of that dialog type; when any matched, the rig's
// note lock-out becomes 44100 samples.
void KillDialogParticles(const std::string& dialogType, Car* rig);
// Render thread: removes and deletes every particle.
void ClearParticles();
// Render thread: one pass over the particles of that world flag and layer
// whose pass mask shares a bit with `mask`: each still within its lifetime is
// drawn (its drift in whole pixels), the others are marked done; then every
// done particle is removed. `step` is the song time since the last frame, in
// seconds. The lock is held while the particles are walked; the instanced
// calls they queued are drawn after it is let go.
void DrawParticles(bool inWorld, float step, int layer, uint8_t mask);
// How long the last DrawParticles held the lock, in nanoseconds: the wait it
// could cost a spawning thread.
extern std::atomic<int64_t> g_LastParticlePassLockNanos;

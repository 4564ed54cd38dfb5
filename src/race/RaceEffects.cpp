/*
 * Starts named sounds and builds particles for the race code. The spawn functions differ in how a
 * particle gets its transforms, then all pass it to AddRaceParticle, which runs the hook, reads
 * the id and adds it to the list. Callers get the id, not the pointer, since the particle may be
 * gone by then.
 */
#include "race/RaceEffects.h"

#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "render/NewParticle.h"

namespace race {

std::atomic<ParticleAddHook> g_ParticleAddHook{nullptr};

namespace {
int64_t AddRaceParticle(NewParticle* particle) {
    // Loaded once into a local, so a hook cleared by another thread after the test can't become a
    // null call.
    if (ParticleAddHook hook = g_ParticleAddHook.load(std::memory_order_acquire)) hook(*particle);
    // Once added, the render thread may end and free it at any moment.
    const int64_t id = particle->m_Id;
    AddParticle(particle);
    return id;
}
}  // namespace

int32_t PlaySound(std::string_view name, int source, float volume, float rate, float pan) {
    // Play ids start at 0, so "none" must be -1: a later stop of 0 would end
    // whatever sound was played first.
    const Game* game = Game::Get();
    if (!game) return -1;
    // Held until the return: the set is tested, searched and its effect played under one lock.
    std::lock_guard<std::mutex> lock(game->m_RaceSoundEffectsLock);
    if (!game->m_RaceSoundEffects) return -1;
    SoundEffect* effect = game->m_RaceSoundEffects->Find(name);
    if (!effect) return -1;
    return SoundEffectPlayer::Get().PlayEffect(effect, source, volume, 0, rate, pan);
}

int64_t SpawnParticle(const char* kind, std::shared_ptr<Transform> follow, const math::Vec3& offset,
                      const Rgba* color, float scale) {
    Transform start;
    start.position = offset;
    start.scale = math::Vec3(scale, scale, scale);
    auto* particle = new NewParticle(kind, false, std::move(follow), start, Transform{});
    // Colour goes on before the particle is added; afterwards the render thread may already be
    // using it.
    if (color) particle->SetColor(color->r, color->g, color->b, color->a);
    return AddRaceParticle(particle);
}

int64_t SpawnParticleAt(const char* kind, const Transform& pose, const Rgba* color) {
    auto* particle = new NewParticle(kind, false, pose, Transform{});
    if (color) particle->SetColor(color->r, color->g, color->b, color->a);
    return AddRaceParticle(particle);
}

int64_t SpawnParticleWith(const char* kind, std::shared_ptr<Transform> follow, const Transform& start,
                          const Rgba* color, uint8_t passMask) {
    auto* particle = new NewParticle(kind, false, std::move(follow), start, Transform{});
    if (color) particle->SetColor(color->r, color->g, color->b, color->a);
    particle->m_PassMask = passMask;
    return AddRaceParticle(particle);
}

void SetParticleStart(Particle& particle, const Transform& start) {
    // A particle of another type makes the cast null and is left unchanged.
    if (auto* spawned = dynamic_cast<NewParticle*>(&particle)) spawned->m_StartTransform = start;
}

}  // namespace race

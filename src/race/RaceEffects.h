#pragma once
// The sounds and particles the rig code starts by name.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/Transform.h"

class NewParticle;
class Particle;

namespace race {

// Plays the Game's race sound effect of that name (source -1: unpositioned).
// Returns the play id; -1 (none) when there is no such effect or no Game.
int32_t PlaySound(std::string_view name, int source, float volume, float rate, float pan);

struct Rgba {
    float r, g, b, a;
};

// A particle of the kind that follows `follow`, placed at `offset` from it,
// coloured when a colour is given; added to the particle list. Returns its id.
int64_t SpawnParticle(const char* kind, std::shared_ptr<Transform> follow, const math::Vec3& offset,
                      const Rgba* color, float scale = 1.0f);
// A particle that stays where it is made.
int64_t SpawnParticleAt(const char* kind, const Transform& pose, const Rgba* color);
// A particle following `follow` with `start` as its own transform, coloured when
// a colour is given, drawn only in the views of `passMask`.
int64_t SpawnParticleWith(const char* kind, std::shared_ptr<Transform> follow, const Transform& start,
                          const Rgba* color, uint8_t passMask);
// A spawned particle's own transform (the rig code restretches its arcs).
// Hold the particle lock.
void SetParticleStart(Particle& particle, const Transform& start);

// Called with every particle the race code adds, just before it joins the
// list; the end-to-end runs count the kinds with it. Null: none.
using ParticleAddHook = void (*)(const NewParticle& particle);
extern std::atomic<ParticleAddHook> g_ParticleAddHook;

}  // namespace race

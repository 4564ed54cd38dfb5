#pragma once
// The sounds and particles the rig code starts by name.
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/Transform.h"

namespace race {

// Plays the Game's race sound effect of that name (source -1: unpositioned).
// Returns the play id; 0 when there is no such effect or no Game.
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

}  // namespace race

#pragma once
#include <string>

namespace contentgen {

// The models, pictures and sounds the start-up loading reads that no other
// generator writes: rigs, medals, pickups, barriers, badges and the animated
// flame and cube (frames of equal vertex count), each OBJ with its
// "-diffuse.png"; HUD art, track textures, controller glyphs and diagrams; the
// interface sounds and the race's sound effects (16-bit stereo 44100 Hz WAVs,
// the loops seamless). Files another generator already wrote are left alone.
// Deterministic; false when a file could not be written.
bool WriteStartupAssets(const std::string& runFolder);

// Objects/water.obj and its picture: the water surface, one wide square.
bool WriteWaterModel(const std::string& runFolder);

}  // namespace contentgen

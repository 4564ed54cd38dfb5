#pragma once
#include <string>

namespace contentgen {

// The pictures and button models the note passes draw: target-bar buttons,
// boost-lane and wide-hold ribbons, zig-zag and lane-line strips, the wide-note
// band, the note head, shadow and hold-end models, and the particle meshes and
// glow picture of Songs/particles.json. Deterministic; false when a file could
// not be written.
bool WriteNoteAssets(const std::string& runFolder);

}  // namespace contentgen

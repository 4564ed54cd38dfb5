#pragma once
#include <vector>

#include <glm/vec4.hpp>

// The world editor's colour bookmarks (red, green, blue, alpha in 0..1), kept in
// the settings file. Main thread only.
extern std::vector<glm::vec4> g_BookmarkedColors;

/*
 * Defines the shared list of bookmarked colours, which starts empty.
 */
#include "world/BookmarkedColors.h"

std::vector<glm::vec4> g_BookmarkedColors;

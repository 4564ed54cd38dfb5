#pragma once
#include <cstdint>
#include <vector>

// The inverse of FileSystem::UnscrambleWords: what the content tools apply to a
// shipped data file so that the game's reader restores it.
void ScrambleWords(std::vector<uint8_t>& bytes, uint64_t key);

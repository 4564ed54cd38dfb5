#pragma once
#include <string>

namespace contentgen {

// The models and pictures that content/Objects/SetPieces.json names, below
// Objects/SetPieces/ and Objects/Materials/ of the run folder. Deterministic;
// false when a file could not be written.
bool WriteSetPieceModels(const std::string& runFolder);

}  // namespace contentgen

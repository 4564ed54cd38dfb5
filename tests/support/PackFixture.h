#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A content pack's files: paths below the pack ("Songs/missions.json") and texts.
using PackFiles = std::vector<std::pair<std::string, std::string>>;

// Writes a pack into `dlcFolder`: a zip archive with its folder entries when
// `folder` ends in ".zip", a plain folder otherwise. False when it cannot.
bool WritePack(const std::filesystem::path& dlcFolder, const std::string& folder, const PackFiles& files);

}  // namespace testsupport
